#include "Generators.h"
#include "PictureCanvas.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// The HUD icons, the three full-window screens, the particle pictures and the window
// icon. Icons are drawn on transparent ground with a dark rim so they read over any part
// of the dark scene; the screens share one painted hallway and differ in what waits at
// its end.

namespace {

const char* const kFontPath = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";
constexpr float kPiF = 3.14159265f;

glm::vec4 rgba(float r, float g, float b, float a = 1.0f)
{
    return {r, g, b, a};
}

// A soft dark halo around a shape, painted before the shape itself.
template <typename Distance>
void paintRim(Canvas& canvas, Distance distance, float width)
{
    paintShaded(
        canvas, [&](glm::vec2 p) { return distance(p) - width; },
        [&](glm::vec2 p) {
            const float fade = std::clamp(1.0f - (distance(p) / width), 0.0f, 1.0f);
            return rgba(0.0f, 0.0f, 0.0f, 0.75f * fade);
        });
}

// Shading of a cylinder seen from the side: light from the upper left, a highlight stripe.
float cylinderShade(float across)
{
    const float lit = 0.55f + 0.45f * std::cos((across - 0.3f) * kPiF * 0.5f);
    const float highlight = std::exp(-std::pow((across + 0.45f) / 0.12f, 2.0f));
    return lit + 0.5f * highlight;
}

// ---------------------------------------------------------------------------------------
// HUD icons, 128 x 128

Canvas batteryIcon()
{
    Canvas c(128, 128);
    const glm::vec2 centre(64.0f, 70.0f), half(25.0f, 46.0f);
    auto body = [&](glm::vec2 p) { return roundedBoxDistance(p, centre, half, 9.0f); };
    auto cap = [](glm::vec2 p) { return roundedBoxDistance(p, {64.0f, 20.0f}, {11.0f, 7.0f}, 3.0f); };
    auto whole = [&](glm::vec2 p) { return std::min(body(p), cap(p)); };
    paintRim(c, whole, 6.0f);
    paint(c, cap, rgba(0.8f, 0.8f, 0.78f));
    paintShaded(c, body, [&](glm::vec2 p) {
        const float across = (p.x - centre.x) / half.x;
        const float shade = cylinderShade(across);
        // Brass-coloured top third, dark graphite below: a plain cell.
        const bool top = p.y < centre.y - half.y * 0.35f;
        const glm::vec3 base = top ? glm::vec3(0.85f, 0.62f, 0.25f) : glm::vec3(0.2f, 0.21f, 0.23f);
        return glm::vec4(base * shade, 1.0f);
    });
    // A lightning bolt on the graphite part.
    auto bolt = [](glm::vec2 p) {
        return std::min(triangleDistance(p, {70.0f, 62.0f}, {52.0f, 92.0f}, {66.0f, 90.0f}),
                        triangleDistance(p, {62.0f, 82.0f}, {76.0f, 82.0f}, {58.0f, 114.0f}));
    };
    paint(c, bolt, rgba(0.55f, 0.95f, 0.45f));
    // "+" on the brass.
    paint(c, [](glm::vec2 p) { return roundedBoxDistance(p, {64.0f, 41.0f}, {8.0f, 2.2f}, 1.0f); },
          rgba(0.25f, 0.15f, 0.05f));
    paint(c, [](glm::vec2 p) { return roundedBoxDistance(p, {64.0f, 41.0f}, {2.2f, 8.0f}, 1.0f); },
          rgba(0.25f, 0.15f, 0.05f));
    return c;
}

Canvas keyIcon()
{
    Canvas c(128, 128);
    const glm::vec2 bowCentre(38.0f, 40.0f);
    const glm::vec2 tip(106.0f, 108.0f);
    const float angle = kPiF * 0.25f; // the shaft runs down to the right at 45 degrees
    const glm::vec2 along(std::cos(angle), std::sin(angle));
    const glm::vec2 side(-along.y, along.x);
    auto bow = [&](glm::vec2 p) {
        return std::max(circleDistance(p, bowCentre, 25.0f), -circleDistance(p, bowCentre, 11.0f));
    };
    auto shaft = [&](glm::vec2 p) { return segmentDistance(p, bowCentre + along * 22.0f, tip, 6.5f); };
    auto teeth = [&](glm::vec2 p) {
        float d = 1e9f;
        const float positions[] = {0.0f, 14.0f};
        const float lengths[] = {15.0f, 11.0f};
        for (int i = 0; i < 2; ++i) {
            const glm::vec2 at = tip - along * (6.0f + positions[i]) + side * (lengths[i] * 0.5f + 4.0f);
            d = std::min(d, roundedBoxDistance(p, at, {5.0f, lengths[i] * 0.5f + 2.0f}, 1.5f, angle));
        }
        return d;
    };
    auto whole = [&](glm::vec2 p) { return std::min(bow(p), std::min(shaft(p), teeth(p))); };
    paintRim(c, whole, 6.0f);
    paintShaded(c, whole, [&](glm::vec2 p) {
        // Brass with a sheen along the upper left edges.
        const float edge = std::clamp(-whole(p) / 6.0f, 0.0f, 1.0f);
        const float light = 0.7f + 0.3f * glm::dot(glm::normalize(p - glm::vec2(128.0f, 128.0f)), glm::vec2(-0.7f, -0.7f));
        const glm::vec3 brass(0.92f, 0.72f, 0.32f);
        return glm::vec4(brass * (0.6f + 0.4f * edge) * light + glm::vec3(0.15f) * (1.0f - edge), 1.0f);
    });
    return c;
}

Canvas resistanceIcon()
{
    Canvas c(128, 128);
    const float angle = -kPiF * 0.25f;
    const glm::vec2 centre(64.0f, 64.0f);
    const glm::vec2 along(std::cos(angle), std::sin(angle));
    auto leads = [&](glm::vec2 p) { return segmentDistance(p, centre - along * 60.0f, centre + along * 60.0f, 3.0f); };
    auto body = [&](glm::vec2 p) { return roundedBoxDistance(p, centre, {36.0f, 15.0f}, 12.0f, angle); };
    paintRim(c, [&](glm::vec2 p) { return std::min(leads(p), body(p)); }, 5.0f);
    paint(c, leads, rgba(0.75f, 0.76f, 0.78f));
    paintShaded(c, body, [&](glm::vec2 p) {
        const glm::vec2 local = p - centre;
        const float across = glm::dot(local, glm::vec2(-along.y, along.x)) / 15.0f;
        return glm::vec4(glm::vec3(0.84f, 0.74f, 0.56f) * cylinderShade(across), 1.0f);
    });
    // Brown, black, red, gold: 1 kOhm, the value the switch box is missing.
    const glm::vec3 bands[] = {{0.45f, 0.25f, 0.1f}, {0.05f, 0.05f, 0.05f}, {0.8f, 0.1f, 0.08f}, {0.85f, 0.68f, 0.2f}};
    const float offsets[] = {-20.0f, -9.0f, 2.0f, 20.0f};
    for (int i = 0; i < 4; ++i) {
        auto band = [&](glm::vec2 p) {
            return std::max(body(p), roundedBoxDistance(p, centre + along * offsets[i], {3.0f, 30.0f}, 0.0f, angle));
        };
        paintShaded(c, band, [&](glm::vec2 p) {
            const float across = glm::dot(p - centre, glm::vec2(-along.y, along.x)) / 15.0f;
            return glm::vec4(bands[i] * cylinderShade(across), 1.0f);
        });
    }
    return c;
}

Canvas buttonIcon()
{
    // The fallen-off lift button as the player finds it: a round red cap with a rounded
    // edge and a white arrow pointing up, seen face on.
    Canvas c(128, 128);
    const glm::vec2 centre(64.0f, 64.0f);
    auto cap = [&](glm::vec2 p) { return circleDistance(p, centre, 54.0f); };
    paintRim(c, cap, 6.0f);
    paintShaded(c, cap, [&](glm::vec2 p) {
        // The rounded edge catches the light above left; the face is flatter.
        const float r = glm::length(p - centre) / 54.0f;
        const float t = (p.y - centre.y + p.x - centre.x) / 150.0f;
        const float edge = std::clamp((r - 0.8f) / 0.2f, 0.0f, 1.0f);
        const float shade = 1.0f - 0.35f * t - 0.3f * edge * (0.5f + t);
        return glm::vec4(glm::vec3(0.78f, 0.09f, 0.07f) * shade, 1.0f);
    });
    // A highlight on the upper left of the cap, as on the shiny 3D cap.
    paintShaded(c, [&](glm::vec2 p) { return circleDistance(p, centre + glm::vec2(-20.0f, -20.0f), 14.0f); },
                [&](glm::vec2 p) {
                    const float r = glm::length(p - centre - glm::vec2(-20.0f, -20.0f)) / 14.0f;
                    return rgba(1.0f, 0.75f, 0.7f, 0.35f * (1.0f - r));
                });
    auto arrow = [](glm::vec2 p) { return triangleDistance(p, {64.0f, 30.0f}, {36.0f, 84.0f}, {92.0f, 84.0f}); };
    paint(c, arrow, rgba(0.92f, 0.92f, 0.86f));
    return c;
}

// ---------------------------------------------------------------------------------------
// Particles and window icon

Canvas sparkPicture()
{
    // White-hot core, orange halo; colour and alpha both fade out, so it works drawn
    // additively or blended.
    Canvas c(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const glm::vec2 d(x + 0.5f - 32.0f, y + 0.5f - 32.0f);
            const float r = glm::length(d) / 32.0f;
            const float core = std::exp(-r * r * 60.0f);
            const float halo = std::exp(-r * r * 9.0f) * std::clamp(1.0f - r, 0.0f, 1.0f);
            const float streak = std::exp(-std::min(std::abs(d.x), std::abs(d.y)) * 0.9f) * std::clamp(1.0f - r, 0.0f, 1.0f);
            const glm::vec3 colour = glm::vec3(1.0f, 0.97f, 0.85f) * core + glm::vec3(1.0f, 0.55f, 0.15f) * (1.0f - core);
            const float alpha = std::clamp(core + 0.8f * halo + 0.35f * streak, 0.0f, 1.0f);
            c.at(x, y) = glm::vec4(colour * std::clamp(alpha * 1.2f, 0.0f, 1.0f), alpha);
        }
    return c;
}

Canvas handPicture()
{
    Canvas c(128, 128);
    auto hand = [](glm::vec2 p) {
        float d = roundedBoxDistance(p, {66.0f, 86.0f}, {27.0f, 26.0f}, 14.0f);
        const float fingers[][4] = {
            {45.0f, 70.0f, 40.0f, 34.0f}, {59.0f, 66.0f, 57.0f, 20.0f}, {73.0f, 66.0f, 75.0f, 22.0f},
            {87.0f, 72.0f, 91.0f, 38.0f}};
        for (const auto& f : fingers)
            d = std::min(d, segmentDistance(p, {f[0], f[1]}, {f[2], f[3]}, 6.5f));
        d = std::min(d, segmentDistance(p, {44.0f, 96.0f}, {22.0f, 70.0f}, 7.0f)); // thumb
        return d;
    };
    // A soft glow first, then the pale hand itself.
    std::vector<float> glow(128 * 128, 0.0f);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            glow[y * 128 + x] = hand(glm::vec2(x + 0.5f, y + 0.5f)) < 0.0f ? 1.0f : 0.0f;
    blurChannel(glow, 128, 128, 4);
    for (int i = 0; i < 128 * 128; ++i)
        c.pixels[i] = rgba(1.0f, 0.85f, 0.55f, 0.5f * glow[i]);
    paint(c, hand, rgba(1.0f, 0.96f, 0.88f, 0.95f));
    return c;
}

// The shapes are laid out on a 128-unit grid and scaled to the size asked for, so the
// window icon and the desktop's icon sizes are one drawing; at 128 pixels the scale is
// exactly 1 and nothing is rounded differently.
Canvas windowIcon(int size = 128)
{
    // A dark hall with a lit doorway at its end.
    Canvas c(size, size);
    const float scale = static_cast<float>(size) / 128.0f;
    auto grid = [scale](glm::vec2 p) { return p / scale; };
    auto tile = [&](glm::vec2 p) { return roundedBoxDistance(grid(p), {64.0f, 64.0f}, {60.0f, 60.0f}, 18.0f) * scale; };
    const glm::vec2 door(64.0f, 68.0f);
    paintShaded(c, tile, [&](glm::vec2 pixel) {
        const glm::vec2 p = grid(pixel);
        const float glow = std::exp(-glm::length((p - door) * glm::vec2(1.0f, 0.8f)) / 26.0f);
        const float floor = p.y > 92.0f ? std::exp(-std::abs(p.x - 64.0f) / (8.0f + (p.y - 92.0f) * 1.2f)) : 0.0f;
        const glm::vec3 base(0.05f, 0.06f, 0.08f);
        return glm::vec4(base + glm::vec3(0.9f, 0.55f, 0.25f) * (0.5f * glow + 0.45f * floor), 1.0f);
    });
    paint(c, [&](glm::vec2 p) { return roundedBoxDistance(grid(p), door, {12.0f, 24.0f}, 2.0f) * scale; },
          rgba(1.0f, 0.8f, 0.5f));
    // The frame line keeps at least half a pixel of width, or the smallest sizes lose it.
    const float frameHalfWidth = std::max(1.2f * scale, 0.5f);
    paint(c,
          [&](glm::vec2 p) {
              return std::abs(roundedBoxDistance(grid(p), {64.0f, 64.0f}, {58.0f, 58.0f}, 16.0f) * scale) - frameHalfWidth;
          },
          rgba(0.35f, 0.38f, 0.45f, 0.8f));
    return c;
}

// ---------------------------------------------------------------------------------------
// Full-window screens

enum class Ending { Start, GameOver, Escaped };

// One painted hallway in one-point perspective, lit by whatever is at its far end.
Canvas hallway(int width, int height, Ending ending)
{
    Canvas c(width, height, rgba(0.0f, 0.0f, 0.0f));
    const float scale = width / 1920.0f;
    const glm::vec2 vanish(width * 0.5f, height * 0.56f);
    const glm::vec2 farHalf(150.0f * scale, 130.0f * scale);
    const uint32_t seed = 4242u + static_cast<uint32_t>(ending);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const glm::vec2 p(x + 0.5f, y + 0.5f);
            const glm::vec2 n = (p - vanish) / farHalf;
            const float reach = std::max(std::abs(n.x), std::abs(n.y));
            glm::vec3 albedo;
            float light = 0.0f;
            if (reach <= 1.0f) {
                // The far wall and its opening.
                const bool opening = std::abs(n.x) < 0.34f && n.y > -0.25f;
                albedo = glm::vec3(0.5f, 0.5f, 0.52f) * (0.7f + 0.3f * fractalNoise(n.x * 6.0f, n.y * 6.0f, seed, 3));
                light = 0.5f;
                if (opening) {
                    if (ending == Ending::Start) {
                        const float fall = 0.6f + 0.4f * (n.y + 0.25f) / 1.25f;
                        c.at(x, y) = glm::vec4(glm::vec3(1.0f, 0.72f, 0.4f) * 0.75f * fall, 1.0f);
                        continue;
                    }
                    if (ending == Ending::Escaped) {
                        // Elevator doors nearly shut, cold light through the gap.
                        const float gap = std::exp(-std::pow(n.x / 0.025f, 2.0f));
                        const float seam = std::abs(n.x) < 0.012f ? 1.0f : 0.0f;
                        const glm::vec3 steel = glm::vec3(0.35f, 0.38f, 0.42f) * (0.6f + 0.4f * std::abs(n.x) / 0.34f);
                        c.at(x, y) = glm::vec4(glm::mix(steel * 0.6f, glm::vec3(0.85f, 0.95f, 1.0f), std::max(gap, seam)), 1.0f);
                        continue;
                    }
                    c.at(x, y) = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
                    continue;
                }
            } else {
                const float depth = 1.0f / reach; // 1 at the far wall, small near the viewer
                const bool floorOrCeiling = std::abs(n.y) >= std::abs(n.x);
                const float across = floorOrCeiling ? n.x / std::abs(n.y) : n.y / std::abs(n.x);
                const float along = depth;
                // Tiles on the floor, panels on the walls, a pipe along the right wall.
                const float lineAlong = std::abs(std::fmod(1.0f / along * 1.6f, 1.0f) - 0.5f);
                const float lineAcross = std::abs(std::fmod((across + 1.0f) * 3.0f, 1.0f) - 0.5f);
                const float grout = (lineAlong > 0.47f || (floorOrCeiling && lineAcross > 0.47f)) ? 0.55f : 1.0f;
                const float grime = 0.55f + 0.45f * fractalNoise(across * 7.0f, 2.0f / along, seed + 7u, 4);
                if (floorOrCeiling && n.y > 0.0f)
                    albedo = glm::vec3(0.42f, 0.41f, 0.4f) * grout * grime;
                else if (floorOrCeiling)
                    albedo = glm::vec3(0.25f, 0.25f, 0.27f) * grime;
                else {
                    albedo = glm::vec3(0.38f, 0.4f, 0.38f) * grout * grime;
                    if (n.x > 0.0f && std::abs(across + 0.55f) < 0.05f)
                        albedo = glm::vec3(0.5f, 0.3f, 0.2f) * (0.6f + 0.4f * grime); // rusty pipe
                }
                light = 0.55f * depth * depth;
            }

            glm::vec3 lightColour(0.6f, 0.65f, 0.75f);
            if (ending == Ending::Start) {
                lightColour = glm::vec3(1.0f, 0.7f, 0.42f);
                // The player's flashlight on the floor ahead.
                const glm::vec2 pool = (p - glm::vec2(width * 0.5f, height * 0.86f)) / (glm::vec2(520.0f, 150.0f) * scale);
                light += 0.45f * std::exp(-glm::dot(pool, pool) * 1.5f) * (n.y > std::abs(n.x) ? 1.0f : 0.4f);
            } else if (ending == Ending::GameOver) {
                lightColour = glm::vec3(0.8f, 0.12f, 0.1f);
                light *= 0.6f;
            } else {
                lightColour = glm::vec3(0.7f, 0.85f, 1.0f);
                light *= 1.2f;
            }
            c.at(x, y) = glm::vec4(albedo * lightColour * light, 1.0f);
        }

    // Haze around the far end, film grain and a heavy vignette.
    const glm::vec3 hazeColour = ending == Ending::Start      ? glm::vec3(1.0f, 0.65f, 0.35f)
                                 : ending == Ending::GameOver ? glm::vec3(0.7f, 0.05f, 0.05f)
                                                              : glm::vec3(0.65f, 0.85f, 1.0f);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const glm::vec2 p(x + 0.5f, y + 0.5f);
            const glm::vec2 fromDoor = (p - (vanish + glm::vec2(0.0f, 40.0f * scale))) / (farHalf * 2.2f);
            const float drift = fractalNoise(p.x / (180.0f * scale), p.y / (120.0f * scale), seed + 99u, 4);
            const float haze = std::exp(-glm::dot(fromDoor, fromDoor)) * (0.25f + 0.35f * drift);
            const glm::vec2 v = (p - glm::vec2(width, height) * 0.5f) / glm::vec2(width, height);
            const float vignette = std::clamp(1.0f - 1.6f * glm::dot(v, v) * 2.0f, 0.0f, 1.0f);
            glm::vec3 rgb = glm::vec3(c.at(x, y)) + hazeColour * haze * 0.35f;
            rgb = rgb * (0.25f + 0.75f * vignette) + glm::vec3((hashNoise(x, y, seed) - 0.5f) * 0.025f);
            c.at(x, y) = glm::vec4(glm::clamp(rgb, 0.0f, 1.0f), 1.0f);
        }
    return c;
}

// The pale thing standing in the hall where the light died.
void paintGhost(Canvas& c)
{
    const float scale = c.width / 1920.0f;
    const glm::vec2 at(c.width * 0.5f, c.height * 0.56f);
    std::vector<float> shape(c.pixels.size(), 0.0f);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const glm::vec2 p = (glm::vec2(x + 0.5f, y + 0.5f) - at) / scale;
            const float head = circleDistance(p, {0.0f, -70.0f}, 34.0f);
            const float body = roundedBoxDistance(p, {0.0f, 40.0f}, {48.0f + 0.25f * std::max(0.0f, p.y), 95.0f}, 40.0f);
            const float frayed = body + 14.0f * fractalNoise(p.x / 18.0f, p.y / 30.0f, 77u, 3);
            shape[static_cast<std::size_t>(y) * c.width + x] = std::min(head, frayed) < 0.0f ? 1.0f : 0.0f;
        }
    blurChannel(shape, c.width, c.height, static_cast<int>(10 * scale) + 1);
    for (std::size_t i = 0; i < shape.size(); ++i)
        blendOver(c.pixels[i], rgba(0.82f, 0.86f, 0.9f), 0.42f * shape[i]);
    for (float side : {-1.0f, 1.0f})
        paint(c, [&](glm::vec2 p) {
            // Hollow, drooping eyes.
            return roundedBoxDistance(p, at + glm::vec2(side * 13.0f, -70.0f) * scale, glm::vec2(6.0f, 14.0f) * scale,
                                      5.0f * scale, side * 0.25f);
        }, rgba(0.0f, 0.0f, 0.0f, 0.95f));
}

Canvas screen(const Font& font, Ending ending, const char* line, const std::vector<const char*>& notes)
{
    // The size of the default window. A screen is stretched over the whole window
    // whatever its size, and every pixel of it is decoded, converted and mipmapped at
    // start-up; without a GPU that costs about 0.1 s per full-HD screen.
    const int width = 1280, height = 720;
    const float s = width / 1920.0f; // the layout below is measured on a 1920-wide screen
    auto glow = [s](int radius) { return std::max(1, static_cast<int>(std::lround(radius * s))); };
    Canvas c = hallway(width, height, ending);
    if (ending == Ending::GameOver)
        paintGhost(c);
    const glm::vec4 titleColour = ending == Ending::GameOver ? rgba(0.85f, 0.16f, 0.12f) : rgba(0.9f, 0.87f, 0.8f);
    const glm::vec4 glowColour = ending == Ending::GameOver  ? rgba(0.6f, 0.0f, 0.0f, 0.7f)
                                 : ending == Ending::Start ? rgba(1.0f, 0.6f, 0.25f, 0.35f)
                                                           : rgba(0.6f, 0.8f, 1.0f, 0.4f);
    drawText(c, renderText(font, "DUSKHALL", 160.0f * s, 0.22f), width * 0.5f, 290.0f * s, titleColour, glow(14),
             glowColour);
    drawText(c, renderText(font, line, 46.0f * s, 0.02f), width * 0.5f, 965.0f * s, rgba(0.78f, 0.78f, 0.76f), glow(6),
             rgba(0.0f, 0.0f, 0.0f, 0.8f));
    // What the keys do (the start) or how to leave (the endings), below the doorway.
    float baseline = 790.0f * s;
    for (const char* note : notes) {
        drawText(c, renderText(font, note, 38.0f * s, 0.02f), width * 0.5f, baseline, rgba(0.72f, 0.72f, 0.7f),
                 glow(5), rgba(0.0f, 0.0f, 0.0f, 0.85f));
        baseline += 55.0f * s;
    }
    return c;
}

} // namespace

void generateDesktopIcons(const std::filesystem::path& root)
{
    for (const int size : desktopIconSizes) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        writePng(root / "hicolor" / folder / "apps" / "duskhall.png", windowIcon(size));
    }
}

void generatePictures(const std::filesystem::path& root)
{
    writePng(root / "gui" / "battery.png", batteryIcon());
    writePng(root / "gui" / "key.png", keyIcon());
    writePng(root / "gui" / "resistance.png", resistanceIcon());
    writePng(root / "gui" / "button.png", buttonIcon());
    writePng(root / "particles" / "spark.png", sparkPicture());
    writePng(root / "particles" / "hand.png", handPicture());
    writePng(root / "icon.png", windowIcon());

    const Font font = loadFont(kFontPath);
    if (!font.valid) {
        std::fprintf(stderr, "cannot read the font %s (Debian package fonts-roboto-unhinted)\n", kFontPath);
        std::exit(1);
    }
    writeJpg(root / "gui" / "start_screen.jpg",
             screen(font, Ending::Start, "Find the way out before the light dies.",
                    {"Mouse: look around      W A S D: walk      Shift: run",
                     "Left click: take or use what you aim at      Space: put in a fresh battery",
                     "B: glow on or off      Esc: quit"}),
             90);
    writeJpg(root / "gui" / "game_over_screen.jpg",
             screen(font, Ending::GameOver, "The light died, and something found you in the dark.",
                    {"Press Esc to quit."}),
             90);
    writeJpg(root / "gui" / "end_screen.jpg",
             screen(font, Ending::Escaped, "The doors close. The lift carries you up, out of the dark.",
                    {"Press Esc to quit."}),
             90);
}
