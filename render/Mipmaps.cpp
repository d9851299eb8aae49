/*
 * Builds a mipmap chain by averaging bytes and hands each level to the bound texture.
 * uploadMipmapped feeds every level back into halveImage until both edges are 1, so a 5x3 image
 * becomes 2x1 and then 1x1.
 */
#include "render/Mipmaps.h"

#include <algorithm>

std::vector<uint8_t> halveImage(const uint8_t* pixels, int width, int height, int channels)
{
    // Halving rounds down but stops at 1, so an 8x1 image goes on as 4x1.
    const int halfWidth = std::max(1, width / 2);
    const int halfHeight = std::max(1, height / 2);
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
    std::vector<uint8_t> half(static_cast<size_t>(halfWidth) * static_cast<size_t>(halfHeight) *
                              static_cast<size_t>(channels));
    for (int y = 0; y < halfHeight; ++y) {
        // Source rows and columns of this texel: two of each, three where an odd edge
        // ends (so no source texel is left out), one where the edge is a single texel.
        const int y0 = std::min(2 * y, height - 1);
        const int y1 = (y == halfHeight - 1) ? height - 1 : 2 * y + 1;
        for (int x = 0; x < halfWidth; ++x) {
            const int x0 = std::min(2 * x, width - 1);
            // For width 5, halfWidth is 2: column 0 averages source columns 0 to 1, column 1
            // averages 2 to 4.
            const int x1 = (x == halfWidth - 1) ? width - 1 : 2 * x + 1;
            for (int c = 0; c < channels; ++c) {
                unsigned sum = 0, count = 0;
                for (int sy = y0; sy <= y1; ++sy)
                    for (int sx = x0; sx <= x1; ++sx) {
                        sum += pixels[static_cast<size_t>(sy) * rowBytes + static_cast<size_t>(sx * channels + c)];
                        ++count;
                    }
                // Adding half the count rounds to nearest: texels 1, 2, 2, 1 sum to 6, and (6 + 2)
                // / 4 gives 2.
                half[(static_cast<size_t>(y) * static_cast<size_t>(halfWidth) + static_cast<size_t>(x)) *
                         static_cast<size_t>(channels) +
                     static_cast<size_t>(c)] = static_cast<uint8_t>((sum + count / 2) / count);
            }
        }
    }
    return half;
}

void uploadMipmapped(GLint internalFormat, GLenum format, int channels, int width, int height,
                     const uint8_t* pixels)
{
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // With an alignment of 4, a 15-byte row of five RGB pixels would be read as 16 bytes and skew
    // the image.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    std::vector<uint8_t> level;
    const uint8_t* above = pixels;
    for (int index = 1; width > 1 || height > 1; ++index) {
        // halveImage finishes reading the old level before the assignment replaces it; the pointer
        // to it must then be renewed below.
        level = halveImage(above, width, height, channels);
        // Must match the size halveImage computed for the level it returned.
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        glTexImage2D(GL_TEXTURE_2D, index, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, level.data());
        above = level.data();
    }

    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}
