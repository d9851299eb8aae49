// The frame loop's pass, played through the game driver with injected frame times and
// held keys: loading in the first pass, the fixed physics steps, the movement flags, and
// the player's and the HUD's updates.

#include "test_game_fixture.h"

#include "render/FrameComposer.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace {

constexpr float gravity = 9.81f;

class GameLoopTest : public GameTest {};

TEST_F(GameLoopTest, FirstPassLoadsBehindTheStartPictureAndTheGameStartsWithNoElapsedTime)
{
    loadEmptyLevel();
    EXPECT_FALSE(game.firstFrame);
    EXPECT_FALSE(gui->showStartScreen);
    EXPECT_EQ(particleSystems.size(), 2u);
    EXPECT_NE(blurShader, nullptr);
    EXPECT_NE(frameTargets().sceneFramebuffer, 0u);
    // The loading time is not a frame: nothing moved, nothing drained.
    EXPECT_EQ(deltaTime, 0.0f);
    EXPECT_EQ(game.physicsSteps, 0);
    EXPECT_EQ(gui->batteryCharge, Gui::fullBatteryCharge);
    EXPECT_FALSE(game.glErrorReported);
}

TEST_F(GameLoopTest, PhysicsAdvancesInWholeFixedStepsAndCarriesTheRest)
{
    loadEmptyLevel();
    Actor* body = scene->createDynamicActor(Pose(glm::vec3(20.0f, 50.0f, 20.0f)));
    body->attachShape(*scene->createSphereShape(0.5f, physics_test::looseMaterial, SimulationShape));
    scene->addActor(*body);

    // Three and a half steps of time: three steps, half a step carried.
    game.pass(3.5f * step);
    EXPECT_EQ(game.physicsSteps, 3);
    EXPECT_NEAR(body->getLinearVelocity().y, -3.0f * gravity * step, 1e-3f);

    // The carried half and this half make the fourth.
    game.pass(0.5f * step);
    EXPECT_EQ(game.physicsSteps, 4);
    EXPECT_NEAR(body->getLinearVelocity().y, -4.0f * gravity * step, 1e-3f);

    // A fast frame runs none.
    game.pass(0.25f * step);
    EXPECT_EQ(game.physicsSteps, 4);
}

TEST_F(GameLoopTest, EachMovementKeyWalksItsOwnWay)
{
    loadEmptyLevel();
    addFloor();
    game.play(0.5f, step); // settle on the floor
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
            game.pass(step, c.flags, c.run);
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

TEST_F(GameLoopTest, EveryPassUpdatesThePlayerAndTheHudWithTheFrameTime)
{
    loadEmptyLevel();
    const float start = foot().y;
    game.pass(0.25f);
    EXPECT_EQ(deltaTime, 0.25f);
    EXPECT_EQ(gui->batteryCharge, Gui::fullBatteryCharge - 0.25f);
    // Nothing below: the body falls at constant speed within the same pass.
    EXPECT_NEAR(foot().y, start - gravity * 0.25f, 1e-3f);
    game.pass(0.5f);
    EXPECT_EQ(gui->batteryCharge, Gui::fullBatteryCharge - 0.75f);
    EXPECT_NEAR(game.gameTime, 0.75f, 1e-6f);
    EXPECT_FALSE(game.glErrorReported);
}

} // namespace
