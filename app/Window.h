#pragma once

struct GLFWwindow;

// Opens the game window from the global settings with a current OpenGL 4.3 core
// context, GLEW loaded, the icon set, the cursor captured and the input callbacks
// installed. Ends the process on any failure.
GLFWwindow* createWindow();

// For the context current on this thread: loads GLEW and sets the state every upload
// relies on (rows of any byte length: unpack alignment 1, left so for good). False when
// GLEW cannot load. The game's window and every hidden context of the tools and tests
// go through it.
bool prepareGlContext();

// The swap interval the window's context is given: 1 (each swap waits for the monitor)
// with the settings' vsync on, 0 (as many frames as the machine makes) with it off.
int swapInterval();

// The window library's swap-interval call, through which createWindow gives the context
// swapInterval(). Tests put a recorder in front of it: the driver under Xvfb offers no
// swap control to read the interval back from.
extern void (*windowSwapIntervalCall)(int interval);
