#pragma once

// The player's own gamepad mappings: a file in the SDL game-controller database format
// beside the settings file, for pads that GLFW's built-in database does not know. One
// mapping a line:
//
//   GUID,name,a:b0,b:b1,...,leftx:a0,lefty:a1,...,platform:Linux,
//
// with the GUID as 32 hexadecimal digits, then the pad's name, then fields of the form
// element:input, where the input is a button (b3), an axis (a2, optionally +a2 or -a2
// for one half, a2~ inverted) or a hat direction (h0.4). Blank lines and lines starting
// with # are comments. The file is optional: missing, it changes nothing; lines that do
// not have this form are left out, so one bad line never costs the others or the game.

#include <string>

inline const std::string gamepadMappingsPath = "assets/gamecontrollerdb.txt";

// The well-formed mapping lines of text, each ending in a line break; `rejected` counts
// the lines left out (comments and blank lines are neither).
std::string wellFormedMappings(const std::string& text, int& rejected);

// Reads the file at path, if there is one, and hands its well-formed lines to GLFW
// (glfwUpdateGamepadMappings; GLFW must be initialised). Returns true when at least one
// mapping was handed over and GLFW accepted the lot: its call succeeded and it reported
// no error meanwhile. A file with lines left out says so in one line on standard output.
bool loadGamepadMappings(const std::string& path = gamepadMappingsPath);
