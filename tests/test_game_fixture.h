#pragma once

// The whole game brought up by the game driver exactly as main does it (settings,
// window on the test display, sound on OpenAL Soft's null back end, physics, camera,
// HUD) in a small window, for tests that play it pass by pass with injected frame times.

#include "app/GameDriver.h"
#include "app/Globals.h"
#include "app/Physics.h"
#include "app/Settings.h"
#include "app/SoundSources.h"
#include "level/SceneAssembly.h"
#include "render/FrameComposer.h"
#include "player/Camera.h"
#include "player/Gui.h"
#include "player/Input.h"
#include "test_physics_fixtures.h"

#include <AL/alut.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

class GameTest : public ::testing::Test {
protected:
    static constexpr int width = 320;
    static constexpr int height = 180;

    void SetUp() override { startGame(); }
    void TearDown() override { endGame(); }

    // Brings a game up in a window of its own. Each test normally has a process of its
    // own; endGame and these resets keep several games in one process honest too.
    // adjust, when given, changes the settings read further, as the player's file would.
    void startGame(int windowWidth = width, int windowHeight = height,
                   const std::function<void(Settings&)>& adjust = nullptr)
    {
        objects.clear();
        particleSystems.clear();
        firstCursorEvent = true;
        cheatUsed = false;
        bloomEnabled = true;
        game = std::make_unique<GameDriver>();
        game->gamepadMappingsFile = gamepadMappings;
        ASSERT_EQ(game->start(0, nullptr,
                              [&](Settings& s) {
                                  s.width = unsigned(windowWidth);
                                  s.height = unsigned(windowHeight);
                                  s.fullscreen = false;
                                  // Injected frame times are no measure of this
                                  // machine: the pictures are the full ones.
                                  s.renderScale = 1.0f;
                                  if (adjust)
                                      adjust(s);
                              }),
                  0);
        step = game->physicsClock.step;
        // The frame timed at the end of loading takes no time on this clock, so with
        // render_scale = auto every test starts at the full picture however busy the
        // machine is; tests of that start give a clock of their own.
        game->loadingClock = [] { return 0.0; };
    }

    // The game's own shutdown ends GLFW, which unloads the GL driver; the leak checker
    // can then no longer tell the driver's leaks from ours. So GLFW stays, and everything
    // the game made stays reachable to the end of the process; but the GPU
    // objects held by names outside the objects (the post-processing programs, the bloom
    // targets) are deleted now, while their context is current: deleted later, in the
    // next game's context, the same numbers would name that game's objects.
    void endGame()
    {
        if (!game)
            return;
        releaseSceneGpuObjects();
        releaseBloomBuffers();
        // The object lists die with the other statics before the leak check runs, and
        // the game never frees what they hold: keep it reachable to the end.
        static auto* keptObjects = new std::vector<Object3D*>();
        static auto* keptParticles = new std::vector<ParticleSystem*>();
        keptObjects->insert(keptObjects->end(), objects.begin(), objects.end());
        keptParticles->insert(keptParticles->end(), particleSystems.begin(), particleSystems.end());
        // So are the player, the HUD and the physics world: the next game's start
        // overwrites the globals that hold them.
        struct World {
            Camera* camera;
            Gui* gui;
            Scene* scene;
        };
        static auto* keptWorlds = new std::vector<World>();
        keptWorlds->push_back({camera, gui, scene});
        objects.clear();
        particleSystems.clear();
        releaseSoundSources();
        alutExit();
        // Its window goes: its input callbacks would otherwise go on turning whichever
        // camera is current with the events the display still sends it.
        glfwDestroyWindow(game->window);
        game->window = nullptr;
        static auto* keptGames = new std::vector<std::unique_ptr<GameDriver>>();
        keptGames->push_back(std::move(game));
    }

    // A level file with no objects in it.
    static std::string emptyLevel()
    {
        const std::string path = ::testing::TempDir() + "duskhall_empty_positions.ini";
        std::ofstream(path) << "; nothing placed\n";
        return path;
    }

    // The first pass on the empty level.
    void loadEmptyLevel() { game->firstPass(emptyLevel()); }

    // A solid floor whose top is at y = top under the whole play area.
    void addFloor(float top = -0.5f)
    {
        physics_test::Mesh mesh;
        mesh.box({-50.0f, top - 0.5f, -50.0f}, {50.0f, top, 50.0f});
        Shape* shape = scene->createTriangleMeshShape(mesh.positions, mesh.indices, physics_test::staticMaterial);
        shape->setQueryFilterData(physics_test::solid);
        Actor* actor = scene->createStaticActor(Pose{});
        actor->attachShape(*shape);
        scene->addActor(*actor);
    }

    glm::vec3 foot() const { return glm::vec3(camera->controller->getFootPosition()); }

    // For tests that steer without the cursor. The display's own pointer events (another
    // test's window coming up on the same display, the focus changing) reach the game
    // whenever a pass polls and turn the view by chance; without the window's cursor
    // callback they are dropped. The view is set back to look along -z, level.
    void holdTheView()
    {
        glfwSetCursorPosCallback(game->window, nullptr);
        camera->yaw = -90.0f;
        camera->pitch = 0.0f;
        camera->updateVectors();
    }

    std::unique_ptr<GameDriver> game;
    // The player's gamepad mappings file the next game reads at start.
    std::string gamepadMappings = gamepadMappingsPath;
    float step = 1.0f / 60.0f;
};
