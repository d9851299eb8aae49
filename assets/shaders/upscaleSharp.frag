#version 430 core

// The finished composite, drawn at the scene's smaller size, scaled up onto the window
// so that its edges stay edges: an interpolation that follows the local edge, then a
// sharpening whose strength follows the local contrast. Two reads a pixel (a gather and
// one filtered read), so that on a software renderer it costs little more than the
// plain bilinear filter.
//
// 1. The four nearest texels' green, near enough to luminance to find edges, give the
//    gradient at the point. Along each axis the bilinear weight is steepened around the
//    middle of the cell in proportion to that axis's share of the gradient: across an
//    edge the step stays steep where the plain filter would smear it over a whole
//    texel, along the edge the weights stay linear, so its run keeps a smooth slope
//    instead of stairs, and flat regions are read as before.
// 2. The change this made to the luminance is added once more, scaled as
//    contrast-adaptive sharpening scales it: by the room the four texels leave below
//    their darkest and above their brightest, relative to the brightest. Soft detail
//    gets the most, strong edges and the darkest corners little, and the luminance
//    stays between the four texels', so nothing overshoots into a halo.
uniform sampler2D image;

in vec2 texCoord;
out vec4 fragColor;

// How much steeper the weights get across an edge; 1 would take the nearer texel alone
// at a half-size scene.
const float steepening = 0.75;
// 0 to 1: how far the sharpening goes.
const float sharpness = 0.5;

void main()
{
    vec2 size = vec2(textureSize(image, 0));
    vec2 p = texCoord * size - 0.5;
    vec2 cell = floor(p);
    vec2 f = p - cell;

    // The cell's corners: w (0, 0), z (1, 0), x (0, 1), y (1, 1).
    vec4 g = textureGather(image, (cell + 1.0) / size, 1);
    vec2 gradient = vec2(mix(g.z - g.w, g.y - g.x, f.y), mix(g.x - g.w, g.y - g.z, f.x));
    vec2 share = abs(gradient) / (abs(gradient.x) + abs(gradient.y) + 1e-5);
    vec2 bent = clamp((f - 0.5) * (1.0 + steepening * share) + 0.5, 0.0, 1.0);
    vec3 color = texture(image, (cell + 0.5 + bent) / size).rgb;

    float low = min(min(g.x, g.y), min(g.z, g.w));
    float high = max(max(g.x, g.y), max(g.z, g.w));
    float plain = mix(mix(g.w, g.z, f.x), mix(g.x, g.y, f.x), f.y);
    float edged = mix(mix(g.w, g.z, bent.x), mix(g.x, g.y, bent.x), bent.y);
    float room = clamp(min(low, 1.0 - high) / max(high, 1e-4), 0.0, 1.0);
    float lift = clamp(edged + sharpness * sqrt(room) * (edged - plain), low, high) - edged;

    fragColor = vec4(clamp(color + lift, 0.0, 1.0), 1.0);
}
