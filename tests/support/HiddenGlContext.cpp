/*
 * Opens an invisible window with an OpenGL 4.3 core context, makes it current and prepares it,
 * returning null at the first step that fails.
 */
#include "support/HiddenGlContext.h"

#include "app/Window.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cstdio>

namespace {

void reportGlfwError(int code, const char* description)
{
    std::fprintf(stderr, "GLFW error 0x%x: %s\n", code, description);
}

} // namespace

GLFWwindow* openHiddenGlContext(int width, int height, const char* title)
{
    // Set before glfwInit, which GLFW allows, so that a failing initialisation is reported too.
    glfwSetErrorCallback(reportGlfwError);
    if (!glfwInit())
        return nullptr;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(width, height, title, nullptr, nullptr);
    if (window == nullptr)
        return nullptr;
    // Must come before prepareGlContext: OpenGL functions are loaded through the current context.
    glfwMakeContextCurrent(window);
    if (!prepareGlContext()) {
        std::fputs("GLEW could not load the OpenGL functions\n", stderr);
        glfwDestroyWindow(window);
        return nullptr;
    }
    glViewport(0, 0, width, height);
    return window;
}
