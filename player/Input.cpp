#include "player/Input.h"

#include "app/Globals.h"

#include <GLFW/glfw3.h>

void keyCallback(GLFWwindow* window, int key, int /*scancode*/, int action, int /*mods*/)
{
    if (action != GLFW_PRESS)
        return;
    if (key == GLFW_KEY_ESCAPE)
        glfwSetWindowShouldClose(window, GLFW_TRUE);
}

void cursorPositionCallback(GLFWwindow* /*window*/, double x, double y)
{
    lastCursorX = static_cast<float>(x);
    lastCursorY = static_cast<float>(y);
}
