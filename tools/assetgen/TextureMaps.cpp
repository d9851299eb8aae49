/*
 * Paints tileable-style surface pictures from noise and writes each one as a colour JPEG and a
 * normal-map PNG. A recipe such as concrete or wood passes a shader to paint, which calls it once
 * per pixel and collects colour and height in a Surface. writeColour stores the colours as they
 * are, while writeNormals turns the differences between neighbouring heights into normals. The
 * recipes draw their variation from lattice, noise and fbm, which depend only on their arguments,
 * so the order in which pixels or surfaces are made does not change the result.
 */
#include "TextureMaps.h"

#include <glm/glm.hpp>
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

// Mixes both coordinates and the seed by multiplications and xor-shifts. The arithmetic is
// unsigned on purpose: overflow wraps in a defined way, where signed overflow would not. Changing
// any constant changes all the noise built on it.
std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed)
{
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

float lattice(int x, int y, int periodX, int periodY, std::uint32_t seed)
{
    // % keeps the sign of its left side, so the period is added and the remainder taken again.
    // With a period of 4, -1 becomes 3 and 4 becomes 0; the second case joins the far edge of the
    // noise to its start. Periods must be above zero.
    const int wx = ((x % periodX) + periodX) % periodX;
    const int wy = ((y % periodY) + periodY) % periodY;
    // Keeps the low 24 bits, which a float holds exactly, and divides by their largest value, so
    // both 0 and 1 can occur.
    return static_cast<float>(hash(static_cast<std::uint32_t>(wx), static_cast<std::uint32_t>(wy), seed) & 0xffffffu) /
           16777215.0f;
}

// Cubic ease with zero slope at 0 and 1, which keeps creases from showing where two noise cells
// meet. An input of 0.25 gives about 0.156, and 0.5 stays 0.5.
float smooth(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

// Value noise over [0,1)² repeating periodX × periodY lattice cells; result in [0,1].
float noise(float u, float v, int periodX, int periodY, std::uint32_t seed)
{
    // Position counted in cells: u = 0.3 with a period of 8 gives x = 2.4, so cell 2 and a
    // fraction of 0.4 before smoothing.
    const float x = u * static_cast<float>(periodX);
    const float y = v * static_cast<float>(periodY);
    const int ix = static_cast<int>(std::floor(x));
    const int iy = static_cast<int>(std::floor(y));
    const float fx = smooth(x - static_cast<float>(ix));
    const float fy = smooth(y - static_cast<float>(iy));
    // The four corners of the cell. In the last cell ix + 1 equals the period, and lattice wraps
    // it to 0.
    const float a = lattice(ix, iy, periodX, periodY, seed);
    const float b = lattice(ix + 1, iy, periodX, periodY, seed);
    const float c = lattice(ix, iy + 1, periodX, periodY, seed);
    const float d = lattice(ix + 1, iy + 1, periodX, periodY, seed);
    return glm::mix(glm::mix(a, b, fx), glm::mix(c, d, fx), fy);
}

// Fractal sum of octaves, doubling the period each time; result about in [0,1].
float fbm(float u, float v, int periodX, int periodY, int octaves, std::uint32_t seed)
{
    float sum = 0.0f, amplitude = 0.5f, total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        // Each octave has a whole number of cells, so it wraps at the same edges as the first. The
        // seed moves by 101 per octave to give each its own pattern instead of a shrunken copy of
        // the one before.
        sum += amplitude * noise(u, v, periodX << i, periodY << i, seed + static_cast<std::uint32_t>(i) * 101u);
        total += amplitude;
        amplitude *= 0.5f;
    }
    // Dividing by the summed weights, 0.875 for three octaves, keeps the range the same for any
    // octave count. At least one octave is needed, or this is 0 / 0.
    return sum / total;
}

// One square picture in memory. Both arrays hold size × size entries, row by row, so pixel (x, y)
// is at y * size + x in each.
struct Surface {
    int size = 256;
    std::vector<glm::vec3> colour;
    std::vector<float> height; // metres-ish, only its slopes matter
    // Scales the height differences in writeNormals; the colour map does not depend on it.
    float bumpStrength = 1.0f;
};

using Shader = std::function<void(float u, float v, glm::vec3& colour, float& height)>;

Surface paint(int size, float bumpStrength, const Shader& shader)
{
    Surface s;
    s.size = size;
    s.bumpStrength = bumpStrength;
    s.colour.resize(static_cast<std::size_t>(size * size));
    s.height.resize(static_cast<std::size_t>(size * size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Samples at pixel centres, so the step from the last pixel to the first one of the
            // next repeat is as long as the others. It also keeps u and v below 1, which lets the
            // recipes cut them into cells without an index one past the end.
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
            const std::size_t i = static_cast<std::size_t>(y * size + x);
            // The shader writes straight into the pixel's own slots in both arrays.
            shader(u, v, s.colour[i], s.height[i]);
        }
    }
    return s;
}

// Clamps before the conversion, because a shader's sum can leave [0,1] and would not fit a byte.
// Halves round up here: 0.5 becomes 127.5 and then 128, so a flat normal is stored as 128, 128,
// 255.
std::uint8_t toByte(float value)
{
    return static_cast<std::uint8_t>(std::lround(glm::clamp(value, 0.0f, 1.0f) * 255.0f));
}

void writeColour(const Surface& s, const std::filesystem::path& path)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(s.colour.size() * 3);
    for (const glm::vec3& c : s.colour) {
        bytes.push_back(toByte(c.r));
        bytes.push_back(toByte(c.g));
        bytes.push_back(toByte(c.b));
    }
    stbi_write_jpg(path.string().c_str(), s.size, s.size, 3, bytes.data(), 90);
}

// Tangent-space normals from the height field's slopes. Image rows run down while the
// texture's v runs up (the OBJ reader flips v), so the row slope enters with its sign
// turned: green > 0.5 tilts the normal towards the top of the picture.
void writeNormals(const Surface& s, const std::filesystem::path& path)
{
    const int n = s.size;
    auto h = [&](int x, int y) {
        // Adding n before the remainder turns -1 into n - 1, so border pixels are compared with
        // the opposite border. This covers the single step outside the picture that the loop below
        // takes.
        return s.height[static_cast<std::size_t>(((y + n) % n) * n + (x + n) % n)];
    };
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(n * n * 3));
    // A finer picture has smaller differences between neighbours for the same relief, so the
    // factor grows with the size: concrete, 512 wide with strength 6, gets 12. This keeps
    // bumpStrength independent of resolution.
    const float k = s.bumpStrength * static_cast<float>(n) / 256.0f;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const float du = (h(x + 1, y) - h(x - 1, y)) * k;
            const float dv = -(h(x, y + 1) - h(x, y - 1)) * k;
            // Where height rises along u the normal leans back against it. The fixed z of 1 means
            // the vector is never zero, so it can always be normalised.
            const glm::vec3 normal = glm::normalize(glm::vec3(-du, -dv, 1.0f));
            // Moves each component from [-1,1] to [0,1] for storage.
            bytes.push_back(toByte(normal.x * 0.5f + 0.5f));
            bytes.push_back(toByte(normal.y * 0.5f + 0.5f));
            bytes.push_back(toByte(normal.z * 0.5f + 0.5f));
        }
    }
    stbi_write_png(path.string().c_str(), n, n, 3, bytes.data(), n * 3);
}

// Fine grain, broad stains, sparse pits and seams, where the pits and seams both darken the colour
// and lower the height so that the two maps agree.
Surface concrete()
{
    return paint(512, 6.0f, [](float u, float v, glm::vec3& c, float& h) {
        const float fine = fbm(u, v, 16, 16, 5, 11);
        const float stains = fbm(u, v, 3, 3, 3, 12);
        const float pits = noise(u, v, 160, 160, 13);
        // Only the noise peaks above 0.93 become pits, and their depth starts at 0 there, so they
        // have no hard rim. The deepest is 0.07 * 8 = 0.56.
        const float pit = pits > 0.93f ? (pits - 0.93f) * 8.0f : 0.0f;
        // Formwork seams: two faint lines per repeat.
        const float seam = std::exp(-std::pow((std::fmod(v * 2.0f, 1.0f) - 0.5f) * 90.0f, 2.0f));
        const float grey = 0.40f + 0.16f * fine - 0.14f * glm::smoothstep(0.45f, 0.75f, stains) - 0.3f * pit - 0.05f * seam;
        c = glm::vec3(grey, grey * 0.98f, grey * 0.94f);
        h = 0.05f * fine - 0.08f * pit - 0.02f * seam;
    });
}

Surface tiles()
{
    return paint(512, 8.0f, [](float u, float v, glm::vec3& c, float& h) {
        const int count = 4;
        const float tu = u * count, tv = v * count;
        // The cast rounds down because tu and tv are not negative, giving cells 0 to 3.
        const int cellX = static_cast<int>(tu), cellY = static_cast<int>(tv);
        const float fx = tu - static_cast<float>(cellX), fy = tv - static_cast<float>(cellY);
        // Distance to the nearest tile edge in tile widths, from 0 to 0.5. Grout takes 0.03 on
        // each side, so a joint is 0.06 of a 128-pixel tile, nearly 8 pixels.
        const float edge = std::min({fx, 1.0f - fx, fy, 1.0f - fy});
        const float grout = 0.03f;
        // Whole cell numbers give one shade for the entire tile rather than a gradient.
        const float tileShade = lattice(cellX, cellY, count, count, 21);
        const float dirt = fbm(u, v, 4, 4, 4, 22);
        const float speck = fbm(u, v, 32, 32, 3, 23);
        if (edge < grout) {
            const float g = 0.22f + 0.08f * dirt;
            c = glm::vec3(g, g * 0.97f, g * 0.9f);
            h = 0.0f;
        } else {
            // Rises from 0 at the grout to 1 at a distance of 0.08, which rounds the tile's rim in
            // the normal map.
            const float bevel = glm::smoothstep(grout, grout + 0.05f, edge);
            const float base = 0.62f + 0.08f * tileShade + 0.06f * speck - 0.25f * glm::smoothstep(0.5f, 0.8f, dirt);
            c = glm::vec3(base * 0.86f, base * 0.92f, base * 0.88f);
            h = 0.03f * bevel + 0.003f * speck;
        }
    });
}

Surface rust()
{
    return paint(512, 5.0f, [](float u, float v, glm::vec3& c, float& h) {
        const float large = fbm(u, v, 8, 8, 4, 31);
        const float fine = fbm(u, v, 64, 64, 3, 32);
        const float flake = glm::smoothstep(0.45f, 0.65f, large);
        const glm::vec3 dark(0.22f, 0.11f, 0.06f), orange(0.55f, 0.27f, 0.10f), metal(0.33f, 0.31f, 0.29f);
        // The orange share is multiplied by flake, so bare metal, where flake is 0, stays free of
        // it.
        c = glm::mix(glm::mix(metal, dark, flake), orange, glm::smoothstep(0.4f, 0.75f, fine) * flake);
        h = 0.04f * flake * fine + 0.01f * fine;
    });
}

// Painted metal covers whole walls (the elevator front is 4 m wide): one picture spans
// 4 m at 256 pixels a metre, so its chips and rust do not repeat every metre.
Surface paintedMetal()
{
    return paint(1024, 5.0f, [](float u, float v, glm::vec3& c, float& h) {
        const float chips = fbm(u, v, 24, 24, 5, 41);
        const float grime = fbm(u, v, 8, 8, 3, 42);
        // 512 cells over 1024 pixels leave two pixels per cell, close to the finest grain this
        // picture can hold.
        const float fine = noise(u, v, 512, 512, 43);
        // The narrow band from 0.64 to 0.68 gives chips crisp edges; a wider one would fade paint
        // into rust.
        const float chipped = glm::smoothstep(0.64f, 0.68f, chips);
        const glm::vec3 paintColour = glm::vec3(0.20f, 0.32f, 0.30f) * (0.85f + 0.25f * grime + 0.05f * fine);
        const glm::vec3 rustColour(0.35f, 0.18f, 0.08f);
        c = glm::mix(paintColour, rustColour, chipped);
        // Intact paint stands 0.02 above the chipped areas, so the chips' rims show up in the
        // normals.
        h = 0.02f * (1.0f - chipped) + 0.003f * fine;
    });
}

Surface wood()
{
    return paint(256, 4.0f, [](float u, float v, glm::vec3& c, float& h) {
        const int planks = 4;
        const float pv = v * planks;
        const int plank = static_cast<int>(pv);
        const float inPlank = pv - static_cast<float>(plank);
        // One random value per plank, used both to shift its grain and to set its tone, so
        // neighbouring planks differ.
        const float offset = lattice(plank, 0, planks, 1, 51);
        // Two cells along u against sixteen along v stretch the noise along u, the way the grain
        // runs.
        const float grainNoise = fbm(u, v, 2, 16, 3, 52);
        // 96 half-waves make 48 grain lines over the picture, 12 per plank, bent by the noise.
        const float grain = 0.5f + 0.5f * std::sin((v * 96.0f + grainNoise * 6.0f + offset * 10.0f) * 3.14159f);
        // A hard step: with 64 pixel rows per plank, the two rows at each side fall under 0.025.
        const float seam = std::min(inPlank, 1.0f - inPlank) < 0.025f ? 1.0f : 0.0f;
        const float tone = 0.75f + 0.25f * offset;
        const glm::vec3 light(0.52f, 0.36f, 0.21f), darkWood(0.33f, 0.21f, 0.11f);
        // Keeps the mix between 0.2 and 0.8, so neither wood colour appears pure.
        c = glm::mix(darkWood, light, grain * 0.6f + 0.2f) * tone * (1.0f - 0.5f * seam);
        h = 0.01f * grain - 0.03f * seam;
    });
}

// Murky blue-green flood water, light enough to read as water rather than a dark floor,
// with ripples deep enough to break the flashlight's highlight into glints.
Surface water()
{
    return paint(256, 8.0f, [](float u, float v, glm::vec3& c, float& h) {
        const float waves = fbm(u, v, 4, 4, 4, 61);
        // The noise is added inside the sine, where it bends the otherwise straight crests.
        const float ripples = 0.5f + 0.5f * std::sin((u + v * 0.3f + waves * 0.8f) * 2.0f * 3.14159f * 6.0f);
        // A second, finer wave train slanting the other way. It enters the height only, so it
        // shows in the normals and not in the colour.
        const float cross = 0.5f + 0.5f * std::sin((v - u * 0.4f + waves * 1.3f) * 2.0f * 3.14159f * 9.0f);
        c = glm::vec3(0.14f, 0.27f, 0.27f) + glm::vec3(0.08f, 0.12f, 0.11f) * waves + glm::vec3(0.03f) * ripples;
        h = 0.05f * waves + 0.025f * ripples + 0.012f * cross;
    });
}

// The locked door's wood: long grain without plank seams, so the stiles, rails and
// panels do not look sawn across.
Surface doorWood()
{
    return paint(256, 3.0f, [](float u, float v, glm::vec3& c, float& h) {
        const float grainNoise = fbm(u, v, 2, 16, 3, 55);
        // Like wood's grain but with 32 lines and no per-plank shift, so nothing breaks the lines
        // across v.
        const float grain = 0.5f + 0.5f * std::sin((v * 64.0f + grainNoise * 6.0f) * 3.14159f);
        const float tone = 0.85f + 0.15f * fbm(u, v, 3, 3, 2, 56);
        const glm::vec3 light(0.5f, 0.34f, 0.2f), darkWood(0.32f, 0.2f, 0.1f);
        c = glm::mix(darkWood, light, grain * 0.5f + 0.25f) * tone;
        h = 0.008f * grain;
    });
}

Surface steel()
{
    return paint(256, 2.0f, [](float u, float v, glm::vec3& c, float& h) {
        // One cell along u against 64 along v draws the noise out into long, thin streaks.
        const float streaks = fbm(u, v, 1, 64, 3, 71);
        const float smudge = fbm(u, v, 3, 3, 3, 72);
        const float g = 0.48f + 0.12f * streaks - 0.12f * glm::smoothstep(0.5f, 0.8f, smudge);
        c = glm::vec3(g, g * 1.01f, g * 1.03f);
        h = 0.005f * streaks;
    });
}

} // namespace

// The suffixes here and in normalMapName must match those in writeSurfaceTextures, which builds
// its file names separately.
std::string colourMapName(const std::string& surface)
{
    return "textures/" + surface + ".jpg";
}

std::string normalMapName(const std::string& surface)
{
    return "textures/" + surface + "_normal.png";
}

void writeSurfaceTextures(const std::filesystem::path& folder)
{
    // The image writers do not create folders, so this has to come first. An existing folder is
    // fine.
    std::filesystem::create_directories(folder);
    // A new surface needs a recipe and a row here; the name becomes the stem of both files.
    const std::pair<const char*, Surface (*)()> surfaces[] = {
        {"concrete", concrete}, {"tiles", tiles},  {"rust", rust},   {"painted_metal", paintedMetal},
        {"wood", wood},         {"water", water},  {"steel", steel},  {"door_wood", doorWood},
    };
    for (const auto& [name, make] : surfaces) {
        const Surface s = make();
        writeColour(s, folder / (std::string(name) + ".jpg"));
        writeNormals(s, folder / (std::string(name) + "_normal.png"));
    }
}
