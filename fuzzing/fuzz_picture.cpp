// A picture as the game loads a texture or a HUD picture: decoded with the channels the
// file has (stbi_load with 0 wanted), then, for one, three or four channels, its whole
// mipmap chain made as the upload makes it.
#include "FuzzInput.h"

#include "render/Mipmaps.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static InputFile input;
    input.write(data, size);
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* pixels = stbi_load(input.path().c_str(), &width, &height, &channels, 0);
    if (pixels == nullptr)
        return 0; // the game's fatal message
    if (width < 1 || height < 1 || channels < 1 || channels > 4)
        fuzzFailure("a decoded picture of " + std::to_string(width) + "x" + std::to_string(height) + " with " +
                    std::to_string(channels) + " channels");
    if (channels != 2) {
        std::vector<uint8_t> level;
        const uint8_t* above = pixels;
        for (int w = width, h = height; w > 1 || h > 1;) {
            level = halveImage(above, w, h, channels);
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
            above = level.data();
        }
    }
    stbi_image_free(pixels);
    return 0;
}
