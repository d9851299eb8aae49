#pragma once

struct GLFWwindow;

// The window's input callbacks. GLFW calls them on the main thread inside glfwPollEvents.
// Walking is not here: the frame loop polls W, S, A, D and Shift itself.

// The next cursor event only records the position (the first one would otherwise turn
// the view by the jump from the window centre to wherever the pointer is).
extern bool firstCursorEvent;
// F10 works once per run.
extern bool cheatUsed;

// [controls] toggle_run: whether a Left Shift press has switched running on.
extern bool runToggledOn;
// Whether the player runs this frame, given whether Left Shift is held: the held key, or
// with toggle_run the state its presses have switched to.
bool runRequested(bool shiftHeld);

// Acts on releases only: Space reloads the flashlight, B switches the glow, Escape asks
// the window to close, F10 gives the cheat once. Presses, repeats and other keys do
// nothing. Beside them: G opens and leaves the brightness calibration, and P the options
// view; while a view is open every key is its own (Up, Down, Left, Right, Enter, Escape)
// and the world's keys do nothing; with toggle_run, a Left Shift press switches running.
void keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
// Mouse look, 0.1 degree per cursor unit, pitch held within +-89 degrees; then the
// aiming ray follows the new view.
void cursorPositionCallback(GLFWwindow* window, double x, double y);
// mouseButtonCallback lives with the aiming ray in player/Interaction.h.

// The pad's asks while a view may be open (player/Gamepad.h, readMenuPad): Start opens
// the options view; in it the d-pad or left stick choose and change a row, A acts, B or
// Start close it; in the calibration Up and Down change the gamma and A, B or Start leave.
struct MenuPadActions;
void padOnViews(const MenuPadActions& pad);

// The actions behind the keys, shared with the gamepad (player/Gamepad.h).
// Space: one spare battery into the flashlight; nothing at all without a spare.
void reloadFlashlight();
// B: the glow on or off.
void switchGlow();
// Turns the view by these degrees, pitch held within +-89; the aiming ray is the
// caller's to refresh.
void turnView(float yawDegrees, float pitchDegrees);
