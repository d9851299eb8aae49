#pragma once

struct GLFWwindow;

// Makes a real OpenGL 4.3 core context current on this thread, in a hidden window of
// the given size, with GLEW loaded. Created once per test process and reused; returns
// null when no display or no 4.3 driver is reachable (the caller then fails the test).
GLFWwindow* ensureGlContext(int width = 640, int height = 360);

// Fixture base for tests that need the context.
#include <gtest/gtest.h>
class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
    GLFWwindow* window = nullptr;
};
