#pragma once

// Brings the game up, runs the frame loop until the window is asked to close, and shuts
// down. Returns the process exit code.
int runGame(int argc, char** argv);

// Movement keys held this frame: W 1, S 2, A 4, D 8.
struct GLFWwindow;
int movementFlags(GLFWwindow* window);
