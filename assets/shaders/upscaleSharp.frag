#version 430 core

// The finished composite, drawn at the scene's smaller size, scaled up onto the window
// so that its edges stay edges: an interpolation that follows the local edge, then a
// sharpening whose strength follows the local contrast. It reads the four nearest
// texels unfiltered and does the rest itself; on a software renderer that costs about a
// millisecond a frame more than the plain bilinear filter at 1280x720, where any
// filtered read at a computed position would cost twice that.
//
// 1. The four texels' green, near enough to luminance to find edges, gives the gradient
//    at the point. Along each axis the bilinear weight is steepened around the middle
//    of the cell in proportion to that axis's share of the gradient: across an edge the
//    step stays steep where the plain filter would smear it over a whole texel, along
//    the edge the weights stay linear, so its run keeps a smooth slope instead of
//    stairs, and flat regions are read as before.
// 2. The change this made to the luminance is added once more, scaled as
//    contrast-adaptive sharpening scales it: by the room the four texels leave below
//    their darkest and above their brightest. Soft detail gets the most, strong edges
//    and the darkest and brightest places little, and the luminance stays between the
//    four texels', so nothing overshoots into a halo.
uniform sampler2D image;
// The image's size in texels (xy) and its inverse (zw).
uniform vec4 texelGrid;

in vec2 texCoord;
out vec4 fragColor;

// How much steeper the weights get across an edge; 1 would take the nearer texel alone
// at a half-size scene.
const float steepening = 0.75;
// How far the sharpening goes.
const float sharpness = 0.5;

void main()
{
    vec2 p = texCoord * texelGrid.xy - 0.5;
    vec2 cell = floor(p);
    vec2 f = p - cell;

    // The cell's corners, clamped to the image as its edge-clamped filter would read them.
    ivec2 last = ivec2(texelGrid.xy) - 1;
    ivec2 near = clamp(ivec2(cell), ivec2(0), last);
    ivec2 far = clamp(ivec2(cell) + 1, ivec2(0), last);
    vec3 c00 = texelFetch(image, near, 0).rgb;
    vec3 c10 = texelFetch(image, ivec2(far.x, near.y), 0).rgb;
    vec3 c01 = texelFetch(image, ivec2(near.x, far.y), 0).rgb;
    vec3 c11 = texelFetch(image, far, 0).rgb;

    vec2 gradient = vec2(mix(c10.g - c00.g, c11.g - c01.g, f.y), mix(c01.g - c00.g, c11.g - c10.g, f.x));
    vec2 share = gradient * gradient / (dot(gradient, gradient) + 1e-8);
    vec2 bent = clamp((f - 0.5) * (1.0 + steepening * share) + 0.5, 0.0, 1.0);
    vec3 color = mix(mix(c00, c10, bent.x), mix(c01, c11, bent.x), bent.y);

    float low = min(min(c00.g, c10.g), min(c01.g, c11.g));
    float high = max(max(c00.g, c10.g), max(c01.g, c11.g));
    float plain = mix(mix(c00.g, c10.g, f.x), mix(c01.g, c11.g, f.x), f.y);
    float amount = sharpness * min(1.0, 4.0 * min(low, 1.0 - high));
    float lift = clamp(color.g + amount * (color.g - plain), low, high) - color.g;
    // The window's eight bits a channel take whatever leaves 0 to 1 back into it.
    fragColor = vec4(color + lift, 1.0);
}
