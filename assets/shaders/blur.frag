#version 430 core

// One direction of the glow's blur, in two fetches. The target's bilinear filter
// averages two neighbouring texels when sampled halfway between them, so the taps at
// +-1.5 texels read texels -2, -1, +1 and +2 with a quarter each. Five such passes
// along each axis (the ten alternating passes) add up to a smooth bell of about 3.5
// texels' spread, as wide as five passes of the classic nine-tap Gaussian, at less than
// a quarter of its fetches: the blur is the most expensive stage of the frame.
uniform sampler2D image;
uniform bool horizontal;

in vec2 texCoord;
out vec4 fragColor;

void main()
{
    vec2 texel = 1.0 / vec2(textureSize(image, 0));
    vec2 offset = horizontal ? vec2(1.5 * texel.x, 0.0) : vec2(0.0, 1.5 * texel.y);
    fragColor = vec4((texture(image, texCoord - offset).rgb + texture(image, texCoord + offset).rgb) * 0.5, 1.0);
}
