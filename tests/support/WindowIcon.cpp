#include "support/WindowIcon.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>

struct GLFWwindow;

// GLFW's X11 accessors; its native header would also want the XRandR headers.
extern "C" Display* glfwGetX11Display(void);
extern "C" Window glfwGetX11Window(GLFWwindow* window);

std::string windowIconFact(GLFWwindow* window)
{
    Display* display = glfwGetX11Display();
    const Atom property = XInternAtom(display, "_NET_WM_ICON", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, glfwGetX11Window(window), property, 0, 1 << 16, False, XA_CARDINAL,
                                          &type, &format, &count, &after, &data);
    std::string fact = "icon none";
    // Format 32 properties come as one long per value: width, height, then ARGB pixels.
    if (status == Success && data != nullptr && format == 32 && count >= 3) {
        const unsigned long* values = reinterpret_cast<const unsigned long*>(data);
        char text[64];
        std::snprintf(text, sizeof text, "icon %lux%lu %08lx", values[0], values[1], values[2] & 0xFFFFFFFFul);
        fact = text;
    }
    if (data != nullptr)
        XFree(data);
    return fact;
}
