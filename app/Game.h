#pragma once

// Brings the game up, runs the frame loop until the window is asked to close, and shuts
// down. Returns the process exit code.
int runGame(int argc, char** argv);

#include <functional>

// Movement keys held this frame: W 1, S 2, A 4, D 8. `held` tells whether the GLFW key
// with that code is down; the window form asks GLFW.
struct GLFWwindow;
int movementFlags(const std::function<bool(int key)>& held);
int movementFlags(GLFWwindow* window);
