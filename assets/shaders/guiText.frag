#version 430 core

// A line of HUD text: the glyph's coverage is in the red channel; the line's alpha
// fades it and the scene's brightness setting dims it with the rest of the HUD.
uniform sampler2D textureUnit;
uniform float alpha;
uniform float sceneBrightness;

in vec2 texCoord;
out vec4 fragColor;

const vec3 textColor = vec3(0.92, 0.9, 0.85);

void main()
{
    float coverage = texture(textureUnit, texCoord).r;
    fragColor = vec4(textColor * sceneBrightness, coverage * alpha);
}
