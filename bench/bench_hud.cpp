// The HUD as the game runs it at 1280x720: the per-frame update (battery drain, with and
// without the low-battery flicker) and the per-frame draw of the playing HUD with an
// icon, the three text lines and a centred message, and of a full-window screen; also
// what building the HUD costs at start-up (three fonts of 128 glyph textures, seven
// pictures, two programs, four sounds).
//
// Run under a display (Mesa llvmpipe under Xvfb is what the notes use), from the
// repository root, with sound on OpenAL Soft's null back end:
//   cmake --build build --target bench_hud
//   ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1920x1080x24" ./build/bench_hud
// Drawing benchmarks report milliseconds per frame in manual time, with glFinish after
// the measured work so the driver's queued rendering is counted.

#include "player/Gui.h"
#include "support/HiddenGlContext.h"

#include <AL/alut.h>
#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr int W = 1280;
constexpr int H = 720;
constexpr float frame = 1.0f / 60.0f;

GLFWwindow* window = nullptr;
std::unique_ptr<Gui> hud;

Gui& sharedGui()
{
    if (!hud) {
        hud = std::make_unique<Gui>(W, H);
        // The driver finishes uploads (glyph textures, pictures) on first use: draw every
        // state once so that no measured frame pays for it.
        hud->showMessage("Pick up Key");
        hud->hasKey = hud->hasResistance = true;
        for (bool* state : {&hud->showStartScreen, &hud->gameOver, &hud->gameEnded}) {
            *state = true;
            hud->draw(1.0f);
            *state = false;
        }
        hud->draw(1.0f);
        glFinish();
    }
    return *hud;
}

// One frame's update; lowBattery keeps the charge inside the flicker's last 3 s.
void BM_HudUpdate(benchmark::State& state)
{
    Gui& g = sharedGui();
    const bool lowBattery = state.range(0) != 0;
    const float refill = lowBattery ? 2.9f : 59.0f;
    g.batteryCharge = refill;
    for (auto _ : state) {
        g.update(frame);
        if (g.batteryCharge < refill - 1.0f)
            g.batteryCharge = refill;
        benchmark::DoNotOptimize(g.batteryCharge);
    }
}

// The playing HUD over a cleared frame: battery icon, count, percentage, key and
// resistor icons and an aiming message; or only the game-over picture.
void BM_HudDraw(benchmark::State& state)
{
    Gui& g = sharedGui();
    const bool screen = state.range(0) != 0;
    g.batteryCharge = 42.0f;
    g.batteryPercentText.setText(batteryPercentLabel(g.batteryCharge));
    g.hasKey = true;
    g.hasResistance = true;
    g.showMessage("Pick up Battery");
    g.gameOver = screen;
    glViewport(0, 0, W, H);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
        const auto start = std::chrono::steady_clock::now();
        g.draw(1.0f);
        glFinish();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    g.gameOver = false;
}

// What the game spends on the HUD in one frame: update, then draw.
void BM_HudUpdateAndDraw(benchmark::State& state)
{
    Gui& g = sharedGui();
    g.batteryCharge = 42.0f;
    g.hasKey = true;
    g.hasResistance = false;
    g.hasButton = true;
    g.showMessage("Insert the button into the panel");
    glViewport(0, 0, W, H);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
        const auto start = std::chrono::steady_clock::now();
        g.update(frame);
        g.draw(1.0f);
        glFinish();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (g.batteryCharge < 20.0f)
            g.batteryCharge = 42.0f;
    }
}

// Start-up: the whole HUD built from its files.
void BM_HudConstruction(benchmark::State& state)
{
    for (auto _ : state) {
        glFinish();
        const auto start = std::chrono::steady_clock::now();
        auto built = std::make_unique<Gui>(W, H);
        glFinish();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        built.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_HudUpdate)->ArgName("lowBattery")->Arg(0)->Arg(1);
BENCHMARK(BM_HudDraw)->ArgName("screen")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HudUpdateAndDraw)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HudConstruction)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    window = openHiddenGlContext(W, H, "duskhall-bench-hud");
    if (window == nullptr)
        return 1;
    if (!alutInit(&argc, argv)) {
        std::fprintf(stderr, "%s\n", alutGetErrorString(alutGetError()));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    hud.reset();
    alutExit();
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
