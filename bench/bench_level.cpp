// Loading the shipped level as the first pass of the frame loop does it: buildScene
// (the scene's programs, the particle systems, every object of "assets/positions.ini"
// with its model, textures and collider) followed by createBloomBuffers, with the GL
// context, the sound system and the physics world already up, as the game has them
// then. The goal is at most one second on this machine.
//
// Every sample is a fresh process, forked before anything is opened: the game loads its
// level once per run, so a second build in a warm process (shaders and textures already
// in the driver's caches, the allocator primed) would measure something the player never
// waits for. The file cache is warm in both, as it is from the second start of the game
// on. Each child times its own work with the steady clock and hands the milliseconds
// back through a pipe.
//
// Run from the repository root under a display (Mesa llvmpipe under Xvfb is what the
// notes use):
//   cmake -S . -B build -DDUSKHALL_BENCH=ON && cmake --build build --target bench_level
//   xvfb-run -a -s "-screen 0 1920x1080x24" ./build/bench_level
// Reported: the median and spread of 5 repetitions, milliseconds per load.

#include "app/Globals.h"
#include "app/Physics.h"
#include "app/Settings.h"
#include "level/SceneAssembly.h"
#include "render/FrameComposer.h"
#include "support/HiddenGlContext.h"

#include <AL/alut.h>
#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// Runs work in a forked child and returns the milliseconds it reports, or a negative
// number when the child could not do it.
template <typename Work>
double millisecondsInChild(Work work)
{
    int channel[2];
    if (pipe(channel) != 0)
        return -1.0;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const double ms = work();
        const ssize_t written = write(channel[1], &ms, sizeof ms);
        _exit(written == sizeof ms ? 0 : 1);
    }
    close(channel[1]);
    double ms = -1.0;
    if (child < 0 || read(channel[0], &ms, sizeof ms) != sizeof ms)
        ms = -1.0;
    close(channel[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    return ms;
}

// What start-up has made by the time the first pass builds the level: the settings,
// a context of the window's size, the sound system and the physics world.
bool startLikeTheGame()
{
    loadSettings();
    if (openHiddenGlContext(static_cast<int>(settings.width), static_cast<int>(settings.height), "bench_level") ==
        nullptr)
        return false;
    glEnable(GL_DEPTH_TEST);
    if (!alutInit(nullptr, nullptr)) {
        std::fprintf(stderr, "%s\n", alutGetErrorString(alutGetError()));
        return false;
    }
    initPhysics();
    return true;
}

double timeFirstPassLoad()
{
    if (!startLikeTheGame())
        return -1.0;
    const Clock::time_point start = Clock::now();
    buildScene();
    createBloomBuffers();
    glFinish();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (glGetError() != GL_NO_ERROR) {
        std::fputs("GL ERROR DETECTED!!!\n", stderr);
        return -1.0;
    }
    return ms;
}

void BM_FirstPassLoad(benchmark::State& state)
{
    for (auto _ : state) {
        const double ms = millisecondsInChild(timeFirstPassLoad);
        if (ms < 0.0) {
            state.SkipWithError("the level could not be loaded (run from the repository root under a display)");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

} // namespace

BENCHMARK(BM_FirstPassLoad)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false);

BENCHMARK_MAIN();
