#version 430 core

// A HUD picture, dimmed or brightened with the scene's brightness setting so the HUD
// never outshines a dark screen.
uniform sampler2D textureUnit;
uniform float sceneBrightness;

in vec2 texCoord;
out vec4 fragColor;

void main()
{
    vec4 picture = texture(textureUnit, texCoord);
    fragColor = vec4(picture.rgb * sceneBrightness, picture.a);
}
