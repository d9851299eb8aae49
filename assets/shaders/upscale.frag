#version 430 core

// The finished composite, drawn at the scene's smaller size, scaled up onto the window
// by the texture's bilinear filter.
uniform sampler2D image;

in vec2 texCoord;
out vec4 fragColor;

void main()
{
    fragColor = texture(image, texCoord);
}
