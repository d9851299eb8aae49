#include "player/Input.h"

#include "app/Globals.h"
#include "app/Settings.h"
#include "player/Camera.h"
#include "player/Gamepad.h"
#include "player/Gui.h"
#include "player/Interaction.h"

#include <GLFW/glfw3.h>

bool firstCursorEvent = true;
bool cheatUsed = false;
bool runToggledOn = false;

namespace {

constexpr float pitchLimit = 89.0f; // straight up or down would make the view's right vector degenerate

void useCheat()
{
    if (cheatUsed)
        return;
    cheatUsed = true;
    gui->showMessage("I'm a noob and need cheats!");
    gui->addBattery(true);
    gui->hasKey = true;
    gui->hasButton = true;
    gui->hasResistance = true;
}

// The brightness calibration: G opens and leaves it; while it is open, Up and Down (held
// keys repeat) change the gamma, and Enter or Escape leave it (Escape does not quit
// then); every other key is the view's too, as the world stands still. Returns whether
// the key was the view's.
bool calibrationKey(int key, int action)
{
    CalibrationView& view = gui->calibration;
    if (key == GLFW_KEY_G) {
        if (action == GLFW_RELEASE)
            view.toggle();
        return true;
    }
    if (!view.open)
        return false;
    switch (key) {
    case GLFW_KEY_UP:
    case GLFW_KEY_DOWN:
        if (action != GLFW_RELEASE)
            view.adjust(key == GLFW_KEY_UP ? 1 : -1);
        return true;
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER:
    case GLFW_KEY_ESCAPE:
        if (action == GLFW_RELEASE)
            view.leave();
        return true;
    default:
        return true;
    }
}

void actOnOption()
{
    if (gui->options.act() == OptionAction::Calibrate && !gui->calibration.open)
        gui->calibration.toggle();
}

// The options view: P opens and closes it; while it is open, Up and Down choose a row,
// Left and Right change it (held keys repeat), Enter acts on it, Escape closes the view
// (and does not quit); every other key is the view's too. Returns whether the key was
// the view's.
bool optionsKey(int key, int action)
{
    OptionsView& view = gui->options;
    if (key == GLFW_KEY_P) {
        if (action == GLFW_RELEASE)
            view.toggle();
        return true;
    }
    if (!view.open)
        return false;
    const bool pressOrRepeat = action != GLFW_RELEASE;
    switch (key) {
    case GLFW_KEY_UP:
    case GLFW_KEY_DOWN:
        if (pressOrRepeat)
            view.moveFocus(key == GLFW_KEY_UP ? -1 : 1);
        break;
    case GLFW_KEY_LEFT:
    case GLFW_KEY_RIGHT:
        if (pressOrRepeat)
            view.change(key == GLFW_KEY_LEFT ? -1 : 1);
        break;
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER:
        if (action == GLFW_RELEASE)
            actOnOption();
        break;
    case GLFW_KEY_ESCAPE:
        if (action == GLFW_RELEASE)
            view.close();
        break;
    default:
        break;
    }
    return true;
}

// The views first: the calibration over the options view, then the options view.
bool viewKey(int key, int action)
{
    if (gui == nullptr)
        return false; // a window without the game (its own tests)
    return calibrationKey(key, action) || optionsKey(key, action);
}

} // namespace

void padOnViews(const MenuPadActions& pad)
{
    CalibrationView& calibration = gui->calibration;
    OptionsView& options = gui->options;
    if (calibration.open) {
        // Up brightens as the key does; A, B and Start return to the options.
        if (pad.rows != 0)
            calibration.adjust(-pad.rows);
        if (pad.act || pad.back || pad.toggle)
            calibration.leave();
        return;
    }
    if (!options.open) {
        if (pad.toggle)
            options.toggle();
        return;
    }
    if (pad.back || pad.toggle) {
        options.close();
        return;
    }
    if (pad.rows != 0)
        options.moveFocus(pad.rows);
    if (pad.change != 0)
        options.change(pad.change);
    if (pad.act)
        actOnOption();
}

bool runRequested(bool shiftHeld)
{
    return settings.toggleRun ? runToggledOn : shiftHeld;
}

void reloadFlashlight()
{
    if (gui->reload())
        camera->flashlightOn = true;
}

void switchGlow()
{
    bloomEnabled = !bloomEnabled;
}

void turnView(float yawDegrees, float pitchDegrees)
{
    camera->yaw += yawDegrees;
    camera->pitch += pitchDegrees;
    if (camera->pitch > pitchLimit)
        camera->pitch = pitchLimit;
    if (camera->pitch < -pitchLimit)
        camera->pitch = -pitchLimit;
    camera->updateVectors();
}

void keyCallback(GLFWwindow* window, int key, int /*scancode*/, int action, int /*mods*/)
{
    if (viewKey(key, action))
        return;
    // A toggled run switches at the press, as a held run starts there; repeats do nothing.
    if (key == GLFW_KEY_LEFT_SHIFT && action == GLFW_PRESS && settings.toggleRun)
        runToggledOn = !runToggledOn;
    if (action != GLFW_RELEASE)
        return;
    switch (key) {
    case GLFW_KEY_SPACE:
        // Nothing at all happens without a spare battery, not even a sound.
        reloadFlashlight();
        break;
    case GLFW_KEY_B:
        switchGlow();
        break;
    case GLFW_KEY_ESCAPE:
        glfwSetWindowShouldClose(window, GLFW_TRUE);
        break;
    case GLFW_KEY_F10:
        useCheat();
        break;
    default:
        break;
    }
}

void cursorPositionCallback(GLFWwindow* /*window*/, double x, double y)
{
    const float cursorX = static_cast<float>(x);
    const float cursorY = static_cast<float>(y);
    if (firstCursorEvent) {
        lastCursorX = cursorX;
        lastCursorY = cursorY;
        firstCursorEvent = false;
    }
    // Screen y grows downwards, pitch upwards; an inverted view turns the other way.
    const float dx = (cursorX - lastCursorX) * settings.mouseSensitivity;
    const float dy = (lastCursorY - cursorY) * settings.mouseSensitivity * (settings.invertY ? -1.0f : 1.0f);
    lastCursorX = cursorX;
    lastCursorY = cursorY;
    // While a view is open the pointer only moves: the view turns from where it is when
    // the view closes.
    if (gui != nullptr && gui->viewOpen())
        return;

    turnView(dx, dy);
    updateFocus();
}
