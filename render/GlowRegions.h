#pragma once

// Where the glow's blur has anything to do. The bright target is black except around
// lamps and the brightest highlights, and a blur pass of black gives black: a pixel
// farther than the blur's reach from every bright pixel stays exactly zero through all
// the passes. So the passes need to run only over the tiles near bright pixels, and
// over cleared targets elsewhere, with the same result to the bit.
//
// Pure arithmetic on the bright target's half-float pixels, so it is tested without GL.

#include <cstdint>
#include <vector>

struct GlowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Tiles of this many pixels square; the blur's reach must not exceed one tile.
inline constexpr int glowTileSize = 64;

// The rectangles (in pixels of the target, clipped to it) that hold every pixel within
// `reach` pixels of a non-zero one, as whole tiles merged into runs along rows and then
// down equal rows. pixels: width * height RGB half floats, rows tightly packed, bottom
// row first. Empty when the whole target is black.
std::vector<GlowRect> glowRegions(const uint16_t* pixels, int width, int height, int reach);
