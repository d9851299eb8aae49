// The frame loop's own costs: no program is made once the level has loaded, the scene's
// scale follows the frame time when the settings say auto, and the frame budget times
// every step of a pass. Driven by injected frame times, never by the clock.

#include "app/FrameBudget.h"
#include "render/Shader.h"
#include "test_game_fixture.h"
#include "world/Door3D.h"
#include "world/NoCollision3D.h"

#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

class FrameLoopTest : public GameTest {
protected:
    // The shipped level with one more piece of scenery: a self-lit, see-through pane, a
    // kind of surface the shipped models do not have.
    static std::string levelWithAPane()
    {
        const std::string dir = ::testing::TempDir();
        std::ofstream(dir + "duskhall_pane.mtl") << "newmtl pane\nKa 2 2 2\nKd 0.5 0.5 0.5\nd 0.5\n";
        std::ofstream(dir + "duskhall_pane.obj") << "mtllib duskhall_pane.mtl\nusemtl pane\n"
                                                    "v -0.5 0 0\nv 0.5 0 0\nv 0.5 1 0\nv -0.5 1 0\nf 1 2 3\nf 1 3 4\n";
        std::stringstream level;
        level << std::ifstream("assets/positions.ini").rdbuf();
        level << "\n[Pane]\ntype = 9\npath = " << dir << "duskhall_pane.obj\n0 = 0 1 -2 1 0 0 0\n";
        const std::string path = dir + "duskhall_pane_positions.ini";
        std::ofstream(path) << level.str();
        return path;
    }

    // The width of the scene targets after each pass that changed it, the first included.
    std::vector<int> widthsWhilePlaying(float seconds, float dt)
    {
        std::vector<int> widths;
        const float end = game->gameTime + seconds;
        while (game->gameTime < end) {
            game->pass(dt);
            if (widths.empty() || widths.back() != frameTargets().sceneWidth)
                widths.push_back(frameTargets().sceneWidth);
        }
        return widths;
    }
};

} // namespace

TEST_F(FrameLoopTest, NoProgramIsBuiltOnceLoadingHasEnded)
{
    settings.showFps = true;
    game->firstPass(levelWithAPane());
    const long afterLoading = shaderProgramsBuilt();

    // Everything that can ever be drawn, drawn: the hidden copies shown, the keys in the
    // doors too, the view turned all around, the glow off and on.
    for (Object3D* object : objects) {
        object->visible = true;
        if (auto* door = dynamic_cast<Door3D*>(object); door != nullptr && door->keyModel != nullptr)
            door->keyModel->visible = true;
    }
    for (float yaw : {-90.0f, 0.0f, 90.0f, 180.0f}) {
        camera->yaw = yaw;
        camera->pitch = -10.0f;
        camera->updateVectors();
        game->play(0.2f, 1.0f / 60.0f);
    }
    game->tapKey(GLFW_KEY_B);
    game->play(0.1f, 1.0f / 60.0f);
    EXPECT_EQ(shaderProgramsBuilt(), afterLoading);
    EXPECT_FALSE(game->glErrorReported);
}

TEST_F(FrameLoopTest, WithAutoTheSceneFollowsTheFrameTimeInSteps)
{
    settings.renderScale = autoRenderScale;
    game->sceneScale = AdaptiveScale(30.0f, 0.5f);
    loadEmptyLevel();
    ASSERT_EQ(width, 320);

    // A hundred frames a second hold the target: the full picture, exactly.
    EXPECT_EQ(widthsWhilePlaying(5.0f, 0.01f), std::vector<int>{320});
    EXPECT_EQ(frameTargets().sceneHeight, 180);
    // Twelve and a half, far too slow: down to 0.625 at once, then to the floor of a half.
    EXPECT_EQ(widthsWhilePlaying(5.0f, 0.08f), (std::vector<int>{320, 200, 160}));
    // Thirty-one at the floor: slow for a step up, it stays.
    EXPECT_EQ(widthsWhilePlaying(5.0f, 0.032f), std::vector<int>{160});
    EXPECT_EQ(frameTargets().sceneHeight, 90);
    // Fast again: back up step by step to the full picture.
    EXPECT_EQ(widthsWhilePlaying(10.0f, 0.01f), (std::vector<int>{160, 200, 240, 280, 320}));
    EXPECT_EQ(sceneScaleInUse(), 1.0f);
    EXPECT_FALSE(game->glErrorReported);
}

// The frames timed at the end of loading, drawn at the floor (0.375), choose the first
// shown frame's scale, grown by pixels to each step: a machine that needs a fifth of a
// second there starts at the floor; 10 ms there, 0.625 (0.01 x (0.625 / 0.375)^2 =
// 0.028 s fits a thirtieth, 0.75 would not); 2 ms there, the full picture (0.014 s),
// where it stays.
TEST_F(FrameLoopTest, TheFirstFrameShownStartsAtTheScaleTheLoadingFrameAffords)
{
    struct Case {
        double fullFrameSeconds;
        int firstWidth;
    };
    for (const Case& c : {Case{0.2, 120}, Case{0.01, 200}, Case{0.002, 320}}) {
        SCOPED_TRACE(c.fullFrameSeconds);
        endGame();
        startGame(width, height, [](Settings& s) {
            s.renderScale = autoRenderScale;
            s.targetFps = 30.0f;
            s.renderScaleFloor = 0.375f;
        });
        // Asked at the frame's start and end.
        long reads = 0;
        game->loadingClock = [&] { return (reads++ % 2) * c.fullFrameSeconds; };
        int firstShown = 0;
        game->frameDrawn = [&] {
            if (firstShown == 0)
                firstShown = frameTargets().sceneWidth;
        };
        loadEmptyLevel();
        // The unseen frame is timed; only when it is too slow is one more frame drawn.
        EXPECT_EQ(reads, c.firstWidth == width ? 2 : 4);
        EXPECT_EQ(firstShown, c.firstWidth);
        if (c.firstWidth == width) {
            EXPECT_EQ(widthsWhilePlaying(3.0f, 1.0f / 60.0f), std::vector<int>{width});
        }
    }
    // A fixed render_scale times nothing and takes no frame more.
    endGame();
    startGame(width, height, [](Settings& s) { s.renderScale = 0.5f; });
    long reads = 0;
    game->loadingClock = [&] { return static_cast<double>(++reads); };
    loadEmptyLevel();
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(frameTargets().sceneWidth, width / 2);
}

// The player's render_scale_floor is the lowest the scene goes, however slow the frames.
TEST_F(FrameLoopTest, WithAutoTheSceneGoesNoLowerThanThePlayersFloor)
{
    endGame();
    startGame(width, height, [](Settings& s) {
        s.renderScale = autoRenderScale;
        s.targetFps = 30.0f;
        s.renderScaleFloor = 0.75f;
    });
    loadEmptyLevel();
    ASSERT_EQ(width, 320);
    EXPECT_EQ(game->sceneScale.scales().back(), 0.75f);
    const std::vector<int> widths = widthsWhilePlaying(8.0f, 0.2f);
    EXPECT_EQ(widths.back(), 240) << "three quarters of 320";
    EXPECT_EQ(*std::min_element(widths.begin(), widths.end()), 240);
    EXPECT_FALSE(game->glErrorReported);
}

// The frame counter is sized as the HUD is: on a window wider than 16:9 it is as tall
// as on a 16:9 window of the same height.
TEST_F(FrameLoopTest, TheFrameCounterKeepsTheHudsSizeOnWideWindows)
{
    auto counterHeight = [&](int w, int h) {
        endGame();
        startGame(w, h);
        loadEmptyLevel();
        for (Object3D* object : objects)
            object->visible = false;
        gui->showMessage("");
        // The lower left corner with the counter shown and, drawn again from the same
        // moment (a pass moves the world and the display may turn the view), hidden; its
        // rows are the rows that differ. Read before the swap: what the back buffer holds
        // after one is undefined.
        auto readCorner = [&] {
            std::vector<unsigned char> pixels(static_cast<size_t>(w / 3) * static_cast<size_t>(h / 4) * 4);
            glReadBuffer(GL_BACK);
            glReadPixels(0, 0, w / 3, h / 4, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            return pixels;
        };
        settings.showFps = true;
        for (int frame = 0; frame < 5; ++frame)
            game->pass(0.1f);
        std::vector<unsigned char> shown;
        std::vector<unsigned char> hidden;
        game->frameDrawn = [&] {
            shown = readCorner();
            settings.showFps = false;
            const float frameTime = deltaTime;
            deltaTime = 0.0f;
            renderFrame();
            deltaTime = frameTime;
            hidden = readCorner();
        };
        game->pass(0.1f);
        game->frameDrawn = nullptr;
        settings.showFps = false;
        int lowest = h;
        int highest = -1;
        for (size_t i = 0; i < shown.size(); i += 4) {
            if (std::abs(int(shown[i]) - int(hidden[i])) + std::abs(int(shown[i + 1]) - int(hidden[i + 1])) > 60) {
                const int y = static_cast<int>(i / 4) / (w / 3);
                lowest = std::min(lowest, y);
                highest = std::max(highest, y);
            }
        }
        return highest - lowest + 1;
    };
    const int wide = counterHeight(1280, 360);
    const int normal = counterHeight(640, 360);
    EXPECT_GT(normal, 4) << "the counter shows";
    EXPECT_NEAR(wide, normal, 1);
}

TEST_F(FrameLoopTest, AFixedScaleIgnoresTheFrameTime)
{
    for (float fixed : {1.0f, 0.75f}) {
        SCOPED_TRACE(fixed);
        endGame();
        startGame();
        settings.renderScale = fixed;
        loadEmptyLevel();
        const int side = fixed == 1.0f ? 320 : 240;
        EXPECT_EQ(widthsWhilePlaying(6.0f, 0.1f), std::vector<int>{side});
        EXPECT_EQ(widthsWhilePlaying(6.0f, 0.005f), std::vector<int>{side});
    }
}

TEST_F(FrameLoopTest, ABudgetTimesEveryStepOfEveryPass)
{
    loadEmptyLevel();
    FrameBudget budget;
    game->budget = &budget;
    for (int i = 0; i < 5; ++i)
        game->pass(0.02f);
    game->budget = nullptr;
    game->pass(0.02f);
    ASSERT_EQ(budget.frames.size(), 5u);
    for (const auto& frame : budget.frames) {
        double total = 0.0;
        for (double seconds : frame) {
            EXPECT_GE(seconds, 0.0);
            total += seconds;
        }
        EXPECT_GT(total, 0.0);
    }
    const std::string table = budgetTable(budget);
    for (const char* step : {"event polling", "game logic", "scene", "blur", "composite", "HUD", "swap and present",
                             "physics steps", "whole pass"})
        EXPECT_NE(table.find(step), std::string::npos) << step;
}

TEST(FrameBudget, PercentilesByNearestRank)
{
    EXPECT_EQ(percentile({}, 50), 0.0);
    EXPECT_EQ(percentile({3.0}, 95), 3.0);
    EXPECT_EQ(percentile({5.0, 1.0, 4.0, 2.0, 3.0}, 50), 3.0);
    EXPECT_EQ(percentile({1.0, 2.0, 3.0, 4.0}, 50), 2.0);
    std::vector<double> hundred;
    for (int i = 100; i >= 1; --i)
        hundred.push_back(i);
    EXPECT_EQ(percentile(hundred, 95), 95.0);
    EXPECT_EQ(percentile(hundred, 100), 100.0);
    EXPECT_EQ(percentile(hundred, 0), 1.0);
}
