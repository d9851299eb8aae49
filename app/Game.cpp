#include "app/Game.h"

#include "app/GameDriver.h"

#include <GLFW/glfw3.h>

int movementFlags(const std::function<bool(int key)>& held)
{
    int flags = 0;
    if (held(GLFW_KEY_W))
        flags += 1;
    if (held(GLFW_KEY_S))
        flags += 2;
    if (held(GLFW_KEY_A))
        flags += 4;
    if (held(GLFW_KEY_D))
        flags += 8;
    return flags;
}

int movementFlags(GLFWwindow* window)
{
    return movementFlags([window](int key) { return glfwGetKey(window, key) == GLFW_PRESS; });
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
