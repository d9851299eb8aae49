#include "app/Window.h"

#include "app/Fatal.h"
#include "app/Settings.h"
#include "player/Input.h"
#include "player/Interaction.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <stb/stb_image.h>

namespace {

void setWindowIcon(GLFWwindow* window)
{
    GLFWimage icon{};
    int channels = 0;
    icon.pixels = stbi_load("assets/icon.png", &icon.width, &icon.height, &channels, 4);
    // A missing or broken icon keeps the desktop's default icon.
    if (icon.pixels == nullptr)
        return;
    glfwSetWindowIcon(window, 1, &icon);
    stbi_image_free(icon.pixels);
}

} // namespace

bool prepareGlContext()
{
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK)
        return false;
    // GLEW probes extensions through a call that core profiles reject; drop that error so
    // the frame loop does not report it as ours.
    glGetError();
    // Glyph bitmaps and odd-sized pictures have rows that are not a multiple of 4 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return true;
}

void (*windowSwapIntervalCall)(int interval) = glfwSwapInterval;

int swapInterval()
{
    // With vsync off the loop runs as fast as the machine goes; the game plays the same
    // at any frame rate.
    return settings.vsync ? 1 : 0;
}

GLFWwindow* createWindow()
{
    if (!glfwInit())
        fatalError("Failed to init glfw.");

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_REFRESH_RATE, static_cast<int>(settings.refreshRate));
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    glfwWindowHint(GLFW_SAMPLES, static_cast<int>(settings.samples));
    // The X11 class names the desktop entry (io.github.duskhall.Duskhall.desktop, whose
    // StartupWMClass says the same), so docks and task bars tie the window to its entry.
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "io.github.duskhall.Duskhall");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "duskhall");

    GLFWmonitor* monitor = settings.fullscreen ? glfwGetPrimaryMonitor() : nullptr;
    GLFWwindow* window = glfwCreateWindow(static_cast<int>(settings.width), static_cast<int>(settings.height),
                                          "Duskhall", monitor, nullptr);
    if (window == nullptr) {
        glfwTerminate();
        fatalError("Failed to open window.");
    }

    setWindowIcon(window);
    glfwMakeContextCurrent(window);

    if (!prepareGlContext())
        fatalError("Failed to initialize glew.");

    windowSwapIntervalCall(swapInterval());

    glViewport(0, 0, static_cast<GLsizei>(settings.width), static_cast<GLsizei>(settings.height));

    glfwSetKeyCallback(window, keyCallback);
    glfwSetCursorPosCallback(window, cursorPositionCallback);
    glfwSetMouseButtonCallback(window, mouseButtonCallback);
    glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_DISABLED);
    return window;
}
