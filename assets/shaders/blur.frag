#version 430 core

// One direction of a nine-texel Gaussian. The bilinear filter of the target blends two
// neighbouring texels in one fetch, so sampling between them at weight-balanced
// offsets gives the same sum with five fetches instead of nine.
uniform sampler2D image;
uniform bool horizontal;

in vec2 texCoord;
out vec4 fragColor;

const float offsets[3] = float[](0.0, 1.3846153846, 3.2307692308);
const float weights[3] = float[](0.2270270270, 0.3162162162, 0.0702702703);

void main()
{
    vec2 texel = 1.0 / vec2(textureSize(image, 0));
    vec2 stepSize = horizontal ? vec2(texel.x, 0.0) : vec2(0.0, texel.y);
    vec3 sum = texture(image, texCoord).rgb * weights[0];
    for (int i = 1; i < 3; ++i) {
        sum += texture(image, texCoord + stepSize * offsets[i]).rgb * weights[i];
        sum += texture(image, texCoord - stepSize * offsets[i]).rgb * weights[i];
    }
    fragColor = vec4(sum, 1.0);
}
