// The frame loop's pass, played through the game driver with injected frame times and
// held keys: loading in the first pass, the fixed physics steps, the movement flags, and
// the player's and the HUD's updates.

#include "test_game_fixture.h"

#include "app/Game.h"

#include "render/FrameComposer.h"
#include "render/ParticleSystem.h"
#include "world/Object3D.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <glm/geometric.hpp>

#include <cmath>
#include <set>
#include <vector>

namespace {

constexpr float gravity = 9.81f;

class GameLoopTest : public GameTest {};

// Lit pixels (any channel above a trace) of the finished frame in the back buffer, in
// the window's lower-left-origin rectangle.
int litPixels(int x, int y, int w, int h)
{
    std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        lit += (pixels[i] > 8 || pixels[i + 1] > 8 || pixels[i + 2] > 8) ? 1 : 0;
    return lit;
}

ALint sourceState(ALuint source)
{
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

TEST_F(GameLoopTest, FirstPassLoadsBehindTheStartPictureAndTheGameStartsWithNoElapsedTime)
{
    loadEmptyLevel();
    EXPECT_FALSE(game->firstFrame);
    EXPECT_FALSE(gui->showStartScreen);
    EXPECT_EQ(particleSystems.size(), 2u);
    EXPECT_NE(blurShader, nullptr);
    EXPECT_NE(frameTargets().sceneFramebuffer, 0u);
    // The loading time is not a frame: nothing moved, nothing drained.
    EXPECT_EQ(deltaTime, 0.0f);
    EXPECT_EQ(game->physicsSteps, 0);
    EXPECT_EQ(gui->batteryCharge, Gui::fullBatteryCharge);
    EXPECT_FALSE(game->glErrorReported);
}

TEST_F(GameLoopTest, TheRealClockCountsTheFirstFrameFromTheEndOfLoading)
{
    // The real loop's clock. However long loading takes (here the clock jumps 1000 s as
    // the first pass begins), the first frame is measured from when it ended.
    GlfwFrameInput input(game->window);
    glfwSetTime(1000.0);
    game->runPass(input, emptyLevel());
    EXPECT_LT(deltaTime, 0.5f);
    EXPECT_GT(gui->batteryCharge, Gui::fullBatteryCharge - 0.5f);
    EXPECT_FALSE(gui->gameOver);
    EXPECT_LT(game->physicsSteps, 30);
}

TEST_F(GameLoopTest, PhysicsAdvancesInWholeFixedStepsAndCarriesTheRest)
{
    loadEmptyLevel();
    Actor* body = scene->createDynamicActor(Pose(glm::vec3(20.0f, 50.0f, 20.0f)));
    body->attachShape(*scene->createSphereShape(0.5f, physics_test::looseMaterial, SimulationShape));
    scene->addActor(*body);

    // Three and a half steps of time: three steps, half a step carried.
    game->pass(3.5f * step);
    EXPECT_EQ(game->physicsSteps, 3);
    EXPECT_NEAR(body->getLinearVelocity().y, -3.0f * gravity * step, 1e-3f);

    // The carried half and this half make the fourth.
    game->pass(0.5f * step);
    EXPECT_EQ(game->physicsSteps, 4);
    EXPECT_NEAR(body->getLinearVelocity().y, -4.0f * gravity * step, 1e-3f);

    // A fast frame runs none.
    game->pass(0.25f * step);
    EXPECT_EQ(game->physicsSteps, 4);
}

TEST_F(GameLoopTest, EachMovementKeyWalksItsOwnWay)
{
    loadEmptyLevel();
    addFloor();
    // Clear of the puzzle's fixed objects, which stand around the origin.
    holdTheView();
    camera->controller->setFootPosition({20.0, -0.4, 20.0});
    game->play(0.5f, step); // settle on the floor
    ASSERT_NEAR(foot().y, -0.5f, 0.05f);

    // Looking along -z: left is -x, right is +x.
    struct Case {
        int flags;
        bool run;
        glm::vec3 direction;
        float speed;
    };
    const Case cases[] = {
        {1, false, {0, 0, -1}, 3.0f},            // W
        {1, true, {0, 0, -1}, 6.0f},             // W with Shift
        {2, false, {0, 0, 1}, 2.1f},             // S
        {4, false, {-1, 0, 0}, 2.1f},            // A
        {8, false, {1, 0, 0}, 2.1f},             // D
        {1 | 8, false, glm::normalize(glm::vec3(1, 0, -1)), 2.1f}, // W and D
        {1 | 2, false, {0, 0, 0}, 0.0f},         // W and S cancel
        {0, true, {0, 0, 0}, 0.0f},              // Shift alone
    };
    const int frames = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "flags " << c.flags << " run " << c.run);
        const glm::vec3 before = foot();
        const float phase = camera->bobPhase;
        for (int i = 0; i < frames; ++i)
            game->pass(step, c.flags, c.run);
        glm::vec3 moved = foot() - before;
        moved.y = 0.0f;
        EXPECT_NEAR(glm::distance(moved, c.direction * c.speed * (frames * step)), 0.0f, 0.01f);
        // The head bob and the steps go on whenever a movement key is held.
        if (c.flags != 0)
            EXPECT_NE(camera->bobPhase, phase);
        else
            EXPECT_EQ(camera->bobPhase, phase);
    }
}

// The keys the real loop reads become the flags the walk above takes.
TEST(MovementKeys, EachKeyGivesItsOwnFlag)
{
    struct Case {
        std::set<int> held;
        int flags;
    };
    const Case cases[] = {
        {{}, 0},
        {{GLFW_KEY_W}, 1},
        {{GLFW_KEY_S}, 2},
        {{GLFW_KEY_A}, 4},
        {{GLFW_KEY_D}, 8},
        {{GLFW_KEY_W, GLFW_KEY_D}, 9},
        {{GLFW_KEY_W, GLFW_KEY_S, GLFW_KEY_A, GLFW_KEY_D}, 15},
        {{GLFW_KEY_Q, GLFW_KEY_E, GLFW_KEY_LEFT_SHIFT, GLFW_KEY_UP}, 0}, // arrows and Shift do not walk
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(movementFlags([&](int key) { return c.held.count(key) != 0; }), c.flags);
    }
}

TEST_F(GameLoopTest, EveryPassUpdatesThePlayerAndTheHudWithTheFrameTime)
{
    loadEmptyLevel();
    game->pass(0.25f);
    EXPECT_EQ(deltaTime, 0.25f);
    EXPECT_EQ(gui->batteryCharge, Gui::fullBatteryCharge - 0.25f);
    // The listener follows the body within the same pass.
    glm::vec3 listener;
    alGetListener3f(AL_POSITION, &listener.x, &listener.y, &listener.z);
    EXPECT_NEAR(glm::distance(listener, foot() + glm::vec3(0.0f, 1.6f, 0.0f)), 0.0f, 1e-4f);
    game->pass(0.5f);
    EXPECT_EQ(gui->batteryCharge, Gui::fullBatteryCharge - 0.75f);
    EXPECT_NEAR(game->gameTime, 0.75f, 1e-6f);
    EXPECT_FALSE(game->glErrorReported);
}

TEST_F(GameLoopTest, TheHudIsDrawnOverTheFinishedFrame)
{
    // The puzzle's fixed objects hidden and the particles set aside: whatever is lit on
    // screen is the HUD's.
    loadEmptyLevel();
    for (Object3D* object : objects)
        object->visible = false;
    std::vector<ParticleSystem*> particles;
    particles.swap(particleSystems);
    // The window's first cursor event has aimed at the elevator door and put up its text.
    gui->showMessage("");
    const int hudTop = height / 5; // icons and battery texts sit in the top fifth
    int hud = -1, world = -1, all = -1;
    game->frameDrawn = [&] {
        hud = litPixels(0, height - hudTop, width / 3, hudTop);
        world = litPixels(0, 0, width, height - hudTop);
        all = litPixels(0, 0, width, height);
    };
    game->pass(step);
    EXPECT_GT(hud, 20) << "battery icon, count and percentage";
    EXPECT_EQ(world, 0) << "the world is dark";

    // The game-over picture covers the whole window.
    gui->gameOver = true;
    game->pass(step);
    EXPECT_GT(all, width * height / 4);
    particles.swap(particleSystems);
}

TEST_F(GameLoopTest, DarknessBringsTheGhostThenTheEndWithAFixedFrameTime)
{
    loadEmptyLevel();
    addFloor();
    gui->spareBatteries = 1;

    // One battery is 60 s of frame time.
    game->play(59.5f, 0.5f);
    EXPECT_EQ(gui->batteryCharge, 0.5f);
    game->pass(0.5f);
    EXPECT_FALSE(camera->flashlightOn);
    EXPECT_EQ(gui->darknessTime, 0.5f);

    const float dt = 0.25f;
    while (gui->darknessTime < 5.0f)
        game->pass(dt);
    EXPECT_EQ(gui->darknessTime, 5.0f);
    EXPECT_NE(sourceState(gui->ghostSource), AL_PLAYING) << "exactly 5 s is not yet more than 5";
    game->pass(dt);
    EXPECT_EQ(sourceState(gui->ghostSource), AL_PLAYING) << "the first frame past 5 s";

    // Reloaded at 7 s of darkness with Space: the light and the battery are back at once.
    while (gui->darknessTime < 7.0f)
        game->pass(dt);
    game->tapKey(GLFW_KEY_SPACE);
    game->pass(dt);
    EXPECT_TRUE(camera->flashlightOn);
    EXPECT_EQ(gui->darknessTime, 0.0f);
    EXPECT_EQ(gui->batteryCharge, 60.0f - dt);
    EXPECT_FALSE(gui->gameOver);

    // The last battery runs out (shortened here): the second darkness ends the game after
    // 9 s, without a second ghost.
    gui->batteryCharge = dt;
    alSourceRewind(gui->ghostSource);
    while (gui->darknessTime < 9.0f)
        game->pass(dt);
    EXPECT_FALSE(gui->gameOver) << "exactly 9 s is not yet more than 9";
    game->pass(dt);
    EXPECT_TRUE(gui->gameOver);
    EXPECT_EQ(sourceState(gui->ghostSource), AL_INITIAL);
    game->tapKey(GLFW_KEY_SPACE);
    EXPECT_EQ(gui->spareBatteries, 0u);
    game->pass(dt);
    EXPECT_TRUE(gui->gameOver) << "the loop runs on through the game-over screen";
}

} // namespace
