// The scene drawn below the window's size and scaled up, judged as a picture against the
// full one: the structural similarity (SSIM) of a region full of detail and the energy
// of its edges, for each upscale at each scale. The view is the start view of the
// shipped level at 1280x720, the world held still, so every picture shows the same
// moment.
//
// With UPSCALE_PICTURES=folder the test also writes the region of each picture there,
// enlarged, for the eye.

#include "test_game_fixture.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

struct Region {
    int x, y, width, height; // in window pixels, y down from the top
};

// The door at the corridor's end, its frame, the pipes along the ceiling and the wall
// between them in the start view: thin lines, hard edges and soft gradients together.
constexpr Region detailRegion{300, 100, 700, 500};

struct Gray {
    int width = 0;
    int height = 0;
    std::vector<double> values; // row by row from the top
    double at(int x, int y) const { return values[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

// The window as the player sees it, rows from the top, RGB.
std::vector<unsigned char> readWindow(int width, int height)
{
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(static_cast<size_t>(y) * width + x) * 3 + c] =
                    rgba[(static_cast<size_t>(height - 1 - y) * width + x) * 4 + c];
    return rgb;
}

// The region's luma (Rec. 601 weights, 0 to 255).
Gray regionLuma(const std::vector<unsigned char>& rgb, int windowWidth, Region r)
{
    Gray gray{r.width, r.height, {}};
    gray.values.reserve(static_cast<size_t>(r.width) * static_cast<size_t>(r.height));
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
            const unsigned char* p = &rgb[(static_cast<size_t>(y) * windowWidth + x) * 3];
            gray.values.push_back(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
        }
    return gray;
}

// The mean SSIM over every 11x11 Gaussian window (sigma 1.5) that fits in the picture,
// with the usual constants for 8-bit values (Wang et al. 2004).
double ssim(const Gray& a, const Gray& b)
{
    constexpr int radius = 5;
    constexpr double c1 = (0.01 * 255.0) * (0.01 * 255.0);
    constexpr double c2 = (0.03 * 255.0) * (0.03 * 255.0);
    double weights[2 * radius + 1];
    double sum = 0.0;
    for (int i = -radius; i <= radius; ++i)
        sum += weights[i + radius] = std::exp(-(i * i) / (2.0 * 1.5 * 1.5));
    for (double& w : weights)
        w /= sum;
    double total = 0.0;
    int count = 0;
    for (int y = radius; y + radius < a.height; ++y)
        for (int x = radius; x + radius < a.width; ++x) {
            double ma = 0.0, mb = 0.0, aa = 0.0, bb = 0.0, ab = 0.0;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    const double w = weights[dy + radius] * weights[dx + radius];
                    const double va = a.at(x + dx, y + dy);
                    const double vb = b.at(x + dx, y + dy);
                    ma += w * va;
                    mb += w * vb;
                    aa += w * va * va;
                    bb += w * vb * vb;
                    ab += w * va * vb;
                }
            const double varA = aa - ma * ma;
            const double varB = bb - mb * mb;
            const double cov = ab - ma * mb;
            total += ((2.0 * ma * mb + c1) * (2.0 * cov + c2)) / ((ma * ma + mb * mb + c1) * (varA + varB + c2));
            ++count;
        }
    return total / count;
}

// The edges' energy: the sum of the Sobel gradient's length over the picture's inside.
double edgeEnergy(const Gray& g)
{
    double energy = 0.0;
    for (int y = 1; y + 1 < g.height; ++y)
        for (int x = 1; x + 1 < g.width; ++x) {
            const double gx = (g.at(x + 1, y - 1) + 2.0 * g.at(x + 1, y) + g.at(x + 1, y + 1)) -
                              (g.at(x - 1, y - 1) + 2.0 * g.at(x - 1, y) + g.at(x - 1, y + 1));
            const double gy = (g.at(x - 1, y + 1) + 2.0 * g.at(x, y + 1) + g.at(x + 1, y + 1)) -
                              (g.at(x - 1, y - 1) + 2.0 * g.at(x, y - 1) + g.at(x + 1, y - 1));
            energy += std::sqrt(gx * gx + gy * gy);
        }
    return energy;
}

// The region of a picture, enlarged with nearest neighbours, as a PNG.
void writeRegion(const std::string& path, const std::vector<unsigned char>& rgb, int windowWidth, Region r,
                 int zoom = 2)
{
    std::vector<unsigned char> out(static_cast<size_t>(r.width * zoom) * static_cast<size_t>(r.height * zoom) * 3);
    for (int y = 0; y < r.height * zoom; ++y)
        for (int x = 0; x < r.width * zoom; ++x)
            for (int c = 0; c < 3; ++c)
                out[(static_cast<size_t>(y) * r.width * zoom + x) * 3 + c] =
                    rgb[(static_cast<size_t>(r.y + y / zoom) * windowWidth + r.x + x / zoom) * 3 + c];
    stbi_write_png(path.c_str(), r.width * zoom, r.height * zoom, 3, out.data(), r.width * zoom * 3);
}

class UpscaleTest : public GameTest {
protected:
    static constexpr int pictureWidth = 1280;
    static constexpr int pictureHeight = 720;

    void SetUp() override
    {
        startGame(pictureWidth, pictureHeight);
        game->firstPass();
        holdTheView();
        // The HUD is the same in every picture and lies outside the region anyway.
        deltaTime = 0.0f;
    }

    // The frame at this scale and upscale, as the window shows it.
    std::vector<unsigned char> picture(float scale, bool sharp)
    {
        settings.renderScale = scale;
        settings.sharpUpscale = sharp;
        refreshFrameTargets();
        renderFrame();
        glFinish();
        return readWindow(pictureWidth, pictureHeight);
    }
};

TEST_F(UpscaleTest, TheSharpUpscaleKeepsTheDetailsStructureAndEdgesWithoutHalos)
{
    const char* folder = std::getenv("UPSCALE_PICTURES");

    const std::vector<unsigned char> full = picture(1.0f, true);
    const Gray reference = regionLuma(full, pictureWidth, detailRegion);
    const double referenceEnergy = edgeEnergy(reference);
    ASSERT_GT(referenceEnergy, 0.0) << "the region shows no detail: the view is not the start view";
    if (folder != nullptr) {
        writeRegion(std::string(folder) + "/upscale-window.png", full, pictureWidth,
                    {0, 0, pictureWidth, pictureHeight}, 1);
        writeRegion(std::string(folder) + "/upscale-1.png", full, pictureWidth, detailRegion);
    }

    struct Figures {
        double ssim;
        double energy;
    };
    auto judge = [&](float scale, bool sharp) {
        const std::vector<unsigned char> shot = picture(scale, sharp);
        const Gray gray = regionLuma(shot, pictureWidth, detailRegion);
        const Figures f{ssim(reference, gray), edgeEnergy(gray) / referenceEnergy};
        std::printf("scale %.3f, %s: detail SSIM %.4f, edge energy %.3f of the full picture's\n", scale,
                    sharp ? "sharp " : "smooth", f.ssim, f.energy);
        if (folder != nullptr) {
            char name[64];
            std::snprintf(name, sizeof name, "/upscale-%.3f-%s.png", scale, sharp ? "sharp" : "smooth");
            writeRegion(folder + std::string(name), shot, pictureWidth, detailRegion);
        }
        return f;
    };

    const Figures smoothHalf = judge(0.5f, false);
    const Figures sharpHalf = judge(0.5f, true);
    const Figures smoothLowest = judge(0.375f, false);
    const Figures sharpLowest = judge(0.375f, true);

    // The sharp upscale keeps at least the plain filter's structure at both scales, and
    // gives back a good part of the edges' energy the plain filter loses (which keeps
    // some 0.74 of it) without overshooting past the full picture's.
    EXPECT_GE(sharpHalf.ssim, smoothHalf.ssim);
    EXPECT_GE(sharpLowest.ssim, smoothLowest.ssim);
    EXPECT_GE(sharpHalf.ssim, 0.942);
    EXPECT_GE(sharpHalf.energy, 0.85) << "still soft";
    EXPECT_GE(sharpLowest.energy, smoothLowest.energy + 0.06) << "still soft";
    EXPECT_LE(sharpHalf.energy, 1.15) << "halos: the sharpening overshoots";
    EXPECT_LE(sharpLowest.energy, 1.15) << "halos: the sharpening overshoots";

    // Back at the full scale the picture is the one drawn first, bit for bit, whichever
    // upscale is chosen: nothing is scaled.
    EXPECT_EQ(picture(1.0f, false), full);
    EXPECT_EQ(picture(1.0f, true), full);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
