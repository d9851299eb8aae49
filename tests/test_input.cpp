// The keyboard and cursor callbacks, fed synthetic events through the callbacks the
// game's window installed: mouse look with its first event and pitch limit, and the
// keys that act on release only.

#include "test_game_fixture.h"

#include <GLFW/glfw3.h>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <cmath>

namespace {

ALint sourceState(ALuint source)
{
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

class InputTest : public GameTest {};

TEST_F(InputTest, FirstCursorEventOnlyRecordsThenTenthOfADegreePerUnit)
{
    // Far from the window centre: the jump from there must not turn the view.
    game->sendCursor(1000.0, -400.0);
    EXPECT_EQ(camera->yaw, -90.0f);
    EXPECT_EQ(camera->pitch, 0.0f);
    EXPECT_FALSE(firstCursorEvent);

    game->sendCursor(1030.0, -420.0); // right 30 and up 20 units
    EXPECT_NEAR(camera->yaw, -87.0f, 1e-4f);
    EXPECT_NEAR(camera->pitch, 2.0f, 1e-4f);
    // The view follows at once.
    const float yaw = glm::radians(camera->yaw), pitch = glm::radians(camera->pitch);
    const glm::vec3 expected(std::cos(yaw) * std::cos(pitch), std::sin(pitch), std::sin(yaw) * std::cos(pitch));
    EXPECT_NEAR(glm::distance(camera->front, expected), 0.0f, 1e-4f);

    game->sendCursor(1030.0, -420.0); // no movement, no turn
    EXPECT_NEAR(camera->yaw, -87.0f, 1e-4f);
    EXPECT_NEAR(camera->pitch, 2.0f, 1e-4f);
}

TEST_F(InputTest, PitchStopsAtExactlyEightyNineWhileYawGrowsWithoutBound)
{
    game->sendCursor(0.0, 0.0);
    game->sendCursor(0.0, -5000.0); // 500 degrees up
    EXPECT_EQ(camera->pitch, 89.0f);
    EXPECT_GT(camera->front.y, 0.99f);
    game->sendCursor(0.0, 10000.0); // 1500 degrees down
    EXPECT_EQ(camera->pitch, -89.0f);
    EXPECT_LT(camera->front.y, -0.99f);
    // Straight down the view's side vector stays horizontal and whole.
    EXPECT_NEAR(glm::length(camera->right), 1.0f, 1e-4f);
    EXPECT_NEAR(camera->right.y, 0.0f, 1e-4f);

    game->sendCursor(36000.0, 10000.0); // 3600 degrees to the right, never wrapped
    EXPECT_NEAR(camera->yaw, 3510.0f, 1e-2f);
}

TEST_F(InputTest, SpaceReloadsOnReleaseOnlyAndOneBatteryPerRelease)
{
    gui->batteryCharge = 12.5f;
    camera->flashlightOn = false;

    game->sendKey(GLFW_KEY_SPACE, GLFW_PRESS);
    game->sendKey(GLFW_KEY_SPACE, GLFW_REPEAT);
    game->sendKey(GLFW_KEY_SPACE, GLFW_REPEAT);
    EXPECT_EQ(gui->spareBatteries, 5u);
    EXPECT_EQ(gui->batteryCharge, 12.5f);
    EXPECT_FALSE(camera->flashlightOn);

    game->sendKey(GLFW_KEY_SPACE, GLFW_RELEASE);
    EXPECT_EQ(gui->spareBatteries, 4u);
    EXPECT_EQ(gui->batteryCharge, 60.0f);
    EXPECT_TRUE(camera->flashlightOn);
    EXPECT_EQ(gui->batteryCountText.text, "x4");
    EXPECT_EQ(sourceState(gui->reloadSource), AL_PLAYING);

    // At full charge a reload still spends a battery.
    game->tapKey(GLFW_KEY_SPACE);
    EXPECT_EQ(gui->spareBatteries, 3u);
    EXPECT_EQ(gui->batteryCountText.text, "x3");
}

TEST_F(InputTest, SpaceWithoutSpareBatteriesDoesNothingAtAll)
{
    gui->spareBatteries = 0;
    gui->batteryCountText.setText("x0");
    gui->batteryCharge = 2.0f;
    camera->flashlightOn = false;

    game->tapKey(GLFW_KEY_SPACE);
    EXPECT_EQ(gui->spareBatteries, 0u); // no wrap below zero
    EXPECT_EQ(gui->batteryCharge, 2.0f);
    EXPECT_FALSE(camera->flashlightOn);
    EXPECT_EQ(gui->batteryCountText.text, "x0");
    EXPECT_NE(sourceState(gui->reloadSource), AL_PLAYING);
}

TEST_F(InputTest, BFlipsTheGlowOnEachRelease)
{
    ASSERT_TRUE(bloomEnabled);
    game->sendKey(GLFW_KEY_B, GLFW_PRESS);
    game->sendKey(GLFW_KEY_B, GLFW_REPEAT);
    EXPECT_TRUE(bloomEnabled);
    game->sendKey(GLFW_KEY_B, GLFW_RELEASE);
    EXPECT_FALSE(bloomEnabled);
    game->tapKey(GLFW_KEY_B);
    EXPECT_TRUE(bloomEnabled);
}

TEST_F(InputTest, EscapeAsksToCloseOnReleaseAndThatPassStillRuns)
{
    loadEmptyLevel();
    game->sendKey(GLFW_KEY_ESCAPE, GLFW_PRESS);
    game->sendKey(GLFW_KEY_ESCAPE, GLFW_REPEAT);
    EXPECT_FALSE(game->closeRequested());
    game->sendKey(GLFW_KEY_ESCAPE, GLFW_RELEASE);
    EXPECT_TRUE(game->closeRequested());

    const long steps = game->physicsSteps;
    game->pass(2.0f * step);
    EXPECT_EQ(game->physicsSteps, steps + 2);
    EXPECT_TRUE(game->closeRequested());
}

TEST_F(InputTest, F10CheatsOnceOnRelease)
{
    game->sendKey(GLFW_KEY_F10, GLFW_PRESS);
    game->sendKey(GLFW_KEY_F10, GLFW_REPEAT);
    EXPECT_FALSE(cheatUsed);
    EXPECT_EQ(gui->spareBatteries, 5u);

    game->sendKey(GLFW_KEY_F10, GLFW_RELEASE);
    EXPECT_EQ(gui->messageText.text, "I'm a noob and need cheats!");
    EXPECT_EQ(gui->spareBatteries, 99u);
    EXPECT_EQ(gui->batteryCountText.text, "x99");
    EXPECT_TRUE(gui->hasKey);
    EXPECT_TRUE(gui->hasButton);
    EXPECT_TRUE(gui->hasResistance);

    // The second time: no message, no batteries, no items.
    gui->showMessage("");
    gui->spareBatteries = 3;
    gui->hasKey = gui->hasButton = gui->hasResistance = false;
    game->tapKey(GLFW_KEY_F10);
    EXPECT_EQ(gui->messageText.text, "");
    EXPECT_EQ(gui->spareBatteries, 3u);
    EXPECT_FALSE(gui->hasKey || gui->hasButton || gui->hasResistance);
}

TEST_F(InputTest, OtherKeysDoNothing)
{
    gui->batteryCharge = 30.0f;
    for (int key : {GLFW_KEY_W, GLFW_KEY_R, GLFW_KEY_F9, GLFW_KEY_F11, GLFW_KEY_ENTER, GLFW_KEY_LEFT_SHIFT})
        game->tapKey(key);
    EXPECT_EQ(gui->spareBatteries, 5u);
    EXPECT_EQ(gui->batteryCharge, 30.0f);
    EXPECT_TRUE(bloomEnabled);
    EXPECT_FALSE(cheatUsed);
    EXPECT_FALSE(game->closeRequested());
    EXPECT_EQ(camera->yaw, -90.0f);
}

} // namespace
