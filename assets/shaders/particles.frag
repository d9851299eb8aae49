#version 430 core

uniform sampler2D textureUnit;
uniform float particleBrightness; // 2.5 for sparks, 1.0 for plain systems
uniform float sceneBrightness;

in vec2 texCoord;

layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec4 brightColor;

void main()
{
    vec4 picture = texture(textureUnit, texCoord);
    // Transparent corners would otherwise write depth and hide what lies behind.
    if (picture.a < 0.02)
        discard;
    vec3 color = picture.rgb * particleBrightness * sceneBrightness;
    fragColor = vec4(color, picture.a);
    // Only the boosted systems glow.
    brightColor = vec4(color * max(particleBrightness - 1.0, 0.0) / 1.5, picture.a);
}
