#include "app/Game.h"

#include "app/GameDriver.h"

#include <GLFW/glfw3.h>

int movementFlags(GLFWwindow* window)
{
    int flags = 0;
    if (glfwGetKey(window, GLFW_KEY_W) == GLFW_PRESS)
        flags += 1;
    if (glfwGetKey(window, GLFW_KEY_S) == GLFW_PRESS)
        flags += 2;
    if (glfwGetKey(window, GLFW_KEY_A) == GLFW_PRESS)
        flags += 4;
    if (glfwGetKey(window, GLFW_KEY_D) == GLFW_PRESS)
        flags += 8;
    return flags;
}

int runGame(int argc, char** argv)
{
    GameDriver game;
    if (const int status = game.start(argc, argv); status != 0)
        return status;

    // A close request (Escape or the window's button) is seen at the end of a pass, so
    // that pass still renders, swaps and simulates.
    GlfwFrameInput input(game.window);
    while (!game.closeRequested())
        game.runPass(input);

    game.shutdown();
    return 0;
}
