#pragma once

// A float RGBA canvas with anti-aliased shapes given as signed distances, value noise,
// blur, TrueType text and PNG/JPG output: enough to paint the game's pictures.

#include <glm/glm.hpp>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct Canvas {
    Canvas(int w, int h, glm::vec4 fill = glm::vec4(0.0f));
    glm::vec4& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const glm::vec4& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }

    int width;
    int height;
    std::vector<glm::vec4> pixels; // straight (not premultiplied) colour and alpha, 0..1
};

// Lays colour over the canvas with the usual "over" rule; coverage scales its alpha.
void blendOver(glm::vec4& under, glm::vec4 colour, float coverage);

// Paints every pixel whose centre lies inside the shape; distance(p) is the signed distance
// in pixels from p to the shape's edge (negative inside), which gives a one-pixel soft edge.
template <typename Distance, typename Shade>
void paintShaded(Canvas& canvas, Distance distance, Shade shade)
{
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            const glm::vec2 p(x + 0.5f, y + 0.5f);
            const float coverage = std::clamp(0.5f - distance(p), 0.0f, 1.0f);
            if (coverage > 0.0f)
                blendOver(canvas.at(x, y), shade(p), coverage);
        }
}

template <typename Distance>
void paint(Canvas& canvas, Distance distance, glm::vec4 colour)
{
    paintShaded(canvas, distance, [&](glm::vec2) { return colour; });
}

// Signed distances, in pixels.
float circleDistance(glm::vec2 p, glm::vec2 centre, float radius);
float roundedBoxDistance(glm::vec2 p, glm::vec2 centre, glm::vec2 halfSize, float cornerRadius, float angle = 0.0f);
float segmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b, float halfWidth);
float triangleDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c);

// Smooth value noise in [0, 1] and a few octaves of it, from a seed.
float valueNoise(float x, float y, uint32_t seed);
float fractalNoise(float x, float y, uint32_t seed, int octaves);
// Per-pixel hash in [0, 1), for grain.
float hashNoise(int x, int y, uint32_t seed);

// Box blur of one channel (three passes approach a Gaussian).
void blurChannel(std::vector<float>& values, int width, int height, int radius, int passes = 3);

// A TrueType font read at generation time (never copied into the generated tree).
struct Font {
    std::vector<unsigned char> data; // info points into it; moving the vector keeps its storage
    stbtt_fontinfo info{};
    bool valid = false;
};
Font loadFont(const std::filesystem::path& path);

// Coverage of a line of text, tracking in em units added between letters.
struct TextMask {
    int width = 0;
    int height = 0;
    int baseline = 0;
    std::vector<float> coverage;
};
TextMask renderText(const Font& font, const std::string& text, float pixelHeight, float tracking = 0.0f);

// Draws the mask centred horizontally at centreX with its baseline at baselineY; glow adds
// a blurred halo of glowColour behind the letters.
void drawText(Canvas& canvas, const TextMask& text, float centreX, float baselineY, glm::vec4 colour,
              int glowRadius = 0, glm::vec4 glowColour = glm::vec4(0.0f));

void writePng(const std::filesystem::path& path, const Canvas& canvas);
void writeJpg(const std::filesystem::path& path, const Canvas& canvas, int quality);
