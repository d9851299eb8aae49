#include "support/GlContext.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

GLFWwindow* ensureGlContext(int width, int height)
{
    static GLFWwindow* window = nullptr;
    if (window != nullptr)
        return window;
    if (!glfwInit())
        return nullptr;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    window = glfwCreateWindow(width, height, "duskhall-test", nullptr, nullptr);
    if (window == nullptr)
        return nullptr;
    glfwMakeContextCurrent(window);
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK)
        return window = nullptr;
    glGetError();
    glViewport(0, 0, width, height);
    return window;
}

void GlTest::SetUp()
{
    window = ensureGlContext();
    ASSERT_NE(window, nullptr) << "no OpenGL 4.3 core context (is a display running?)";
    while (glGetError() != GL_NO_ERROR) {
    }
}
