#include "player/Gamepad.h"

#include "player/Camera.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>

namespace {

// The eight directions of the walk's flags, clockwise from straight ahead in steps of
// 45 degrees: a stick pointing within 22.5 degrees of one walks that way.
constexpr int sectorFlags[8] = {
    WalkForward, WalkForward | WalkRight, WalkRight, WalkBackward | WalkRight,
    WalkBackward, WalkBackward | WalkLeft, WalkLeft, WalkForward | WalkLeft,
};

int stickFlags(float x, float y)
{
    // Stick y grows downwards; 0 degrees is ahead, 90 to the right.
    const float degrees = std::atan2(x, -y) * 57.2957795f;
    const int sector = static_cast<int>(std::lround(degrees / 45.0f));
    return sectorFlags[(sector % 8 + 8) % 8];
}

int dpadFlags(const GamepadState& pad)
{
    int flags = 0;
    if (pad.buttons[GLFW_GAMEPAD_BUTTON_DPAD_UP])
        flags |= WalkForward;
    if (pad.buttons[GLFW_GAMEPAD_BUTTON_DPAD_DOWN])
        flags |= WalkBackward;
    if (pad.buttons[GLFW_GAMEPAD_BUTTON_DPAD_LEFT])
        flags |= WalkLeft;
    if (pad.buttons[GLFW_GAMEPAD_BUTTON_DPAD_RIGHT])
        flags |= WalkRight;
    return flags;
}

float triggerTravel(float axis)
{
    return (std::clamp(axis, -1.0f, 1.0f) + 1.0f) * 0.5f;
}

} // namespace

float stickTilt(float x, float y, float deadZone)
{
    const float reach = std::hypot(x, y);
    if (!(reach > deadZone))
        return 0.0f;
    const float span = fullTilt - deadZone;
    return span > 0.0f ? std::min((reach - deadZone) / span, 1.0f) : 1.0f;
}

float turnRate(float tilt, float sensitivity)
{
    return tilt * tilt * sensitivity;
}

float tiltForTurnRate(float degreesPerSecond, float sensitivity)
{
    if (!(degreesPerSecond > 0.0f) || !(sensitivity > 0.0f))
        return 0.0f;
    return std::min(std::sqrt(degreesPerSecond / sensitivity), 1.0f);
}

float stickReachForTilt(float tilt, float deadZone)
{
    if (!(tilt > 0.0f))
        return 0.0f;
    return deadZone + std::min(tilt, 1.0f) * (fullTilt - deadZone);
}

GamepadActions readGamepad(GamepadMemory& memory, const GamepadState& pad, float frameSeconds,
                           const StickTuning& tuning)
{
    GamepadActions actions;
    if (!pad.connected) {
        memory = GamepadMemory{};
        return actions;
    }
    const bool rightTrigger = memory.rightTriggerPulled
                                  ? triggerTravel(pad.axes[GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER]) >= triggerReleased
                                  : triggerTravel(pad.axes[GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER]) >= triggerPulled;
    if (!memory.connected) {
        // Whatever is down as the pad arrives counts as already seen.
        memory.connected = true;
        memory.held = pad.buttons;
        memory.stale = pad.buttons;
        memory.rightTriggerPulled = rightTrigger;
        memory.backHeldFor = 0.0f;
        memory.quitAsked = pad.buttons[GLFW_GAMEPAD_BUTTON_BACK];
    }
    auto pressed = [&](int button) { return pad.buttons[button] && !memory.held[button]; };
    auto released = [&](int button) { return !pad.buttons[button] && memory.held[button] && !memory.stale[button]; };

    // Walking: the d-pad as the keys, else the left stick, its tilt setting the pace.
    const float walkTilt =
        stickTilt(pad.axes[GLFW_GAMEPAD_AXIS_LEFT_X], pad.axes[GLFW_GAMEPAD_AXIS_LEFT_Y], tuning.deadZone);
    if (const int flags = dpadFlags(pad); flags != 0) {
        actions.movementFlags = flags;
        actions.pace = 1.0f;
    } else if (walkTilt > 0.0f) {
        actions.movementFlags = stickFlags(pad.axes[GLFW_GAMEPAD_AXIS_LEFT_X], pad.axes[GLFW_GAMEPAD_AXIS_LEFT_Y]);
        actions.pace = walkTilt;
    }
    // Holding a stick in while tilting it is hard on the thumb: a press runs until the
    // walk stops.
    if (actions.movementFlags == 0)
        memory.runLatched = false;
    else if (pressed(GLFW_GAMEPAD_BUTTON_LEFT_THUMB))
        memory.runLatched = true;
    actions.run = memory.runLatched || pad.buttons[GLFW_GAMEPAD_BUTTON_LEFT_THUMB] ||
                  triggerTravel(pad.axes[GLFW_GAMEPAD_AXIS_LEFT_TRIGGER]) >= triggerPulled;

    // Turning: a rate per second, so the view turns alike at every frame rate.
    const float rx = pad.axes[GLFW_GAMEPAD_AXIS_RIGHT_X];
    const float ry = pad.axes[GLFW_GAMEPAD_AXIS_RIGHT_Y];
    if (const float tilt = stickTilt(rx, ry, tuning.deadZone); tilt > 0.0f) {
        const float degrees = turnRate(tilt, tuning.sensitivity) * frameSeconds;
        const float reach = std::hypot(rx, ry);
        actions.turnYaw = degrees * rx / reach;
        actions.turnPitch = degrees * -ry / reach * (tuning.invertY ? -1.0f : 1.0f);
    }

    actions.use = pressed(GLFW_GAMEPAD_BUTTON_A) || (rightTrigger && !memory.rightTriggerPulled);
    actions.reload = released(GLFW_GAMEPAD_BUTTON_X);
    actions.switchGlow = released(GLFW_GAMEPAD_BUTTON_Y);

    // Quitting takes a deliberate hold; one hold quits once.
    if (pad.buttons[GLFW_GAMEPAD_BUTTON_BACK]) {
        memory.backHeldFor += frameSeconds;
        if (memory.backHeldFor >= quitHoldSeconds && !memory.quitAsked) {
            actions.quit = true;
            memory.quitAsked = true;
        }
    } else {
        memory.backHeldFor = 0.0f;
        memory.quitAsked = false;
    }

    memory.held = pad.buttons;
    for (size_t i = 0; i < memory.stale.size(); ++i)
        memory.stale[i] = memory.stale[i] && pad.buttons[i];
    memory.rightTriggerPulled = rightTrigger;
    return actions;
}

namespace {

// The direction a view reads from the pad: the d-pad, else the left stick leaned past
// menuStickLean along its stronger axis.
void menuDirection(const GamepadState& pad, int& rows, int& change)
{
    rows = 0;
    change = 0;
    if (pad.buttons[GLFW_GAMEPAD_BUTTON_DPAD_UP])
        rows = -1;
    else if (pad.buttons[GLFW_GAMEPAD_BUTTON_DPAD_DOWN])
        rows = 1;
    else if (pad.buttons[GLFW_GAMEPAD_BUTTON_DPAD_LEFT])
        change = -1;
    else if (pad.buttons[GLFW_GAMEPAD_BUTTON_DPAD_RIGHT])
        change = 1;
    if (rows != 0 || change != 0)
        return;
    const float x = pad.axes[GLFW_GAMEPAD_AXIS_LEFT_X];
    const float y = pad.axes[GLFW_GAMEPAD_AXIS_LEFT_Y];
    if (std::fabs(y) >= std::fabs(x) && std::fabs(y) >= menuStickLean)
        rows = y > 0.0f ? 1 : -1;
    else if (std::fabs(x) > std::fabs(y) && std::fabs(x) >= menuStickLean)
        change = x > 0.0f ? 1 : -1;
}

} // namespace

MenuPadActions readMenuPad(MenuPadMemory& memory, const GamepadState& pad, float frameSeconds)
{
    MenuPadActions actions;
    if (!pad.connected) {
        memory = MenuPadMemory{};
        return actions;
    }
    if (!memory.connected) {
        memory.connected = true;
        memory.held = pad.buttons;
    }
    auto pressed = [&](int button) { return pad.buttons[button] && !memory.held[button]; };
    actions.act = pressed(GLFW_GAMEPAD_BUTTON_A);
    actions.back = pressed(GLFW_GAMEPAD_BUTTON_B);
    actions.toggle = pressed(GLFW_GAMEPAD_BUTTON_START);

    int rows = 0;
    int change = 0;
    menuDirection(pad, rows, change);
    const float seconds = std::isfinite(frameSeconds) ? std::max(frameSeconds, 0.0f) : 0.0f;
    if (rows != memory.heldRows || change != memory.heldChange) {
        // A new direction acts at once.
        memory.heldRows = rows;
        memory.heldChange = change;
        memory.heldFor = 0.0f;
        memory.sinceRepeat = 0.0f;
        actions.rows = rows;
        actions.change = change;
    } else if (rows != 0 || change != 0) {
        // Held: once the delay is over, one step per interval that went by, at most one
        // a pass so that a long frame does not skip rows.
        memory.heldFor += seconds;
        if (memory.heldFor >= menuRepeatDelay) {
            memory.sinceRepeat += seconds;
            if (memory.sinceRepeat >= menuRepeatInterval) {
                memory.sinceRepeat = std::fmod(memory.sinceRepeat, menuRepeatInterval);
                actions.rows = rows;
                actions.change = change;
            }
        }
    }
    memory.held = pad.buttons;
    return actions;
}
