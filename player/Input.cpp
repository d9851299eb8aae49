#include "player/Input.h"

#include "app/Globals.h"
#include "app/Settings.h"
#include "player/Camera.h"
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
// then). Returns whether the key was the view's.
bool calibrationKey(int key, int action)
{
    if (gui == nullptr)
        return false; // a window without the game (its own tests)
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
    case GLFW_KEY_ESCAPE:
        if (action == GLFW_RELEASE)
            view.leave();
        return true;
    default:
        return false;
    }
}

} // namespace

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
    // A toggled run switches at the press, as a held run starts there; repeats do nothing.
    if (key == GLFW_KEY_LEFT_SHIFT && action == GLFW_PRESS && settings.toggleRun)
        runToggledOn = !runToggledOn;
    if (calibrationKey(key, action))
        return;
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

    turnView(dx, dy);
    updateFocus();
}
