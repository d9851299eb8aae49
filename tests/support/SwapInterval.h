#pragma once

struct GLFWwindow;

// The swap interval of the window's context now, as the driver reports it: 1 waits for
// the monitor, 0 does not; -1 when the driver cannot say.
int swapIntervalOf(GLFWwindow* window);
