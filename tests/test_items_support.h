#pragma once

// The world the usable objects live in: the GL context, the physics scene, sound through
// OpenAL's null back end, the scene program, the player's Camera (the eye the aiming ray
// starts from) and the Gui with its inventory and message line.

#include "app/Globals.h"
#include "app/Physics.h"
#include "physics/Actor.h"
#include "player/Camera.h"
#include "player/Gui.h"
#include "player/Interaction.h"
#include "render/Shader.h"
#include "test_level_support.h"

#include <AL/alut.h>
#include <gtest/gtest.h>

#include <memory>

class ItemWorldTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        if (HasFatalFailure())
            return; // no display or context: the test reports it, nothing more runs
        ASSERT_TRUE(alutInit(nullptr, nullptr)) << alutGetErrorString(alutGetError());
        sceneShader = std::make_shared<Shader>("assets/shaders/phong.vert", "assets/shaders/phong.frag");
        camera = new Camera(45.0f, 640.0f / 360.0f, glm::vec3(0.0f, 0.5f, 0.0f));
        gui = new Gui(640, 360);
        focusedInteractable = nullptr;
    }
    void TearDown() override
    {
        delete gui;
        gui = nullptr;
        delete camera;
        camera = nullptr;
        sceneShader.reset();
        alutExit();
        WorldTest::TearDown();
    }

    // A pose along the view (the camera looks along -z) at the given distance from the
    // eye, moved sideways by the given amount.
    Pose ahead(float distance, float sideways = 0.0f) const
    {
        return Pose(camera->eyePosition() + glm::vec3(sideways, 0.0f, -distance));
    }

    static ALint sourceInt(ALuint source, ALenum what)
    {
        ALint value = 0;
        alGetSourcei(source, what, &value);
        return value;
    }
    static bool playing(ALuint source) { return sourceInt(source, AL_SOURCE_STATE) == AL_PLAYING; }

    std::shared_ptr<Shader> sceneShader;
};
