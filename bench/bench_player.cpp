// The player's share of a frame at 1280x720 on this machine's GL driver: updatePlayer
// (the capsule's move with its hit reports, the listener, the footsteps, the neon
// flicker and the HUD's battery update) and the HUD's draw, while the player walks and
// turns over a floor with a wall ring, the neon flickering and the battery in its last
// ten seconds (the percentage blinks, the low-battery flicker runs).

#include "app/Globals.h"
#include "app/Physics.h"
#include "app/Settings.h"
#include "physics/Scene.h"
#include "player/Camera.h"
#include "player/Gui.h"
#include "support/HiddenGlContext.h"

#include <AL/alut.h>
#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr float frame = 1.0f / 60.0f;

void addBox(const glm::vec3& lo, const glm::vec3& hi)
{
    const glm::vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                            {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    const uint32_t faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    std::vector<glm::vec3> positions(std::begin(c), std::end(c));
    std::vector<uint32_t> indices;
    for (const auto& f : faces)
        indices.insert(indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    Shape* shape = scene->createTriangleMeshShape(positions, indices, {0.5f, 0.6f});
    shape->setQueryFilterData({1, 0, 0, 0});
    Actor* actor = scene->createStaticActor(Pose{});
    actor->attachShape(*shape);
    scene->addActor(*actor);
}

// A room of 12 x 12 m with a floor at y = -0.5, the player standing in it.
struct PlayerWorld {
    GLFWwindow* window = nullptr;

    PlayerWorld()
    {
        settings = Settings{};
        window = openHiddenGlContext(1280, 720, "bench_player");
        if (window == nullptr || !alutInit(nullptr, nullptr)) {
            std::fputs("bench_player needs a display with OpenGL 4.3 and a sound back end\n", stderr);
            std::exit(1);
        }
        initPhysics();
        addBox({-6.0f, -1.0f, -6.0f}, {6.0f, -0.5f, 6.0f});
        addBox({-6.5f, -0.5f, -6.5f}, {6.5f, 3.0f, -6.0f});
        addBox({-6.5f, -0.5f, 6.0f}, {6.5f, 3.0f, 6.5f});
        addBox({-6.5f, -0.5f, -6.0f}, {-6.0f, 3.0f, 6.0f});
        addBox({6.0f, -0.5f, -6.0f}, {6.5f, 3.0f, 6.0f});
        camera = createCamera();
        gui = new Gui(1280, 720);
        camera->neonTubeOff = false; // power restored: the neon flickers
        deltaTime = frame;
        glEnable(GL_DEPTH_TEST);
    }
};

PlayerWorld& world()
{
    static PlayerWorld instance;
    return instance;
}

// Walking in a circle (W held, the view turning) with the battery between 9 and 2 s.
void playerFrame(int64_t index)
{
    camera->yaw += 0.6f;
    camera->updateVectors();
    camera->walk(1, false);
    if (gui->batteryCharge < 2.0f)
        gui->batteryCharge = 9.0f;
    updatePlayer();
    (void)index;
}

void BM_UpdatePlayer(benchmark::State& state)
{
    world();
    int64_t index = 0;
    for (auto _ : state)
        playerFrame(index++);
}

void BM_HudDraw(benchmark::State& state)
{
    world();
    gui->showMessage("Pick up Battery");
    gui->hasKey = true;
    gui->hasButton = true;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gui->draw(settings.brightness);
        glFinish();
    }
}

void BM_UpdatePlayerAndHud(benchmark::State& state)
{
    world();
    gui->showMessage("Pick up Battery");
    int64_t index = 0;
    for (auto _ : state) {
        playerFrame(index++);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gui->draw(settings.brightness);
        glFinish();
    }
}

} // namespace

BENCHMARK(BM_UpdatePlayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HudDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdatePlayerAndHud)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
