#pragma once

// Small level and model files written by the tests, and the world the scene assembly
// needs: the GL context, the physics scene and empty global lists.

#include "app/Globals.h"
#include "app/Physics.h"
#include "support/GlContext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

// Writes text to a file under the test's temporary directory and returns its path.
inline std::string writeFixture(const std::string& name, const std::string& text)
{
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "duskhall_level" / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// The game never destroys its objects; the tests keep each test's objects reachable
// here, as the game's lists do, and start the next test with empty lists.
inline void retireSceneObjects()
{
    // Never freed, so that the leak checker still finds the objects through them at exit.
    static std::vector<Object3D*>& retiredObjects = *new std::vector<Object3D*>;
    static std::vector<ParticleSystem*>& retiredSystems = *new std::vector<ParticleSystem*>;
    retiredObjects.insert(retiredObjects.end(), objects.begin(), objects.end());
    retiredSystems.insert(retiredSystems.end(), particleSystems.begin(), particleSystems.end());
    objects.clear();
    particleSystems.clear();
    handParticleSystem = nullptr;
}

class WorldTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        if (HasFatalFailure())
            return; // no display or context: the test reports it, nothing more runs
        initPhysics();
        retireSceneObjects();
    }
    void TearDown() override
    {
        retireSceneObjects();
        blurShader.reset();
        bloomShader.reset();
        releasePhysics();
    }
};
