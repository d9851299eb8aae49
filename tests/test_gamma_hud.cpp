// The player's gamma in the composite, on a real GL context: 1 gives the frame the game
// always drew, 1.8 lifts the darks and keeps white white; and the HUD's scale rule,
// min(width / 1920, height / 1080), which keeps today's HUD on 16:9 and narrower windows
// and stops it growing on wide ones.

#include "app/Globals.h"
#include "player/Gui.h"
#include "render/FrameComposer.h"
#include "render/Shader.h"
#include "support/GlContext.h"

#include <AL/alut.h>
#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int width = 640;
constexpr int height = 360;

// Scene colours, one per column band of the scene target, as the lit pass leaves them.
constexpr float sceneValues[] = {0.0f, 0.004f, 0.02f, 0.08f, 0.3f, 1.0f, 50.0f};
constexpr int bands = static_cast<int>(sizeof sceneValues / sizeof sceneValues[0]);

// The composite's curve without a gamma, as the game always drew: exposure, the filmic
// curve, the display's square root, to 8 bits.
int todaysByte(float v)
{
    const double x = 0.9 * v;
    const double mapped = std::clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
    return static_cast<int>(std::lround(std::sqrt(mapped) * 255.0));
}

class GammaTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        if (HasFatalFailure())
            return;
        settings.width = width;
        settings.height = height;
        settings.renderScale = 1.0f;
        settings.glowScale = 1.0f;
        createBloomBuffers();
        bloomShader = std::make_shared<Shader>("assets/shaders/quad.vert", "assets/shaders/bloom.frag");
        bloomEnabled = false;
        // The scene target: vertical bands of the values above.
        std::vector<float> texels(static_cast<size_t>(width * height * 3));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    texels[static_cast<size_t>((y * width + x) * 3 + c)] = sceneValues[x * bands / width];
        glBindTexture(GL_TEXTURE_2D, frameTargets().sceneColorBuffers[0]);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGB, GL_FLOAT, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    void TearDown() override
    {
        settings.gamma = 1.0f;
        bloomEnabled = true;
        releaseBloomBuffers();
        bloomShader.reset();
    }

    // The composite's red byte in the middle of each band.
    static std::vector<int> compositeBands(float gamma)
    {
        settings.gamma = gamma;
        renderComposite();
        std::vector<int> result;
        for (int band = 0; band < bands; ++band) {
            unsigned char pixel[4] = {};
            glReadPixels((2 * band + 1) * width / (2 * bands), height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            result.push_back(pixel[0]);
        }
        return result;
    }
};

} // namespace

TEST_F(GammaTest, OneIsTodaysFrameAndAHigherGammaLiftsTheDarksOnly)
{
    const std::vector<int> today = compositeBands(1.0f);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (int band = 0; band < bands; ++band)
        EXPECT_NEAR(today[band], todaysByte(sceneValues[band]), 1) << "scene value " << sceneValues[band];
    EXPECT_EQ(today.front(), 0);
    EXPECT_EQ(today.back(), 255);

    const std::vector<int> lifted = compositeBands(1.8f);
    EXPECT_EQ(lifted.front(), 0) << "black stays black";
    EXPECT_EQ(lifted.back(), 255) << "white stays white";
    // A dark grey of 0.2 shows as 0.2^(1/1.8) = 0.41.
    for (int band = 1; band + 1 < bands; ++band) {
        SCOPED_TRACE(sceneValues[band]);
        const double expected = 255.0 * std::pow(today[band] / 255.0, 1.0 / 1.8);
        EXPECT_GT(lifted[band], today[band]);
        EXPECT_NEAR(lifted[band], expected, 2.0);
    }
    const std::vector<int> darker = compositeBands(0.5f);
    for (int band = 1; band + 1 < bands; ++band)
        EXPECT_LT(darker[band], today[band]) << sceneValues[band];
    EXPECT_EQ(darker.back(), 255);
}

// The calibration's squares show their grey as the composite shows that output value
// under the player's gamma, so the pattern and the game brighten together.
TEST_F(GammaTest, TheCalibrationPatternFollowsTheCompositesCurve)
{
    Shader pattern("assets/shaders/quad.vert", "assets/shaders/calibration.frag");
    glUseProgram(pattern.programId);
    pattern.setUniform("projectionMatrix",
                       glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1.0f, 1.0f));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    for (float gamma : {1.0f, 1.8f, 0.5f}) {
        for (float level : {0.05f, 0.2f, 0.5f}) {
            SCOPED_TRACE("gamma " + std::to_string(gamma) + ", grey " + std::to_string(level));
            pattern.setUniform(level, "level");
            pattern.setUniform(gamma, "gamma");
            renderScreenQuad();
            unsigned char pixel[4] = {};
            glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            EXPECT_NEAR(pixel[0], 255.0 * std::pow(level, 1.0 / gamma), 1.0);
        }
    }
    glUseProgram(0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Below a render scale of 1 the composite is drawn small and stretched over the window
// with a linear filter: a hard edge between texels blends over the window pixels between
// them instead of standing as blocks.
// The window's middle row after the composite of a half-size scene whose texel
// columns are given by column(x): 0 is black, anything else that bright (HDR).
std::vector<int> upscaledRow(int width, int height, bool sharp, float (*column)(int x))
{
    settings.renderScale = 0.5f;
    settings.sharpUpscale = sharp;
    releaseBloomBuffers();
    createBloomBuffers();
    const int sceneWidth = frameTargets().sceneWidth;
    const int sceneHeight = frameTargets().sceneHeight;
    EXPECT_EQ(sceneWidth, width / 2);
    std::vector<float> texels(static_cast<size_t>(sceneWidth * sceneHeight * 3));
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = column(static_cast<int>((i / 3) % static_cast<size_t>(sceneWidth)));
    glBindTexture(GL_TEXTURE_2D, frameTargets().sceneColorBuffers[0]);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, sceneWidth, sceneHeight, GL_RGB, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    renderComposite();
    std::vector<unsigned char> row(static_cast<size_t>(width * 4));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadPixels(0, height / 2, width, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
    std::vector<int> red;
    for (int x = 0; x < width; ++x)
        red.push_back(row[static_cast<size_t>(x * 4)]);
    settings.renderScale = 1.0f;
    settings.sharpUpscale = true;
    return red;
}

TEST_F(GammaTest, ASmallerPictureIsStretchedSmoothly)
{
    // Columns of black and of white, one texel each.
    const std::vector<int> red = upscaledRow(width, height, false, [](int x) { return x % 2 == 0 ? 0.0f : 50.0f; });
    int between = 0;
    int darkest = 255;
    int brightest = 0;
    // The first and last pixels lie past the outer texels' centres: those show alone.
    for (int x = 1; x + 1 < width; ++x) {
        between += red[static_cast<size_t>(x)] > 20 && red[static_cast<size_t>(x)] < 235 ? 1 : 0;
        darkest = std::min(darkest, red[static_cast<size_t>(x)]);
        brightest = std::max(brightest, red[static_cast<size_t>(x)]);
    }
    EXPECT_GT(between, width / 2) << "window pixels between the texels are blends of both";
    EXPECT_LT(brightest - darkest, 200) << "no pixel shows a texel alone";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The sharp upscale keeps a step steep and a one-texel line strong where the bilinear
// filter smears them, and never leaves the range of the texels it reads: no dark or
// bright fringe on either side (the halo of an overshooting sharpener).
TEST_F(GammaTest, TheSharpUpscaleSteepensEdgesWithoutFringes)
{
    // A dim grey floor, a step up to white at a third of the width, and a one-texel
    // black line at two thirds.
    static int stepAt = 0;
    static int lineAt = 0;
    stepAt = width / 6;
    lineAt = width / 3;
    auto column = [](int x) { return x == lineAt ? 0.0f : x < stepAt ? 0.05f : 50.0f; };
    const std::vector<int> smooth = upscaledRow(width, height, false, column);
    const std::vector<int> sharp = upscaledRow(width, height, true, column);
    const int grey = smooth[2];
    const int white = smooth[static_cast<size_t>(width / 2)];
    ASSERT_LT(grey + 100, white);
    for (int x = 0; x < width; ++x) {
        SCOPED_TRACE(x);
        // Short of the line nothing is darker than the grey, anywhere nothing brighter
        // than the white.
        if (x < 2 * lineAt - 3) {
            EXPECT_GE(sharp[static_cast<size_t>(x)], grey - 1);
        }
        EXPECT_LE(sharp[static_cast<size_t>(x)], white + 1);
    }
    // Far from both the two filters agree.
    EXPECT_NEAR(sharp[2], grey, 1);
    EXPECT_NEAR(sharp[static_cast<size_t>(width / 2)], white, 1);
    // Across the step and the line: each pixel's distance to the nearer of the two
    // levels it lies between, summed, is the blur the eye sees.
    auto blur = [&](const std::vector<int>& row, int from, int to, int low, int high) {
        int sum = 0;
        for (int x = from; x < to; ++x)
            sum += std::min(row[static_cast<size_t>(x)] - low, high - row[static_cast<size_t>(x)]);
        return sum;
    };
    const int step = 2 * stepAt;
    EXPECT_LT(blur(sharp, step - 4, step + 4, grey, white), blur(smooth, step - 4, step + 4, grey, white) * 3 / 4);
    const int line = 2 * lineAt + 1;
    const int lineSmooth = *std::min_element(smooth.begin() + line - 3, smooth.begin() + line + 4);
    const int lineSharp = *std::min_element(sharp.begin() + line - 3, sharp.begin() + line + 4);
    EXPECT_LT(lineSharp, lineSmooth) << "the line keeps more of its darkness";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(HudScale, TheSmallerOfWidthOver1920AndHeightOver1080)
{
    struct Case {
        int W, H;
        float reference; // the width the HUD is laid out for
    };
    const Case cases[] = {
        {1280, 720, 1280.0f},  {1920, 1080, 1920.0f}, {3840, 2160, 3840.0f}, {1366, 768, 768.0f * 16.0f / 9.0f}, // a shade wider than 16:9
        {1280, 800, 1280.0f},  {1024, 768, 1024.0f},  {1080, 1920, 1080.0f}, {2560, 1080, 1920.0f},
        {3840, 1080, 1920.0f}, {3440, 1440, 2560.0f}, {1, 1, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(hudReferenceWidth(c.W, c.H), c.reference) << c.W << "x" << c.H;
    }
    // 16:9 and narrower: exactly the width, so exactly today's HUD.
    for (const Case& c : cases) {
        if (9 * c.W <= 16 * c.H) {
            EXPECT_EQ(hudReferenceWidth(c.W, c.H), static_cast<float>(c.W)) << c.W << "x" << c.H;
        }
    }
}

TEST(HudScale, IconsAndTextsKeepTodaysSizesAt16By9AndStopGrowingOnWideWindows)
{
    ASSERT_NE(ensureGlContext(), nullptr);
    ASSERT_TRUE(alutInit(nullptr, nullptr));
    struct Case {
        int W, H;
        float icon;      // side of the battery icon, pixels
        float countText; // scale of the battery count's 100-pixel glyphs
        float countX;    // where the count's pen starts
    };
    const Case cases[] = {
        // Today's layout: 5 % of the width, 0.3 x width / 1920, 4.5 % of the width.
        {1280, 720, 64.0f, 0.3f * 1280.0f / 1920.0f, 0.045f * 1280.0f},
        {1920, 1080, 96.0f, 0.3f, 0.045f * 1920.0f},
        {1280, 800, 64.0f, 0.3f * 1280.0f / 1920.0f, 0.045f * 1280.0f},
        // Wide windows: the sizes of a 1920 x 1080 window.
        {2560, 1080, 96.0f, 0.3f, 0.045f * 1920.0f},
        {3840, 1080, 96.0f, 0.3f, 0.045f * 1920.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
        Gui hud(c.W, c.H);
        std::vector<float> corners(8);
        glBindBuffer(GL_ARRAY_BUFFER, hud.batteryIcon.positionBuffer);
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, 8 * sizeof(float), corners.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        EXPECT_EQ(corners[4] - corners[0], c.icon) << "width";
        EXPECT_EQ(corners[1] - corners[3], c.icon) << "height";
        EXPECT_EQ(hud.batteryCountText.scale, c.countText);
        EXPECT_EQ(hud.batteryCountText.x, c.countX);
        EXPECT_EQ(hud.batteryCountText.y, 0.955f * c.H) << "heights stay shares of the window's height";
        EXPECT_FLOAT_EQ(hud.messageText.scale, c.countText * 5.0f / 3.0f);
    }
    alutExit();
}
