#pragma once

// A real OpenGL 4.3 core context in a hidden window, for the tests, the benchmarks and
// the tools that render without showing anything. Made current on the calling thread
// and prepared exactly as the game prepares its own (prepareGlContext), so whatever the
// game's start-up leaves set is what these contexts see too.

struct GLFWwindow;

// Null when no display or no 4.3 driver is reachable; GLFW's reason is printed on
// standard error. The caller destroys the window and terminates GLFW when done.
GLFWwindow* openHiddenGlContext(int width, int height, const char* title);
