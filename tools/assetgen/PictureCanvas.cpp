/*
 * Paints small images in floating point and saves them as 8-bit PNG or JPG. The distance functions
 * give a signed value in pixels, negative inside a shape, which a caller can turn into coverage;
 * noise gives repeatable texture, and blendOver is the step that merges a colour into a pixel.
 * Text takes three steps: loadFont reads the bytes, renderText turns a string into a coverage
 * mask, and drawText blends that mask onto the canvas, over a blurred copy when a glow is asked
 * for. Channels stay floats until the writers round them, and a failed write ends the program.
 */
#include "PictureCanvas.h"

#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

// The width is widened before the multiplication, so a large canvas does not overflow int.
Canvas::Canvas(int w, int h, glm::vec4 fill)
    : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill)
{
}

// Colours are stored unmultiplied by alpha, so the weighted sum is divided by the resulting alpha.
// Painting alpha 0.5 at coverage 0.5 on an opaque pixel gives a = 0.25: a quarter new colour,
// three quarters old, alpha still 1. On a fully transparent pixel the old colour drops out
// entirely.
void blendOver(glm::vec4& under, glm::vec4 colour, float coverage)
{
    const float a = std::clamp(colour.a * coverage, 0.0f, 1.0f);
    const float outAlpha = a + under.a * (1.0f - a);
    // Both layers are transparent here, and the division below would be by zero.
    if (outAlpha <= 0.0f) {
        under = glm::vec4(0.0f);
        return;
    }
    const glm::vec3 rgb = (glm::vec3(colour) * a + glm::vec3(under) * under.a * (1.0f - a)) / outAlpha;
    under = glm::vec4(rgb, outAlpha);
}

float circleDistance(glm::vec2 p, glm::vec2 centre, float radius)
{
    return glm::length(p - centre) - radius;
}

// The point is turned by -angle (radians) into the box's own frame, which turns the box by +angle.
// halfSize includes the rounding, so cornerRadius must not exceed its smaller side. With halfSize
// (10, 5), radius 2 and a point 13 along x, q is (5, -3) and the result 5 - 2 = 3.
float roundedBoxDistance(glm::vec2 p, glm::vec2 centre, glm::vec2 halfSize, float cornerRadius, float angle)
{
    glm::vec2 local = p - centre;
    const float c = std::cos(angle), s = std::sin(angle);
    local = glm::vec2(c * local.x + s * local.y, -s * local.x + c * local.y);
    const glm::vec2 q = glm::abs(local) - halfSize + glm::vec2(cornerRadius);
    return glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - cornerRadius;
}

// The clamp holds the nearest point between a and b, which gives the line round ends. The two
// points must differ, as their squared distance is the divisor.
float segmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b, float halfWidth)
{
    const glm::vec2 pa = p - a, ba = b - a;
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - halfWidth;
}

float triangleDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c)
{
    const glm::vec2 e0 = b - a, e1 = c - b, e2 = a - c;
    const glm::vec2 v0 = p - a, v1 = p - b, v2 = p - c;
    const glm::vec2 pq0 = v0 - e0 * std::clamp(glm::dot(v0, e0) / glm::dot(e0, e0), 0.0f, 1.0f);
    const glm::vec2 pq1 = v1 - e1 * std::clamp(glm::dot(v1, e1) / glm::dot(e1, e1), 0.0f, 1.0f);
    const glm::vec2 pq2 = v2 - e2 * std::clamp(glm::dot(v2, e2) / glm::dot(e2, e2), 0.0f, 1.0f);
    // The sign of the winding makes either corner order work: it turns the three side tests
    // positive for a point inside.
    const float s = e0.x * e2.y - e0.y * e2.x > 0.0f ? 1.0f : -1.0f;
    // The minimum is taken per component: x becomes the smallest squared edge distance, y the
    // weakest side test, which is positive only when all three are. For corners (0,0), (4,0),
    // (0,4) and the point (1,1) this yields x = 1, y = 4, hence -1.
    const glm::vec2 d = glm::min(glm::min(glm::vec2(glm::dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)),
                                          glm::vec2(glm::dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x))),
                                 glm::vec2(glm::dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)));
    return -std::sqrt(d.x) * (d.y > 0.0f ? 1.0f : -1.0f);
}

namespace {

// Unsigned arithmetic wraps, so negative coordinates are valid and the same inputs repeat the same
// value.
uint32_t hash(int x, int y, uint32_t seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

} // namespace

float hashNoise(int x, int y, uint32_t seed)
{
    // 24 bits fit a float exactly, so the result stays below 1; converting all 32 could round up
    // to 1.
    return static_cast<float>(hash(x, y, seed) >> 8) * (1.0f / 16777216.0f);
}

float valueNoise(float x, float y, uint32_t seed)
{
    // floor, unlike a plain cast, keeps cells even below zero: x = -0.25 lies in cell -1 with fx =
    // 0.75.
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    // Smoothed weights have zero slope at the lattice points, which hides the cell edges.
    const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
    const float a = hashNoise(x0, y0, seed), b = hashNoise(x0 + 1, y0, seed);
    const float c = hashNoise(x0, y0 + 1, seed), d = hashNoise(x0 + 1, y0 + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Dividing by the summed weights (0.875 for three octaves) keeps the range of a single octave. At
// least one octave is needed, or this is 0 / 0.
float fractalNoise(float x, float y, uint32_t seed, int octaves)
{
    float sum = 0.0f, weight = 0.5f, total = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        sum += weight * valueNoise(x, y, seed + static_cast<uint32_t>(o) * 101u);
        total += weight;
        // A factor slightly off 2 keeps the lattices of successive octaves from lining up.
        x *= 2.03f;
        y *= 2.03f;
        weight *= 0.5f;
    }
    return sum / total;
}

namespace {

// One box pass along a line of count values spaced stride apart, edges clamped; a running
// sum keeps the cost independent of the radius.
void boxLine(const float* in, float* out, int count, std::size_t stride, int radius)
{
    auto value = [&](int i) { return in[static_cast<std::size_t>(std::clamp(i, 0, count - 1)) * stride]; };
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    float sum = 0.0f;
    for (int k = -radius; k <= radius; ++k)
        sum += value(k);
    for (int i = 0; i < count; ++i) {
        out[static_cast<std::size_t>(i) * stride] = sum * scale;
        // Slides the window one step. For 3, 0, 0 and radius 1 the sums are 6, 3, 0, so the output
        // is 2, 1, 0. The value leaving the window is read after its output was written, so in and
        // out must be separate buffers.
        sum += value(i + radius + 1) - value(i - radius);
    }
}

} // namespace

// Rows go into temp and columns come back, so each pass ends in values. Repeated box passes
// approach a Gaussian.
void blurChannel(std::vector<float>& values, int width, int height, int radius, int passes)
{
    if (radius <= 0)
        return;
    std::vector<float> temp(values.size());
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y)
            boxLine(&values[static_cast<std::size_t>(y) * width], &temp[static_cast<std::size_t>(y) * width], width, 1,
                    radius);
        for (int x = 0; x < width; ++x)
            boxLine(&temp[x], &values[x], height, static_cast<std::size_t>(width), radius);
    }
}

Font loadFont(const std::filesystem::path& path)
{
    // The font info keeps a pointer into data, so those bytes must stay in place while the font is
    // used.
    Font font;
    std::ifstream in(path, std::ios::binary);
    font.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    font.valid = !font.data.empty() &&
                 stbtt_InitFont(&font.info, font.data.data(), stbtt_GetFontOffsetForIndex(font.data.data(), 0)) != 0;
    return font;
}

TextMask renderText(const Font& font, const std::string& text, float pixelHeight, float tracking)
{
    TextMask mask;
    if (!font.valid)
        return mask;
    const float scale = stbtt_ScaleForPixelHeight(&font.info, pixelHeight);
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&font.info, &ascent, &descent, &lineGap);
    // The margin leaves room for overhanging glyphs and for the glow, which cannot spread beyond
    // the mask.
    const int pad = static_cast<int>(pixelHeight * 0.5f);
    mask.baseline = pad + static_cast<int>(std::ceil(ascent * scale));

    // First pass measures, second pass draws; pen positions keep their fractions so the
    // letters are spaced exactly.
    float advance = 0.0f;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int glyphAdvance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&font.info, static_cast<unsigned char>(text[i]), &glyphAdvance, &bearing);
        // Tracking is a fraction of the pixel height: 0.1 at 40 pixels adds 4 between letters.
        // None follows the last letter, so the text stays centred in its mask.
        advance += glyphAdvance * scale + (i + 1 < text.size() ? tracking * pixelHeight : 0.0f);
        if (i + 1 < text.size())
            advance += scale * stbtt_GetCodepointKernAdvance(&font.info, static_cast<unsigned char>(text[i]),
                                                              static_cast<unsigned char>(text[i + 1]));
    }
    mask.width = static_cast<int>(std::ceil(advance)) + 2 * pad;
    mask.height = mask.baseline + static_cast<int>(std::ceil(-descent * scale)) + pad;
    mask.coverage.assign(static_cast<std::size_t>(mask.width) * mask.height, 0.0f);

    float pen = static_cast<float>(pad);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each byte counts as one codepoint from 0 to 255; the cast keeps high bytes from turning
        // negative.
        const int codepoint = static_cast<unsigned char>(text[i]);
        // A pen at 20.75 draws from column 20 with the glyph rasterised 0.75 to the right.
        const float shift = pen - std::floor(pen);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetCodepointBitmapBoxSubpixel(&font.info, codepoint, scale, scale, shift, 0.0f, &x0, &y0, &x1, &y1);
        const int w = x1 - x0, h = y1 - y0;
        if (w > 0 && h > 0) {
            std::vector<unsigned char> glyph(static_cast<std::size_t>(w) * h);
            stbtt_MakeCodepointBitmapSubpixel(&font.info, glyph.data(), w, h, w, scale, scale, shift, 0.0f, codepoint);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int tx = static_cast<int>(std::floor(pen)) + x0 + x, ty = mask.baseline + y0 + y;
                    if (tx < 0 || ty < 0 || tx >= mask.width || ty >= mask.height)
                        continue;
                    float& c = mask.coverage[static_cast<std::size_t>(ty) * mask.width + tx];
                    // Neighbouring glyph boxes may overlap, so coverage adds up, capped at 1,
                    // instead of overwriting.
                    c = std::min(1.0f, c + glyph[static_cast<std::size_t>(y) * w + x] / 255.0f);
                }
        }
        int glyphAdvance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&font.info, codepoint, &glyphAdvance, &bearing);
        pen += glyphAdvance * scale + tracking * pixelHeight;
        if (i + 1 < text.size())
            pen += scale * stbtt_GetCodepointKernAdvance(&font.info, codepoint, static_cast<unsigned char>(text[i + 1]));
    }
    return mask;
}

void drawText(Canvas& canvas, const TextMask& text, float centreX, float baselineY, glm::vec4 colour, int glowRadius,
              glm::vec4 glowColour)
{
    const int left = static_cast<int>(std::lround(centreX - text.width * 0.5f));
    const int top = static_cast<int>(std::lround(baselineY)) - text.baseline;
    auto forEachPixel = [&](const std::vector<float>& values, glm::vec4 paintColour) {
        for (int y = 0; y < text.height; ++y)
            for (int x = 0; x < text.width; ++x) {
                const int cx = left + x, cy = top + y;
                if (cx < 0 || cy < 0 || cx >= canvas.width || cy >= canvas.height)
                    continue;
                const float c = values[static_cast<std::size_t>(y) * text.width + x];
                if (c > 0.0f)
                    blendOver(canvas.at(cx, cy), paintColour, c);
            }
    };
    if (glowRadius > 0) {
        std::vector<float> glow = text.coverage;
        blurChannel(glow, text.width, text.height, glowRadius);
        // Blurring thins out narrow strokes; the gain restores some of their strength.
        for (float& g : glow)
            g = std::min(1.0f, g * 1.5f);
        forEachPixel(glow, glowColour);
    }
    forEachPixel(text.coverage, colour);
}

namespace {

unsigned char toByte(float v)
{
    return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

void failWrite(const std::filesystem::path& path)
{
    std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
    std::exit(1);
}

} // namespace

void writePng(const std::filesystem::path& path, const Canvas& canvas)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(canvas.pixels.size() * 4);
    for (const glm::vec4& p : canvas.pixels) {
        // Fully transparent pixels carry no colour, which keeps the files small and clean.
        const bool empty = toByte(p.a) == 0;
        for (int k = 0; k < 3; ++k)
            bytes.push_back(empty ? 0 : toByte(p[k]));
        bytes.push_back(toByte(p.a));
    }
    std::filesystem::create_directories(path.parent_path());
    // The last argument is the row length in bytes, and a zero result means failure.
    if (!stbi_write_png(path.c_str(), canvas.width, canvas.height, 4, bytes.data(), canvas.width * 4))
        failWrite(path);
}

// Alpha is dropped, not blended: a half-transparent red pixel is written as full red.
void writeJpg(const std::filesystem::path& path, const Canvas& canvas, int quality)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(canvas.pixels.size() * 3);
    for (const glm::vec4& p : canvas.pixels)
        for (int k = 0; k < 3; ++k)
            bytes.push_back(toByte(p[k]));
    std::filesystem::create_directories(path.parent_path());
    if (!stbi_write_jpg(path.c_str(), canvas.width, canvas.height, 3, bytes.data(), quality))
        failWrite(path);
}
