#include "app/Game.h"

#include "app/FixedStep.h"
#include "app/Physics.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "app/Window.h"

#include <AL/al.h>
#include <AL/alut.h>
#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cstdio>

namespace {

void startAmbientSound()
{
    const ALuint buffer = alutCreateBufferFromFile("assets/audio/ambient.wav");
    ALuint source = 0;
    alGenSources(1, &source);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_PITCH, 1.0f);
    alSourcef(source, AL_GAIN, 0.15f);
    alSourcei(source, AL_LOOPING, AL_TRUE);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcePlay(source);
}

} // namespace

int movementFlags(GLFWwindow* window)
{
    int flags = 0;
    if (glfwGetKey(window, GLFW_KEY_W) == GLFW_PRESS)
        flags += 1;
    if (glfwGetKey(window, GLFW_KEY_S) == GLFW_PRESS)
        flags += 2;
    if (glfwGetKey(window, GLFW_KEY_A) == GLFW_PRESS)
        flags += 4;
    if (glfwGetKey(window, GLFW_KEY_D) == GLFW_PRESS)
        flags += 8;
    return flags;
}

int runGame(int argc, char** argv)
{
    // Linux gives the game no console window of its own to hide.
    loadSettings();
    GLFWwindow* window = createWindow();

    if (!alutInit(&argc, argv)) {
        std::fprintf(stderr, "%s\n", alutGetErrorString(alutGetError()));
        return 1;
    }
    startAmbientSound();
    initPhysics();

    lastCursorX = static_cast<float>(settings.width) * 0.5f;
    lastCursorY = static_cast<float>(settings.height) * 0.5f;

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);

    bool firstFrame = true;
    FrameClock frameClock;
    FixedStepClock physicsClock(1.0f / static_cast<float>(settings.refreshRate));

    while (!glfwWindowShouldClose(window)) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        if (firstFrame) {
            glfwSwapBuffers(window);
            firstFrame = false;
            frameClock.restart(static_cast<float>(glfwGetTime()));
        }

        deltaTime = frameClock.tick(static_cast<float>(glfwGetTime()));

        glfwPollEvents();

        const int flags = movementFlags(window);
        (void)flags;

        glfwSwapBuffers(window);

        for (int steps = physicsClock.advance(deltaTime); steps > 0; --steps)
            scene->step(physicsClock.step);

        if (glGetError() != GL_NO_ERROR) {
            std::fputs("GL ERROR DETECTED!!!\n", stdout);
            std::fflush(stdout);
        }
    }

    releasePhysics();
    glfwTerminate();
    return 0;
}
