#include "support/SwapInterval.h"

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstring>

// GLFW's X11 accessor; its native header would also want the XRandR headers.
extern "C" Display* glfwGetX11Display(void);

namespace {

using QueryExtensionsString = const char* (*)(Display*, int);
using GetProcAddress = void* (*)(const unsigned char*);
using GetSwapInterval = int (*)();

bool listed(const char* list, const char* extension)
{
    const size_t length = std::strlen(extension);
    for (const char* at = std::strstr(list, extension); at != nullptr; at = std::strstr(at + 1, extension))
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    return false;
}

} // namespace

int swapIntervalOf(GLFWwindow* window)
{
    // From the GLX library GLFW has loaded (the tests link none themselves), through
    // GLX_MESA_swap_control: Mesa's software renderer answers that query, while its
    // GLX_SWAP_INTERVAL_EXT drawable query crashes.
    void* glx = dlopen("libGLX.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (glx == nullptr)
        glx = dlopen("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (glx == nullptr)
        return -1;
    const auto extensions = reinterpret_cast<QueryExtensionsString>(dlsym(glx, "glXQueryExtensionsString"));
    const auto address = reinterpret_cast<GetProcAddress>(dlsym(glx, "glXGetProcAddressARB"));
    Display* display = glfwGetX11Display();
    int interval = -1;
    if (extensions != nullptr && address != nullptr && display != nullptr) {
        const char* list = extensions(display, DefaultScreen(display));
        const auto get = reinterpret_cast<GetSwapInterval>(
            address(reinterpret_cast<const unsigned char*>("glXGetSwapIntervalMESA")));
        if (list != nullptr && listed(list, "GLX_MESA_swap_control") && get != nullptr) {
            glfwMakeContextCurrent(window);
            interval = get();
        }
    }
    dlclose(glx);
    return interval;
}
