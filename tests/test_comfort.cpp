// The comfort keys in the running game, driven through the game's own passes at several
// frame times: head_bob = 0 keeps the eye from swaying while the steps keep their
// rhythm, and toggle_run makes a Left Shift press switch running on and off.

#include "test_game_fixture.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <string>

namespace {

class ComfortTest : public GameTest {
protected:
    void TearDown() override
    {
        settings.headBob = 1.0f;
        settings.toggleRun = false;
        GameTest::TearDown();
    }

    // The puzzle's fixed objects stand around the origin even in an empty level.
    void awayFromThePuzzle()
    {
        camera->controller->setFootPosition({20.0, -0.4, 20.0});
        game->play(0.5f, step); // settle on the floor
        ASSERT_NEAR(foot().y, -0.5f, 0.05f);
    }

    // Horizontal metres walked forward in `seconds` of passes of dt.
    float walk(float seconds, float dt, bool shiftHeld = false)
    {
        const glm::vec3 start = foot();
        game->play(seconds, dt, WalkForward, shiftHeld);
        glm::vec3 way = foot() - start;
        way.y = 0.0f;
        return glm::length(way);
    }
};

const float frameTimes[] = {1.0f / 10.0f, 1.0f / 60.0f, 1.0f / 360.0f};

} // namespace

TEST_F(ComfortTest, NoHeadBobKeepsTheEyeStillSidewaysWhileTheStepsGoOn)
{
    loadEmptyLevel();
    addFloor();
    holdTheView();
    awayFromThePuzzle();

    for (const float dt : frameTimes) {
        SCOPED_TRACE("frame time " + std::to_string(dt));
        settings.headBob = 0.0f;
        const float phaseBefore = camera->bobPhase;
        int passes = 0;
        for (float t = 0.0f; t < 2.0f; t += dt, ++passes) {
            game->pass(dt, WalkForward);
            const glm::vec3 eye = camera->eyePosition();
            ASSERT_EQ(camera->getViewMatrix(), glm::lookAt(eye, eye + camera->front, camera->up))
                << "swayed at pass " << passes;
        }
        EXPECT_NE(camera->bobPhase, phaseBefore) << "the step rhythm runs on";

        // The same walk with the sway: the eye leaves the middle.
        settings.headBob = 1.0f;
        float widest = 0.0f;
        for (float t = 0.0f; t < 1.0f; t += dt) {
            game->pass(dt, WalkForward);
            const glm::mat4 view = glm::inverse(camera->getViewMatrix());
            const glm::vec3 eye(view[3]);
            widest = std::max(widest, std::abs(glm::dot(eye - camera->eyePosition(), camera->right)));
        }
        EXPECT_GT(widest, 0.05f);
        holdTheView();
    }
}

TEST_F(ComfortTest, ToggleRunSwitchesRunningWithEachPressAtEveryFrameTime)
{
    loadEmptyLevel();
    addFloor();
    holdTheView();
    awayFromThePuzzle();
    settings.toggleRun = true;

    for (const float dt : frameTimes) {
        SCOPED_TRACE("frame time " + std::to_string(dt));
        // Holding Shift does not run when running is toggled.
        EXPECT_NEAR(walk(1.0f, dt, true), 3.0f, 0.35f) << "walking";
        game->sendKey(GLFW_KEY_LEFT_SHIFT, GLFW_PRESS);
        game->sendKey(GLFW_KEY_LEFT_SHIFT, GLFW_RELEASE);
        EXPECT_NEAR(walk(1.0f, dt), 6.0f, 0.7f) << "running after the first press";
        game->sendKey(GLFW_KEY_LEFT_SHIFT, GLFW_PRESS);
        game->sendKey(GLFW_KEY_LEFT_SHIFT, GLFW_REPEAT); // a held key repeats: no switch
        game->sendKey(GLFW_KEY_LEFT_SHIFT, GLFW_RELEASE);
        EXPECT_NEAR(walk(1.0f, dt), 3.0f, 0.35f) << "walking after the second press";
        holdTheView();
        camera->yaw = 90.0f; // back the other way, to stay on the floor
        camera->updateVectors();
    }

    // Without the key, Shift is held to run, and presses switch nothing.
    settings.toggleRun = false;
    game->sendKey(GLFW_KEY_LEFT_SHIFT, GLFW_PRESS);
    EXPECT_NEAR(walk(1.0f, step), 3.0f, 0.35f);
    EXPECT_NEAR(walk(1.0f, step, true), 6.0f, 0.7f);
}
