#include "support/GlContext.h"

#include "support/HiddenGlContext.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

GLFWwindow* ensureGlContext(int width, int height)
{
    static GLFWwindow* window = nullptr;
    if (window == nullptr)
        window = openHiddenGlContext(width, height, "duskhall-test");
    // A game brought up by an earlier test of the same process made its own window's
    // context current, and destroying that window left none.
    if (window != nullptr)
        glfwMakeContextCurrent(window);
    return window;
}

void GlTest::SetUp()
{
    window = ensureGlContext();
    ASSERT_NE(window, nullptr) << "no OpenGL 4.3 core context (is a display running?)";
    while (glGetError() != GL_NO_ERROR) {
    }
}
