#pragma once

#include <string>

struct GLFWwindow;

// The icon as the window manager sees it, from the window's _NET_WM_ICON property:
// "icon none", or "icon WxH aarrggbb" with the first pixel. Kept apart from the tests
// because the X11 headers' macros (None, Bool) clash with GoogleTest's names.
std::string windowIconFact(GLFWwindow* window);
