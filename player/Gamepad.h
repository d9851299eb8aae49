#pragma once

// The gamepad: what one pass of the loop sees of a standard pad (GamepadState, filled by
// the real loop from GLFW's gamepad mapping, or by a bot or test itself) and the rules
// that turn it into the player's actions (readGamepad). The rules are plain arithmetic on
// the state, the frame time and a little memory of the previous pass, so they are tested
// with numbers alone; the loop applies the result exactly where the keys and the mouse
// act (app/GameDriver).
//
// The default layout plays the whole game with no setting changed:
//
//   left stick        walk (the keys' four direction flags, the tilt scales the pace)
//   d-pad             walk, like W, S, A, D
//   left stick press  run until the walk stops; left trigger held: run
//   right stick       turn the view, degrees per second, fine near the centre
//   A, right trigger  use what is aimed at (acts on the press, like the left button)
//   X                 put in a spare battery (acts on the release, like Space)
//   Y                 glow on and off (acts on the release, like B)
//   Back held 1 s     quit; a short press does nothing
//   Start             open or close the options view
//
// While a view is open (options, or the brightness calibration reached from it) the pad
// moves through the view instead (readMenuPad): the d-pad or the left stick choose a row
// (Up, Down) and change it (Left, Right), held they repeat; A acts on the row, B closes
// the view, Start closes it too. The cheat has no button.

#include <array>

// One pass's view of the pad, laid out as GLFW's GLFWgamepadstate: axes and buttons are
// indexed by GLFW_GAMEPAD_AXIS_* and GLFW_GAMEPAD_BUTTON_*. Stick axes run from -1 to 1,
// x to the right and y downwards; triggers from -1 (released) to 1 (pulled fully). The
// default is a pad that is not there; a connected pad at rest has its triggers at -1.
struct GamepadState {
    bool connected = false;
    std::array<float, 6> axes{0.0f, 0.0f, 0.0f, 0.0f, -1.0f, -1.0f};
    std::array<bool, 15> buttons{};

    // A pad plugged in, untouched.
    static GamepadState atRest()
    {
        GamepadState pad;
        pad.connected = true;
        return pad;
    }
};

// The player's stick settings ([controls] stick_sensitivity, stick_dead_zone, invert_y).
struct StickTuning {
    float sensitivity = 180.0f; // degrees per second with the right stick fully over
    float deadZone = 0.2f;      // stick tilt (0 centre, 1 rim) that still counts as rest
    bool invertY = false;       // pushing the right stick up looks down
};

// What the rules remember from one pass to the next.
struct GamepadMemory {
    bool connected = false;
    std::array<bool, 15> held{}; // buttons down in the previous pass
    std::array<bool, 15> stale{}; // down since the pad arrived: ignored until let go
    bool rightTriggerPulled = false;
    bool runLatched = false;     // the left stick was pressed during this walk
    float backHeldFor = 0.0f;    // seconds Back has been held
    bool quitAsked = false;      // this hold of Back has already quit
};

// What the pad does in one pass.
struct GamepadActions {
    int movementFlags = 0; // WalkFlag bits, as the keys give them
    float pace = 0.0f;     // share of the keys' speed, 0 to 1 (1 at full tilt)
    bool run = false;
    float turnYaw = 0.0f;   // degrees to add to the view's yaw in this pass
    float turnPitch = 0.0f; // and to its pitch (up is positive)
    bool use = false;       // use what is aimed at
    bool reload = false;    // put in a spare battery
    bool switchGlow = false;
    bool quit = false;
};

// How long Back must be held to quit, seconds of game time.
inline constexpr float quitHoldSeconds = 1.0f;
// A stick tilted this far (of 1) counts as fully over: worn sticks and round gates on
// square axes seldom reach the rim itself.
inline constexpr float fullTilt = 0.95f;
// Trigger travel, 0 (released) to 1 (pulled), at which a trigger counts as pulled, and
// below which it counts as released again; the gap keeps a trigger resting near the
// middle from firing twice.
inline constexpr float triggerPulled = 0.5f;
inline constexpr float triggerReleased = 0.25f;

// The tilt of a stick past its dead zone, 0 (at rest) to 1 (fully over), from its two
// axes; the dead zone is round, so the stick's direction never biases it.
float stickTilt(float x, float y, float deadZone);

// The right stick's turn rate in degrees per second for a tilt of 0 to 1: the square of
// the tilt, so small tilts aim finely and a full tilt turns at the sensitivity.
float turnRate(float tilt, float sensitivity);
// The tilt that turns at this rate (the inverse of turnRate, for bots that aim by pad).
float tiltForTurnRate(float degreesPerSecond, float sensitivity);
// The stick position, distance from its centre, that gives this tilt past the dead zone.
float stickReachForTilt(float tilt, float deadZone);

// The pad's actions in a pass lasting frameSeconds. A pad that is gone acts as a pad at
// rest and forgets every button, so nothing stays held and no release fires; a pad that
// comes (back) with buttons already down acts on them only from their next press.
GamepadActions readGamepad(GamepadMemory& memory, const GamepadState& pad, float frameSeconds,
                           const StickTuning& tuning);

// The pad in a view: what one pass asks of the options or calibration view.
struct MenuPadActions {
    int rows = 0;        // -1 up, +1 down
    int change = 0;      // -1 left, +1 right
    bool act = false;    // A pressed
    bool back = false;   // B pressed
    bool toggle = false; // Start pressed: opens the options view, or closes what is open
};

// What the view's rules remember from one pass to the next: the buttons down before,
// and how long a direction has been held (for the repeat).
struct MenuPadMemory {
    bool connected = false;
    std::array<bool, 15> held{};
    int heldRows = 0;
    int heldChange = 0;
    float heldFor = 0.0f;
    float sinceRepeat = 0.0f;
};

// A held direction acts at once, then after this delay again and again at this interval:
// real seconds, as the frame times are while the world stands still.
inline constexpr float menuRepeatDelay = 0.4f;
inline constexpr float menuRepeatInterval = 0.1f;
// How far the left stick leans to count as a direction in a view.
inline constexpr float menuStickLean = 0.5f;

// The pad's asks in a view in a pass lasting frameSeconds. Buttons act on their press;
// buttons down as the pad arrives act only from their next press.
MenuPadActions readMenuPad(MenuPadMemory& memory, const GamepadState& pad, float frameSeconds);
