// Loading the shipped level as the first pass of the frame loop does it: buildScene
// (the scene's programs, the particle systems, every object of "assets/positions.ini"
// with its model, textures and collider) followed by createBloomBuffers, with the GL
// context, the sound system and the physics world already up, as the game has them
// then (BM_FirstPassLoad). Beside it the start-up before that pass, through the game
// driver as main runs it: settings, window, sound and ambient loop, physics, camera and
// HUD (BM_StartUpThroughGui). And the game's whole first pass after that, as the player
// waits for it, through the first frame of play (BM_FirstPassToTheFirstFrame). The goal
// for each is at most one second on this machine.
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
// Reported: the median and spread of 5 repetitions, milliseconds per load, and as cpu_ms
// the processor time of each sample's whole process.

#include "app/GameDriver.h"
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
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// What one sample cost: the child's own wall-clock measure of its work, and the
// processor time the whole child used (its start included, llvmpipe's threads counted),
// which a machine busy with other work inflates much less than the wall clock.
struct Sample {
    double ms = -1.0;
    double cpuMs = 0.0;
};

// Runs work in a forked child; ms is negative when the child could not do it.
template <typename Work>
Sample sampleInChild(Work work)
{
    Sample sample;
    int channel[2];
    if (pipe(channel) != 0)
        return sample;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const double ms = work();
        const ssize_t written = write(channel[1], &ms, sizeof ms);
        _exit(written == sizeof ms ? 0 : 1);
    }
    close(channel[1]);
    if (child < 0 || read(channel[0], &sample.ms, sizeof sample.ms) != sizeof sample.ms)
        sample.ms = -1.0;
    close(channel[0]);
    int status = 0;
    rusage usage{};
    if (child > 0 && wait4(child, &status, 0, &usage) == child)
        sample.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    return sample;
}

// One fresh process per iteration; the counter cpu_ms is the child's processor time.
void measureInChildren(benchmark::State& state, double (*work)(), const char* failure)
{
    double cpuMs = 0.0;
    for (auto _ : state) {
        const Sample sample = sampleInChild(work);
        if (sample.ms < 0.0) {
            state.SkipWithError(failure);
            return;
        }
        state.SetIterationTime(sample.ms / 1000.0);
        cpuMs += sample.cpuMs;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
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
    measureInChildren(state, timeFirstPassLoad,
                      "the level could not be loaded (run from the repository root under a display)");
}

// The game's own start-up, up to the first pass; the window opens on the display.
double timeStartUp()
{
    const Clock::time_point start = Clock::now();
    GameDriver game;
    if (game.start(0, nullptr) != 0)
        return -1.0;
    glFinish();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_StartUpThroughGui(benchmark::State& state)
{
    measureInChildren(state, timeStartUp, "the game could not start (run from the repository root under a display)");
}

// The game's whole first pass after start-up, as the player waits for it: the start
// picture shown, the level built, everything the frames need made and drawn once unseen,
// the scale chosen, and the first frame of play drawn and swapped.
double timeFirstPassToTheFirstFrame()
{
    GameDriver game;
    if (game.start(0, nullptr) != 0)
        return -1.0;
    glFinish();
    const Clock::time_point start = Clock::now();
    game.firstPass();
    glFinish();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_FirstPassToTheFirstFrame(benchmark::State& state)
{
    measureInChildren(state, timeFirstPassToTheFirstFrame,
                      "the game could not start (run from the repository root under a display)");
}

} // namespace

BENCHMARK(BM_StartUpThroughGui)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false);

BENCHMARK(BM_FirstPassLoad)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false);

BENCHMARK(BM_FirstPassToTheFirstFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false);

BENCHMARK_MAIN();
