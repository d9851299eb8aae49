#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <vector>

// Uploads an 8-bit image to the bound 2D texture with its whole mipmap chain, each
// level a 2x2 box filter of the one above (an odd edge folds its last row or column
// into the one before), down to 1x1.
//
// This is what glGenerateMipmap gives, made on the processor. Without a GPU, Mesa makes
// mipmaps by drawing: it compiles a drawing program for every pixel format the first
// time (0.1 to 0.25 s each) and sets up a draw per level; the game's 400 glyphs, HUD
// pictures and textures spent most of start-up there. Box-filtering the 8-bit levels here
// costs a few milliseconds for all of them, on any machine.
//
// Rows are read and written tightly packed whatever the unpack alignment; the alignment
// in effect before the call is in effect after it.
void uploadMipmapped(GLint internalFormat, GLenum format, int channels, int width, int height,
                     const uint8_t* pixels);

// The next level of a tightly packed 8-bit image, as uploadMipmapped makes it.
std::vector<uint8_t> halveImage(const uint8_t* pixels, int width, int height, int channels);
