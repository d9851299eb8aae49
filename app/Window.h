#pragma once

struct GLFWwindow;

// Opens the game window from the global settings with a current OpenGL 4.3 core
// context, GLEW loaded, the icon set, the cursor captured and the input callbacks
// installed. Ends the process on any failure.
GLFWwindow* createWindow();
