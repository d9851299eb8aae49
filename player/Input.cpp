#include "player/Input.h"

#include "app/Globals.h"
#include "app/Settings.h"
#include "player/Camera.h"
#include "player/Gui.h"
#include "player/Interaction.h"

#include <GLFW/glfw3.h>

bool firstCursorEvent = true;
bool cheatUsed = false;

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

} // namespace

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
