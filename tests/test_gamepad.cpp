// The gamepad, tested through the seam the game reads it from: GamepadState, one per
// pass. First the rules alone with numbers (dead zones, the walk's flags and pace, the
// turn rate, buttons that fire on the press or on the release, the hold that quits, a
// pad that goes away); then the same states fed to the running game through the game
// driver at 1/10, 1/60 and 1/360 s frames, next to the keys; then the player's mappings
// file. No joystick is needed: GLFW's own device reading is not exercised here.

#include "test_game_fixture.h"

#include "app/GamepadMappings.h"
#include "player/Gamepad.h"
#include "player/Interaction.h"

#include <GLFW/glfw3.h>
#include <glm/geometric.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr float frameTimes[] = {1.0f / 10.0f, 1.0f / 60.0f, 1.0f / 360.0f};

GamepadState stick(int xAxis, float x, float y)
{
    GamepadState pad = GamepadState::atRest();
    pad.axes[xAxis] = x;
    pad.axes[xAxis + 1] = y;
    return pad;
}

GamepadState leftStick(float x, float y)
{
    return stick(GLFW_GAMEPAD_AXIS_LEFT_X, x, y);
}

GamepadState rightStick(float x, float y)
{
    return stick(GLFW_GAMEPAD_AXIS_RIGHT_X, x, y);
}

GamepadState holding(int button)
{
    GamepadState pad = GamepadState::atRest();
    pad.buttons[button] = true;
    return pad;
}

// ---- The rules alone ----------------------------------------------------------------

TEST(GamepadRules, DeadZonesDirectionsAndPace)
{
    struct Case {
        const char* name;
        float x, y, deadZone;
        int flags;
        float pace;
    };
    // Stick y grows downwards. With a dead zone of 0.2 the pace climbs from 0 just past
    // it to 1 at a tilt of 0.95.
    const Case cases[] = {
        {"centre", 0.0f, 0.0f, 0.2f, 0, 0.0f},
        {"drift inside the dead zone", 0.15f, -0.1f, 0.2f, 0, 0.0f},
        {"diagonal drift inside the round dead zone", 0.14f, 0.14f, 0.2f, 0, 0.0f},
        {"a diagonal past the round dead zone, each axis inside it", 0.16f, 0.16f, 0.2f, 2 | 8,
         (0.226274f - 0.2f) / 0.75f},
        {"just past it", 0.0f, -0.3f, 0.2f, 1, 0.1f / 0.75f},
        {"half way", 0.0f, -0.575f, 0.2f, 1, 0.5f},
        {"nearly at the rim counts as full", 0.0f, -0.95f, 0.2f, 1, 1.0f},
        {"full ahead", 0.0f, -1.0f, 0.2f, 1, 1.0f},
        {"full back", 0.0f, 1.0f, 0.2f, 2, 1.0f},
        {"full left", -1.0f, 0.0f, 0.2f, 4, 1.0f},
        {"full right", 1.0f, 0.0f, 0.2f, 8, 1.0f},
        {"20 degrees right of ahead is ahead", 0.342f, -0.940f, 0.2f, 1, 1.0f},
        {"25 degrees right of ahead is ahead and right", 0.423f, -0.906f, 0.2f, 1 | 8, 1.0f},
        {"square gate corner back and left", -1.0f, 1.0f, 0.2f, 2 | 4, 1.0f},
        {"ahead and left", -0.5f, -0.5f, 0.2f, 1 | 4, (0.70711f - 0.2f) / 0.75f},
        {"no dead zone: the slightest tilt walks", 0.02f, 0.0f, 0.0f, 8, 0.02f / 0.95f},
        {"wide dead zone", 0.0f, -0.7f, 0.8f, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GamepadMemory memory;
        const GamepadActions a = readGamepad(memory, leftStick(c.x, c.y), 1.0f / 60.0f, {180.0f, c.deadZone, false});
        EXPECT_EQ(a.movementFlags, c.flags);
        EXPECT_NEAR(a.pace, c.pace, 1e-4f);
        EXPECT_EQ(a.turnYaw, 0.0f);
        EXPECT_EQ(a.turnPitch, 0.0f);
    }
}

TEST(GamepadRules, TheRightStickTurnsInDegreesPerSecondWithAFineCentre)
{
    struct Case {
        const char* name;
        float x, y;
        bool invertY;
        float yawPerSecond, pitchPerSecond;
    };
    // A sensitivity of 180 degrees a second at full tilt; half the tilt turns a quarter
    // as fast.
    const Case cases[] = {
        {"inside the dead zone", 0.1f, -0.15f, false, 0.0f, 0.0f},
        {"full right", 1.0f, 0.0f, false, 180.0f, 0.0f},
        {"full left", -1.0f, 0.0f, false, -180.0f, 0.0f},
        {"half right", 0.575f, 0.0f, false, 45.0f, 0.0f},
        {"full up looks up", 0.0f, -1.0f, false, 0.0f, 180.0f},
        {"full up, inverted, looks down", 0.0f, -1.0f, true, 0.0f, -180.0f},
        {"down and right at full tilt", 0.7071f, 0.7071f, false, 127.28f, -127.28f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (float dt : frameTimes) {
            GamepadMemory memory;
            const GamepadActions a = readGamepad(memory, rightStick(c.x, c.y), dt, {180.0f, 0.2f, c.invertY});
            EXPECT_NEAR(a.turnYaw / dt, c.yawPerSecond, 0.01f);
            EXPECT_NEAR(a.turnPitch / dt, c.pitchPerSecond, 0.01f);
            EXPECT_EQ(a.movementFlags, 0);
        }
    }
    // The bot's inverse lands where it aims.
    for (float rate : {0.5f, 12.0f, 90.0f, 180.0f}) {
        const float reach = stickReachForTilt(tiltForTurnRate(rate, 180.0f), 0.2f);
        GamepadMemory memory;
        EXPECT_NEAR(readGamepad(memory, rightStick(reach, 0.0f), 1.0f, {180.0f, 0.2f, false}).turnYaw, rate, 1e-3f);
    }
}

TEST(GamepadRules, ButtonsFireOncePerPressOnTheirOwnEdge)
{
    // A, X, Y and the right trigger, each held for many passes, then let go, twice.
    struct Case {
        const char* name;
        int button; // -1: the right trigger
        bool GamepadActions::*action;
        bool onRelease;
    };
    const Case cases[] = {
        {"A uses on the press", GLFW_GAMEPAD_BUTTON_A, &GamepadActions::use, false},
        {"right trigger uses on the pull", -1, &GamepadActions::use, false},
        {"X reloads on the release", GLFW_GAMEPAD_BUTTON_X, &GamepadActions::reload, true},
        {"Y switches the glow on the release", GLFW_GAMEPAD_BUTTON_Y, &GamepadActions::switchGlow, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GamepadState down = GamepadState::atRest();
        if (c.button < 0)
            down.axes[GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER] = 1.0f;
        else
            down.buttons[c.button] = true;
        const GamepadState up = GamepadState::atRest();
        GamepadMemory memory;
        std::vector<int> firedAt;
        int pass = 0;
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 3; ++i, ++pass)
                if (readGamepad(memory, up, 0.01f, {}).*c.action)
                    firedAt.push_back(pass);
            for (int i = 0; i < 30; ++i, ++pass)
                if (readGamepad(memory, down, 0.01f, {}).*c.action)
                    firedAt.push_back(pass);
        }
        for (int i = 0; i < 3; ++i, ++pass)
            if (readGamepad(memory, up, 0.01f, {}).*c.action)
                firedAt.push_back(pass);
        // Presses begin at passes 3 and 36, releases at 33 and 66.
        const std::vector<int> expected = c.onRelease ? std::vector<int>{33, 66} : std::vector<int>{3, 36};
        EXPECT_EQ(firedAt, expected);
    }
}

TEST(GamepadRules, ATriggerRestingNearTheMiddleDoesNotFireTwice)
{
    // Travel 0.6, 0.4, 0.6: still the same pull; down to 0.1 and up again: a new one.
    const float travels[] = {0.0f, 0.6f, 0.4f, 0.6f, 0.1f, 0.6f};
    const bool fires[] = {false, true, false, false, false, true};
    GamepadMemory memory;
    for (size_t i = 0; i < std::size(travels); ++i) {
        GamepadState pad = GamepadState::atRest();
        pad.axes[GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER] = travels[i] * 2.0f - 1.0f;
        EXPECT_EQ(readGamepad(memory, pad, 0.01f, {}).use, fires[i]) << "pass " << i;
    }
}

TEST(GamepadRules, RunningByTriggerOrByAPressOfTheLeftStickUntilTheWalkStops)
{
    GamepadMemory memory;
    GamepadState pad = leftStick(0.0f, -1.0f);
    EXPECT_FALSE(readGamepad(memory, pad, 0.01f, {}).run);
    pad.axes[GLFW_GAMEPAD_AXIS_LEFT_TRIGGER] = 0.5f; // three quarters pulled
    EXPECT_TRUE(readGamepad(memory, pad, 0.01f, {}).run);
    pad.axes[GLFW_GAMEPAD_AXIS_LEFT_TRIGGER] = -1.0f;
    EXPECT_FALSE(readGamepad(memory, pad, 0.01f, {}).run);

    // A click of the stick runs on while the stick stays over...
    pad.buttons[GLFW_GAMEPAD_BUTTON_LEFT_THUMB] = true;
    EXPECT_TRUE(readGamepad(memory, pad, 0.01f, {}).run);
    pad.buttons[GLFW_GAMEPAD_BUTTON_LEFT_THUMB] = false;
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(readGamepad(memory, pad, 0.01f, {}).run);
    // ...and ends when the walk does.
    EXPECT_FALSE(readGamepad(memory, leftStick(0.05f, 0.0f), 0.01f, {}).run);
    EXPECT_FALSE(readGamepad(memory, pad, 0.01f, {}).run);
}

TEST(GamepadRules, QuittingNeedsBackHeldForASecondAtEveryFrameTime)
{
    for (float dt : frameTimes) {
        SCOPED_TRACE(dt);
        GamepadMemory memory;
        auto hold = [&](float seconds) {
            int quits = 0;
            float firstQuit = -1.0f;
            const int passes = static_cast<int>(std::lround(seconds / dt));
            for (int i = 1; i <= passes; ++i)
                if (readGamepad(memory, holding(GLFW_GAMEPAD_BUTTON_BACK), dt, {}).quit && quits++ == 0)
                    firstQuit = static_cast<float>(i) * dt;
            return std::pair(quits, firstQuit);
        };
        // Short presses and a hold of 0.9 s, each let go: nothing.
        for (float seconds : {0.1f, 0.5f, 0.9f}) {
            EXPECT_EQ(hold(seconds).first, 0);
            EXPECT_FALSE(readGamepad(memory, GamepadState::atRest(), dt, {}).quit);
        }
        // Held on: one quit, at one second (within one frame), and no second one.
        const auto [quits, at] = hold(3.0f);
        EXPECT_EQ(quits, 1);
        EXPECT_GE(at, 1.0f - 1e-4f);
        EXPECT_LE(at, 1.0f + dt + 1e-4f);
    }
}

TEST(GamepadRules, APadThatGoesAwayHoldsNothingAndFiresNothing)
{
    GamepadMemory memory;
    GamepadState pad = leftStick(0.0f, -1.0f);
    pad.axes[GLFW_GAMEPAD_AXIS_RIGHT_X] = 1.0f;
    pad.buttons[GLFW_GAMEPAD_BUTTON_X] = true;
    pad.buttons[GLFW_GAMEPAD_BUTTON_Y] = true;
    pad.buttons[GLFW_GAMEPAD_BUTTON_BACK] = true;
    pad.axes[GLFW_GAMEPAD_AXIS_LEFT_TRIGGER] = 1.0f;
    const GamepadActions walking = readGamepad(memory, pad, 0.5f, {});
    EXPECT_EQ(walking.movementFlags, 1);
    EXPECT_TRUE(walking.run);

    // Gone (GLFW reports a pad that is not there): no direction, no turn, and the
    // buttons that were down do not count as released.
    const GamepadActions gone = readGamepad(memory, GamepadState{}, 0.5f, {});
    EXPECT_EQ(gone.movementFlags, 0);
    EXPECT_EQ(gone.pace, 0.0f);
    EXPECT_FALSE(gone.run);
    EXPECT_EQ(gone.turnYaw, 0.0f);
    EXPECT_FALSE(gone.reload || gone.switchGlow || gone.use || gone.quit);

    // Back again with other buttons down than before: X was let go while it was away
    // (no release), A pressed meanwhile (no press); Y and Back are still down. What is
    // down waits for its next press, and the Back hold starts again from nothing.
    GamepadState replugged = GamepadState::atRest();
    replugged.buttons[GLFW_GAMEPAD_BUTTON_A] = true;
    replugged.buttons[GLFW_GAMEPAD_BUTTON_Y] = true;
    replugged.buttons[GLFW_GAMEPAD_BUTTON_BACK] = true;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("pass " + std::to_string(i) + " after the pad came back");
        const GamepadActions back = readGamepad(memory, replugged, 0.4f, {});
        EXPECT_FALSE(back.reload || back.switchGlow || back.use || back.quit);
    }
    const GamepadActions letGo = readGamepad(memory, GamepadState::atRest(), 0.01f, {});
    EXPECT_FALSE(letGo.reload || letGo.switchGlow || letGo.use || letGo.quit);
    readGamepad(memory, holding(GLFW_GAMEPAD_BUTTON_X), 0.01f, {});
    EXPECT_TRUE(readGamepad(memory, GamepadState::atRest(), 0.01f, {}).reload);
}

// ---- The running game, fed pad states through the driver --------------------------

class GamepadGameTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        loadEmptyLevel();
        addFloor();
        holdTheView();
        // Clear of the puzzle's fixed objects, which stand around the origin.
        camera->controller->setFootPosition({20.0, -0.4, 20.0});
        game->play(0.5f, step); // settle on the floor
        // The pad is plugged in and untouched; what is held as it arrives would wait
        // for its next press.
        game->pass(step, GamepadState::atRest());
    }

    // Where n passes of dt, each with this input, take the feet.
    glm::vec3 walked(float dt, int passes, const GamepadState& pad, int keys = 0, bool shift = false)
    {
        holdTheView();
        const glm::vec3 from = foot();
        for (int i = 0; i < passes; ++i) {
            if (keys != 0)
                game->pass(dt, keys, shift);
            else
                game->pass(dt, pad);
        }
        glm::vec3 moved = foot() - from;
        moved.y = 0.0f;
        return moved;
    }
};

TEST_F(GamepadGameTest, FullTiltWalksAndRunsExactlyAsTheKeysAtEveryFrameTime)
{
    GamepadState running = leftStick(0.0f, -1.0f);
    running.axes[GLFW_GAMEPAD_AXIS_LEFT_TRIGGER] = 1.0f;
    struct Case {
        const char* name;
        GamepadState pad;
        int keys;
        bool shift;
        float metresPerSecond;
    };
    const Case cases[] = {
        {"ahead", leftStick(0.0f, -1.0f), 1, false, 3.0f},
        {"ahead, running", running, 1, true, 6.0f},
        {"back and right", leftStick(0.8f, 0.8f), 2 | 8, false, 2.1f},
        {"d-pad left", holding(GLFW_GAMEPAD_BUTTON_DPAD_LEFT), 4, false, 2.1f},
    };
    for (const Case& c : cases)
        for (float dt : frameTimes) {
            SCOPED_TRACE(std::string(c.name) + " at dt " + std::to_string(dt));
            const int passes = static_cast<int>(std::lround(1.0f / dt));
            const glm::vec3 byPad = walked(dt, passes, c.pad);
            const glm::vec3 byKeys = walked(dt, passes, GamepadState::atRest(), c.keys, c.shift);
            EXPECT_NEAR(glm::length(byPad), c.metresPerSecond, 0.01f);
            EXPECT_NEAR(glm::distance(byPad, byKeys), 0.0f, 1e-3f);
        }
    // Half the tilt, half the pace.
    const glm::vec3 half = walked(1.0f / 60.0f, 60, leftStick(0.0f, -0.575f));
    EXPECT_NEAR(glm::length(half), 1.5f, 0.01f);
}

TEST_F(GamepadGameTest, TheTurnRateIsTheSameAtEveryFrameTime)
{
    ASSERT_EQ(settings.stickSensitivity, 180.0f); // the shipped default
    for (float dt : frameTimes) {
        SCOPED_TRACE(dt);
        const int passes = static_cast<int>(std::lround(0.5f / dt));
        holdTheView();
        for (int i = 0; i < passes; ++i)
            game->pass(dt, rightStick(1.0f, 0.0f));
        EXPECT_NEAR(camera->yaw, -90.0f + 90.0f, 1e-3f); // 180 degrees a second for half a second
        holdTheView();
        for (int i = 0; i < 2 * passes; ++i)
            game->pass(dt, rightStick(0.575f, 0.0f));
        EXPECT_NEAR(camera->yaw, -90.0f + 45.0f, 1e-3f); // 45 a second for a second
        holdTheView();
        for (int i = 0; i < passes / 5; ++i)
            game->pass(dt, rightStick(0.0f, -1.0f));
        EXPECT_NEAR(camera->pitch, 18.0f, 1e-3f); // a tenth of a second up
        // The view follows: front looks up.
        EXPECT_NEAR(camera->front.y, std::sin(18.0f * 0.01745329f), 1e-4f);
    }
    // The pitch stops at 89.
    holdTheView();
    for (int i = 0; i < 60; ++i)
        game->pass(1.0f / 60.0f, rightStick(0.0f, -1.0f));
    EXPECT_EQ(camera->pitch, 89.0f);
}

TEST_F(GamepadGameTest, InvertYTurnsTheStickToo)
{
    settings.invertY = true;
    holdTheView();
    for (int i = 0; i < 6; ++i)
        game->pass(1.0f / 60.0f, rightStick(0.0f, -1.0f));
    EXPECT_NEAR(camera->pitch, -18.0f, 1e-3f);
}

TEST_F(GamepadGameTest, ButtonsActAsTheirKeysOncePerPress)
{
    ASSERT_EQ(gui->spareBatteries, 5u);
    ASSERT_TRUE(bloomEnabled);
    for (int i = 0; i < 20; ++i)
        game->pass(1.0f / 60.0f, holding(GLFW_GAMEPAD_BUTTON_X));
    EXPECT_EQ(gui->spareBatteries, 5u);
    game->pass(1.0f / 60.0f, GamepadState::atRest());
    EXPECT_EQ(gui->spareBatteries, 4u);
    EXPECT_NEAR(gui->batteryCharge, 60.0f - 1.0f / 60.0f, 1e-4f); // full, less this pass
    for (int i = 0; i < 12; ++i)
        game->pass(1.0f / 60.0f, GamepadState::atRest());
    EXPECT_EQ(gui->spareBatteries, 4u);

    for (int i = 0; i < 20; ++i)
        game->pass(1.0f / 60.0f, holding(GLFW_GAMEPAD_BUTTON_Y));
    EXPECT_TRUE(bloomEnabled);
    game->pass(1.0f / 60.0f, GamepadState::atRest());
    EXPECT_FALSE(bloomEnabled);

    // The cheat has no button: every other button pressed and let go gives nothing.
    for (int button : {GLFW_GAMEPAD_BUTTON_B, GLFW_GAMEPAD_BUTTON_START, GLFW_GAMEPAD_BUTTON_GUIDE,
                       GLFW_GAMEPAD_BUTTON_LEFT_BUMPER, GLFW_GAMEPAD_BUTTON_RIGHT_BUMPER,
                       GLFW_GAMEPAD_BUTTON_RIGHT_THUMB}) {
        game->pass(1.0f / 60.0f, holding(button));
        game->pass(1.0f / 60.0f, GamepadState::atRest());
    }
    EXPECT_FALSE(cheatUsed);
    EXPECT_EQ(gui->spareBatteries, 4u);
    EXPECT_FALSE(game->closeRequested());
}

TEST_F(GamepadGameTest, BackHeldForASecondQuitsAndAShortPressDoesNot)
{
    for (int i = 0; i < 54; ++i) // 0.9 s
        game->pass(1.0f / 60.0f, holding(GLFW_GAMEPAD_BUTTON_BACK));
    game->pass(1.0f / 60.0f, GamepadState::atRest());
    EXPECT_FALSE(game->closeRequested());
    for (int i = 0; i < 62; ++i)
        game->pass(1.0f / 60.0f, holding(GLFW_GAMEPAD_BUTTON_BACK));
    EXPECT_TRUE(game->closeRequested());
}

TEST_F(GamepadGameTest, APadVanishingMidWalkLeavesNoHeldDirection)
{
    GamepadState pad = leftStick(0.0f, -1.0f);
    pad.axes[GLFW_GAMEPAD_AXIS_RIGHT_X] = 0.6f;
    pad.buttons[GLFW_GAMEPAD_BUTTON_X] = true;
    for (int i = 0; i < 30; ++i)
        game->pass(1.0f / 60.0f, pad);
    const glm::vec3 at = foot();
    const float yaw = camera->yaw;
    ASSERT_GT(glm::length(glm::vec2(at.x, at.z)), 1.0f);

    // Unplugged: the game's input source says there is no pad from now on.
    for (float dt : frameTimes)
        for (int i = 0; i < 20; ++i)
            game->pass(dt, GamepadState{});
    EXPECT_NEAR(glm::distance(glm::vec2(foot().x, foot().z), glm::vec2(at.x, at.z)), 0.0f, 1e-4f);
    EXPECT_EQ(camera->yaw, yaw);
    EXPECT_EQ(gui->spareBatteries, 5u); // X was down, but it was never released

    // Plugged in again, it walks at once.
    game->play(0.0f, 1.0f / 60.0f);
    for (int i = 0; i < 10; ++i)
        game->pass(1.0f / 60.0f, leftStick(0.0f, -1.0f));
    EXPECT_GT(glm::distance(glm::vec2(foot().x, foot().z), glm::vec2(at.x, at.z)), 0.4f);
}

TEST_F(GamepadGameTest, TheKeysAndTheMouseWorkBesideARestingPad)
{
    // W held (the driver's injected keys) while the pad lies untouched.
    const glm::vec3 moved = walked(1.0f / 60.0f, 60, GamepadState::atRest(), 1);
    EXPECT_NEAR(glm::length(moved), 3.0f, 0.01f);
    game->tapKey(GLFW_KEY_SPACE);
    EXPECT_EQ(gui->spareBatteries, 4u);
}

// ---- The stick settings ------------------------------------------------------------

TEST(GamepadSettings, TableOfFiles)
{
    struct Case {
        const char* name;
        const char* file;
        float sensitivity, deadZone;
    };
    const Case cases[] = {
        {"no keys: the defaults", "[controls]\nmouse_sensitivity = 0.2\n", 180.0f, 0.2f},
        {"both keys", "[controls]\nstick_sensitivity = 240\nstick_dead_zone = 0.1\n", 240.0f, 0.1f},
        {"names in capitals", "[CONTROLS]\nStick_Sensitivity = 90\nSTICK_DEAD_ZONE = 0.3\n", 90.0f, 0.3f},
        {"range ends kept", "[controls]\nstick_sensitivity = 1080\nstick_dead_zone = 0\n", 1080.0f, 0.0f},
        {"other range end", "[controls]\nstick_sensitivity = 0.5\nstick_dead_zone = 0.8\n", 0.5f, 0.8f},
        {"trailing text", "[controls]\nstick_sensitivity = 120 ; slower\nstick_dead_zone = 0.25x\n", 120.0f, 0.25f},
        {"zero sensitivity", "[controls]\nstick_sensitivity = 0\n", 180.0f, 0.2f},
        {"too fast", "[controls]\nstick_sensitivity = 1081\n", 180.0f, 0.2f},
        {"negative dead zone", "[controls]\nstick_dead_zone = -0.1\n", 180.0f, 0.2f},
        {"dead zone too wide", "[controls]\nstick_dead_zone = 0.81\n", 180.0f, 0.2f},
        {"not numbers", "[controls]\nstick_sensitivity = nan\nstick_dead_zone = inf\n", 180.0f, 0.2f},
        {"words", "[controls]\nstick_sensitivity = fast\nstick_dead_zone = small\n", 180.0f, 0.2f},
        {"in another section", "[camera]\nstick_sensitivity = 90\nstick_dead_zone = 0.5\n", 180.0f, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = ::testing::TempDir() + "duskhall_stick_settings.ini";
        std::ofstream(path) << c.file;
        const Settings s = readSettingsFile(path);
        EXPECT_FLOAT_EQ(s.stickSensitivity, c.sensitivity);
        EXPECT_FLOAT_EQ(s.stickDeadZone, c.deadZone);
    }
    const Settings none = readSettingsFile("/nonexistent/settings.ini");
    EXPECT_FLOAT_EQ(none.stickSensitivity, 180.0f);
    EXPECT_FLOAT_EQ(none.stickDeadZone, 0.2f);
    // The shipped file says the same.
    const Settings shipped = readSettingsFile("assets/settings.ini");
    EXPECT_FLOAT_EQ(shipped.stickSensitivity, 180.0f);
    EXPECT_FLOAT_EQ(shipped.stickDeadZone, 0.2f);
}

// ---- The mappings file -------------------------------------------------------------

constexpr const char* goodLine = "0300000000f00000d05c000001010000,Duskhall Test Pad,a:b0,b:b1,x:b2,y:b3,back:b6,"
                                 "start:b7,guide:b8,leftshoulder:b4,rightshoulder:b5,leftstick:b9,rightstick:b10,"
                                 "dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,leftx:a0,lefty:a1,rightx:a3,"
                                 "righty:a4,lefttrigger:a2,righttrigger:a5,platform:Linux,";

std::string writeMappings(const std::string& name, const std::string& text)
{
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(GamepadMappings, WellFormedLinesAreKeptAndTheRestLeftOut)
{
    struct Case {
        const char* name;
        std::string line;
        bool kept;
    };
    const std::string guid = "0300000000f00000d05c000001010000";
    const Case cases[] = {
        {"a full mapping", goodLine, true},
        {"without the trailing comma", guid + ",Pad,a:b0,leftx:a0", true},
        {"half axes, inverted axes and the newer fields", guid + ",Pad,lefttrigger:+a2,righty:-a4~,crc:1a2b,paddle1:b12,"
                                                                "hint:!SDL_X:=1,",
         true},
        {"a Windows mapping (GLFW skips it itself)", guid + ",Pad,a:b0,platform:Windows,", true},
        {"GUID too short", "0300000000f00000d05c0000010100,Pad,a:b0,", false},
        {"GUID not hexadecimal", "0300000000f00000d05c00000101000g,Pad,a:b0,", false},
        {"no name", guid + ",,a:b0,", false},
        {"no mapping at all", guid + ",Pad,platform:Linux,", false},
        {"only the GUID", guid, false},
        {"a field without a colon", guid + ",Pad,a:b0,leftx,", false},
        {"a button that is no input", guid + ",Pad,a:q0,", false},
        {"an input without its number", guid + ",Pad,a:b,", false},
        {"a hat without its bit", guid + ",Pad,dpup:h0,", false},
        {"a line GLFW could not hold", guid + ",Pad,a:b0," + std::string(1100, 'x') + ":b1,", false},
        {"plain text", "this is not a mapping", false},
        {"a carriage return inside the line", guid + ",\rPad,a:b0,", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int rejected = -1;
        const std::string kept = wellFormedMappings(c.line + "\n", rejected);
        EXPECT_EQ(kept, c.kept ? c.line + "\n" : "");
        EXPECT_EQ(rejected, c.kept ? 0 : 1);
    }
    // Comments, blank lines and Windows line ends, mixed with one bad line.
    int rejected = -1;
    const std::string text = "# Duskhall\r\n\r\n   \n" + std::string(goodLine) + "\r\nnonsense\r\n";
    EXPECT_EQ(wellFormedMappings(text, rejected), std::string(goodLine) + "\n");
    EXPECT_EQ(rejected, 1);
}

class GamepadMappingsGameTest : public GameTest {
protected:
    void SetUp() override {} // each test starts its own game with its own file
};

TEST_F(GamepadMappingsGameTest, AValidFileIsHandedToGlfwAndAccepted)
{
    gamepadMappings = writeMappings("duskhall_good_mappings.txt", "# one pad\n" + std::string(goodLine) + "\n");
    startGame();
    EXPECT_TRUE(game->gamepadMappingsLoaded);
    // And straight from the loader, GLFW running: its call succeeds and it reports
    // nothing.
    EXPECT_TRUE(loadGamepadMappings(gamepadMappings));
}

// Files the fuzzer found the filter and GLFW disagreeing on, kept as they were found:
// whatever the filter keeps, GLFW takes without a word.
TEST_F(GamepadMappingsGameTest, FilesFoundByFuzzingLoadWheneverTheFilterKeepsALine)
{
    startGame();
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator("tests/fixtures/fuzz/mappings")) {
        SCOPED_TRACE(entry.path().string());
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        int rejected = 0;
        const bool kept = !wellFormedMappings(text, rejected).empty();
        EXPECT_EQ(loadGamepadMappings(entry.path().string()), kept);
    }
    EXPECT_GT(files, 0);
}

TEST_F(GamepadMappingsGameTest, AMalformedFileIsIgnoredAndTheGameStillStarts)
{
    const std::string binary("\x7f"
                             "ELF\0\0\x01\xff\xfe garbage \0\0",
                             20);
    for (const std::string& text : {std::string("not a mapping\nneither,is,this\n"), binary, std::string()}) {
        gamepadMappings = writeMappings("duskhall_bad_mappings.txt", text);
        startGame();
        EXPECT_FALSE(game->gamepadMappingsLoaded);
        loadEmptyLevel();
        game->play(0.2f, 1.0f / 60.0f);
        EXPECT_FALSE(game->glErrorReported);
        endGame();
    }
    // No file at all: nothing to hand over, nothing said.
    gamepadMappings = ::testing::TempDir() + "duskhall_no_such_mappings.txt";
    std::remove(gamepadMappings.c_str());
    startGame();
    EXPECT_FALSE(game->gamepadMappingsLoaded);
}

} // namespace
