#pragma once

struct GLFWwindow;

// The window's input callbacks. GLFW calls them on the main thread inside glfwPollEvents.
void keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
void cursorPositionCallback(GLFWwindow* window, double x, double y);
// mouseButtonCallback lives with the aiming ray in player/Interaction.h.
