#pragma once

// The game as one object: start-up, the frame loop's passes and shutdown. The real loop
// (runGame) feeds each pass the clock, the keyboard and the gamepad; tests and tools feed
// it an injected frame time, injected held keys or an injected pad state, so both run
// the same pass code and play minutes of game time in seconds.
//
// Start-up is main's: the settings, the window on the current display (with its input
// callbacks), the sound system and the looping ambient sound, the physics world, the
// camera with its flashlight values, and the HUD. Everything lands in the process-wide
// variables (app/Globals.h, app/Physics.h), so one driver exists per process.

#include "app/FixedStep.h"
#include "app/GamepadMappings.h"
#include "app/Settings.h"
#include "level/LevelReader.h"
#include "render/AdaptiveScale.h"
#include "player/Gamepad.h"

#include <functional>
#include <string>

class FrameBudget;
struct GLFWwindow;

// Where a pass takes its frame time, held keys and gamepad state from.
class FrameInput {
public:
    virtual ~FrameInput() = default;
    // Loading has ended in this pass: the next frame time is measured from now.
    virtual void loadingEnded() = 0;
    // The length of the previous frame, asked once per pass before events are polled.
    virtual float frameTime() = 0;
    // W 1, S 2, A 4, D 8 held now; asked after events are polled.
    virtual int movementFlags() = 0;
    // Whether the player runs (left Shift); asked only when a movement key is held.
    virtual bool run() = 0;
    // The gamepad as it is now, asked once per pass after events are polled; no pad
    // unless a source has one.
    virtual GamepadState gamepad() { return {}; }
};

class GameDriver {
public:
    GameDriver() = default;
    GameDriver(const GameDriver&) = delete;
    GameDriver& operator=(const GameDriver&) = delete;

    // Brings the game up as main does. adjust, when given, changes the settings after
    // they are read and before the window opens (tests use small windows). Returns 0,
    // or 1 when the sound system cannot start (its message is then on standard error).
    int start(int argc, char** argv, const std::function<void(Settings&)>& adjust = {});

    // The first pass of the loop: the start picture shown, the level built from
    // positionsPath, the bloom targets made, then the rest of the pass with a frame time
    // of 0 and no key held.
    void firstPass(const std::string& positionsPath = positionsFilePath);

    // One pass of the loop with this frame time (seconds) and these keys held: flags
    // W 1, S 2, A 4, D 8; run is the left Shift key. No pad is plugged in.
    void pass(float frameSeconds, int movementFlags = 0, bool run = false);

    // One pass with this frame time and this gamepad state, no key held.
    void pass(float frameSeconds, const GamepadState& pad);

    // Passes of dt each until `seconds` of game time have gone by (the last one may
    // overshoot by less than dt).
    void play(float seconds, float dt, int movementFlags = 0, bool run = false);

    // One pass, in the real loop's order, with time and keys from input. Loads the level
    // first when this is the first pass.
    void runPass(FrameInput& input, const std::string& positionsPath = positionsFilePath);

    // Events through the callbacks the window has installed, as glfwPollEvents would
    // deliver them (a pass's own events are polled before anything else reads them).
    void sendKey(int key, int action);
    // Press then release.
    void tapKey(int key);
    void sendCursor(double x, double y);
    void sendMouseButton(int button, int action);

    bool closeRequested() const;

    // Frees the level (its objects with their GPU objects, textures and sounds, and the
    // particle systems), the post-processing programs and targets, the physics world,
    // the player and the HUD while the context exists, then ends the window system and
    // closes the sound context and device.
    void shutdown();

    // The player's extra gamepad mappings, read by start() when the file is there;
    // gamepadMappingsLoaded tells whether GLFW took them.
    std::string gamepadMappingsFile = gamepadMappingsPath;
    bool gamepadMappingsLoaded = false;
    // What the pad's rules remember between passes, in the world and in a view.
    GamepadMemory gamepadMemory;
    MenuPadMemory menuPadMemory;

    GLFWwindow* window = nullptr;
    bool firstFrame = true;
    // Sum of the frame times of every pass so far, those with a view open included (the
    // world stood still in them: deltaTime was 0).
    float gameTime = 0.0f;
    long passes = 0;       // passes run, the first included
    long physicsSteps = 0; // fixed physics steps taken so far
    FixedStepClock physicsClock{1.0f / 60.0f};
    bool glErrorReported = false; // some pass printed "GL ERROR DETECTED!!!"
    // Called in every pass once the frame is drawn and before it is swapped, when the
    // back buffer holds exactly this frame: tests and tools read pixels here.
    std::function<void()> frameDrawn;
    // With render_scale = auto: the scale the frame times choose, fed every pass, and
    // started from the frames timed at the end of loading.
    AdaptiveScale sceneScale{30.0f, 0.5f};
    // Seconds on the clock that times that frame; when empty, the window system's
    // (tests give another).
    std::function<double()> loadingClock;
    // When set, every pass is timed step by step into it (app/FrameBudget.h).
    FrameBudget* budget = nullptr;

private:
    // The pad's pass: in a view (options, calibration) it moves through the view, in the
    // world it turns, walks and acts. Returns the world's actions, none while a view is
    // open.
    GamepadActions padPass(const GamepadState& state, float frameSeconds);
    // Carries the settings the options view changed into the running game: the swap
    // interval, the projection, the flashlight's brightness, the listener's gain, the
    // scene's targets and the frame-rate rule.
    void applyChangedSettings();
    // With render_scale = auto: the unseen frame's cost (seconds, drawn at the floor),
    // or when that is too slow one more frame there, timed, chooses the scale of the
    // first frame shown.
    void startAtAffordableScale(double unseenFrameSeconds);
    double loadingTime() const;
    Settings applied; // the settings as the running game last took them
};

// Held keys of the real loop: the window's keyboard and GLFW's clock.
class GlfwFrameInput : public FrameInput {
public:
    explicit GlfwFrameInput(GLFWwindow* window) : window(window) {}
    void loadingEnded() override;
    float frameTime() override;
    int movementFlags() override;
    bool run() override;
    // The first joystick GLFW knows a gamepad mapping for; it may come and go between
    // any two passes.
    GamepadState gamepad() override;

private:
    GLFWwindow* window;
    FrameClock clock;
};
