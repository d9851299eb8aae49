// One frame of the shipped level from the start view, as the frame loop draws it: every
// placed object and both particle systems into the two HDR targets, the ten blur passes,
// the composite and the HUD, at 1280x720 and 640x360. Every stage is the game's own code
// (buildScene, Camera, render/FrameComposer); only the reference blur shader is the
// benchmark's: the textbook nine-fetch Gaussian our two-fetch pass is measured against,
// in the same run.
//
// Run under a display (Mesa llvmpipe under Xvfb is what the notes use), from the
// repository root (the level and its assets are read from assets/):
//   cmake -S . -B build -DDUSKHALL_BENCH=ON && cmake --build build --target bench_frame
//   xvfb-run -a -s "-screen 0 1920x1080x24" ./build/bench_frame
// The reference shader is written to /tmp/duskhall-bench-frame/ at start. Each
// benchmark reports milliseconds per frame (manual time, glFinish after the measured
// work), five repetitions with their median, and cpu_ms: the processor time of the whole
// process (the rasteriser's threads included), which a busy machine stretches far less
// than the wall clock. Arguments: the size, naive (the reference blur), listorder (1:
// the plain frame, every object lit in list order and every blur pass over the whole
// target; 0: the game's frame) and scale (render_scale in percent). BM_WholeFrame renders our
// frame and the reference frame in turns and reports both and their ratio (ours /
// naive) as counters, and fps; BM_ScenePass, BM_BlurPasses (share_drawn: the part of the
// glow targets the passes ran over), BM_Composite and BM_Hud give each stage's share of
// the frame; BM_ScenePassByKind each kind of object's milliseconds and fragments.

#include "app/Globals.h"
#include "app/Physics.h"
#include "app/Settings.h"
#include "level/SceneAssembly.h"
#include "player/Camera.h"
#include "player/Gui.h"
#include "render/FrameComposer.h"
#include "render/ParticleSystem.h"
#include "render/Shader.h"
#include "support/HiddenGlContext.h"
#include "world/Object3D.h"

#include <AL/alut.h>
#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace {

const std::string benchDirectory = "/tmp/duskhall-bench-frame/";

// The textbook blur the reference frame uses: one pass samples a Gaussian at whole-texel
// offsets -4..4, nine fetches. It stands for the same bell as our pass, so the two
// frames glow alike: our pass averages texels -2, -1, +1 and +2 with a quarter each,
// a spread (variance) of (4 + 1 + 1 + 4) / 4 texels squared.
constexpr double blurPassVariance = 2.5;
constexpr int naiveBlurRadius = 4;

// exp(-i^2 / (2 variance)) for i = 0..radius, scaled so the nine taps sum to one.
std::vector<double> gaussianWeights()
{
    std::vector<double> weights;
    double total = 0.0;
    for (int i = 0; i <= naiveBlurRadius; ++i) {
        weights.push_back(std::exp(-double(i * i) / (2.0 * blurPassVariance)));
        total += i == 0 ? weights.back() : 2.0 * weights.back();
    }
    for (double& w : weights)
        w /= total;
    return weights;
}

std::string naiveBlurSource()
{
    const std::vector<double> weights = gaussianWeights();
    std::ostringstream source;
    source.precision(10);
    source << "#version 430 core\n"
              "uniform sampler2D image;\n"
              "uniform bool horizontal;\n"
              "in vec2 texCoord;\n"
              "out vec4 fragColor;\n"
              "const float weights["
           << weights.size() << "] = float[](";
    for (size_t i = 0; i < weights.size(); ++i)
        source << (i == 0 ? "" : ", ") << weights[i];
    source << ");\n"
              "void main()\n"
              "{\n"
              "    vec2 texel = 1.0 / vec2(textureSize(image, 0));\n"
              "    vec2 stepSize = horizontal ? vec2(texel.x, 0.0) : vec2(0.0, texel.y);\n"
              "    vec3 sum = texture(image, texCoord).rgb * weights[0];\n"
              "    for (int i = 1; i < "
           << weights.size()
           << "; ++i) {\n"
              "        sum += texture(image, texCoord + stepSize * float(i)).rgb * weights[i];\n"
              "        sum += texture(image, texCoord - stepSize * float(i)).rgb * weights[i];\n"
              "    }\n"
              "    fragColor = vec4(sum, 1.0);\n"
              "}\n";
    return source.str();
}

// Everything the first pass of the frame loop has made by the time the first real frame
// is drawn: the settings, a window-sized context, the sound system, the physics world,
// the player at the start with the flashlight lit, the shipped level and its bloom
// targets. Then a second of game time passes (the crates settle, the sparks reach their
// steady number) so the frame measured is the one the player looks at.
struct BenchWorld {
    GLFWwindow* window = nullptr;
    CameraMatrices view;
    std::shared_ptr<Shader> ourBlur;
    std::shared_ptr<Shader> naiveBlur;
    int width = 0;
    int height = 0;
    int scalePercent = 0;
    std::map<std::pair<int, int>, Gui*> huds; // one per resolution, as the game makes one per window
};

BenchWorld* world = nullptr;

bool openWorld()
{
    if (world != nullptr)
        return world->window != nullptr;
    world = new BenchWorld;
    loadSettings();
    world->window = openHiddenGlContext(static_cast<int>(settings.width), static_cast<int>(settings.height),
                                        "bench_frame");
    if (world->window == nullptr || !alutInit(nullptr, nullptr))
        return false;
    glEnable(GL_DEPTH_TEST);
    initPhysics();
    camera = createCamera();

    buildScene();
    world->ourBlur = blurShader;
    std::filesystem::create_directories(benchDirectory);
    std::ofstream(benchDirectory + "naive_blur.frag") << naiveBlurSource();
    world->naiveBlur = std::make_shared<Shader>("assets/shaders/quad.vert", benchDirectory + "naive_blur.frag");

    const float step = 1.0f / static_cast<float>(settings.refreshRate);
    deltaTime = step;
    for (int frame = 0; frame < static_cast<int>(settings.refreshRate); ++frame) {
        camera->update(step);
        for (ParticleSystem* system : particleSystems)
            system->update(step);
        scene->step(step);
    }
    world->view.view = camera->getViewMatrix();
    world->view.projection = camera->projection;
    return glGetError() == GL_NO_ERROR;
}

// Targets of the wanted size (the game's code releases the previous ones); the window
// keeps its size and the passes draw into its lower-left corner, as every pass uses the
// viewport.
void useResolution(int width, int height, int scalePercent = 100)
{
    if (world->width == width && world->height == height && world->scalePercent == scalePercent)
        return;
    settings.width = static_cast<uint32_t>(width);
    settings.height = static_cast<uint32_t>(height);
    settings.renderScale = static_cast<float>(scalePercent) / 100.0f;
    createBloomBuffers();
    glViewport(0, 0, width, height);
    world->width = width;
    world->height = height;
    world->scalePercent = scalePercent;
    Gui*& hud = world->huds[{width, height}];
    if (hud == nullptr)
        hud = new Gui(width, height);
    gui = hud;
}

// The three stages of the game's frame, apart, so each can be timed on its own.
void scenePass()
{
    renderScenePass(world->view);
}

enum Variant { ours = 0, naive = 1 };

// The benchmarks' arguments: width, height, naive blur, scene order (0 depth first, the
// game's; 1 plain list order), render scale in percent.
void useArguments(const benchmark::State& state)
{
    useResolution(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                  static_cast<int>(state.range(4)));
    blurShader = state.range(2) == naive ? world->naiveBlur : world->ourBlur;
    setSceneOrder(state.range(3) == 0 ? SceneOrder::DepthFirst : SceneOrder::ListOrder);
}

// Processor time of the whole process, the driver's rasteriser threads included: the
// work a frame costs, which a busy machine stretches far less than the wall clock.
double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1.0e6;
}

template <typename Work>
void measure(benchmark::State& state, Work work, void (*prepare)() = nullptr)
{
    if (!openWorld()) {
        state.SkipWithError("no OpenGL 4.3 context (run under a display, e.g. xvfb-run)");
        return;
    }
    useArguments(state);
    if (prepare != nullptr)
        prepare();
    work(); // warm the caches and the shader variants up
    glFinish();
    const double cpuStart = processCpuMs();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        glFinish();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["cpu_ms"] = (processCpuMs() - cpuStart) / double(state.iterations());
    if (glGetError() != GL_NO_ERROR)
        state.SkipWithError("GL error");
}

// Our frame and the reference frame take turns, so both see the same machine; the
// counters give each one's median milliseconds and their ratio.
void BM_WholeFrame(benchmark::State& state)
{
    if (!openWorld()) {
        state.SkipWithError("no OpenGL 4.3 context (run under a display, e.g. xvfb-run)");
        return;
    }
    useArguments(state);
    auto timeFrame = [](const std::shared_ptr<Shader>& blur) {
        blurShader = blur;
        const auto start = std::chrono::steady_clock::now();
        renderFrame(world->view);
        glFinish();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    timeFrame(world->ourBlur);
    timeFrame(world->naiveBlur);
    std::vector<double> oursMs, naiveMs, oursCpuMs;
    for (auto _ : state) {
        const double cpuStart = processCpuMs();
        oursMs.push_back(timeFrame(world->ourBlur));
        oursCpuMs.push_back(processCpuMs() - cpuStart);
        naiveMs.push_back(timeFrame(world->naiveBlur));
        state.SetIterationTime(oursMs.back() / 1000.0);
    }
    auto median = [](std::vector<double> values) {
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    if (glGetError() != GL_NO_ERROR)
        state.SkipWithError("GL error");
    state.counters["ours_ms"] = median(oursMs);
    state.counters["cpu_ms"] = median(oursCpuMs);
    state.counters["fps"] = 1000.0 / median(oursMs);
    state.counters["naive_ms"] = median(naiveMs);
    state.counters["ratio"] = median(oursMs) / median(naiveMs);
}
// The fragments behind the milliseconds, counted by the driver in one more pass: those
// that passed their tests in all of the pass's steps (samples_k, thousands).
void countScenePassWork(benchmark::State& state)
{
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_SAMPLES_PASSED, query);
    scenePass();
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint64 samples = 0;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &samples);
    glDeleteQueries(1, &query);
    state.counters["samples_k"] = double(samples) / 1000.0;
}

void BM_ScenePass(benchmark::State& state)
{
    measure(state, scenePass);
    countScenePassWork(state);
}
void BM_BlurPasses(benchmark::State& state)
{
    // The scene pass runs once first so the blur reads a real bright target.
    measure(state, renderBlurPasses, scenePass);
    state.counters["share_drawn"] = glowShareDrawn();
    state.SetLabel(state.range(2) == naive ? "naive blur" : "our blur");
}
void BM_Composite(benchmark::State& state)
{
    measure(state, [] { renderComposite(); });
}
void BM_Hud(benchmark::State& state)
{
    measure(state, [] { gui->draw(settings.brightness); });
}

// Where the scene pass goes, object by object in list order: the milliseconds each
// kind of object takes (drawn alone, plainly, with a glFinish after each) and the
// fragments each kind has shaded, in list order and with the depth-first order (the
// fragments that pass "less or equal" against the whole opaque depth). Counters:
// <kind>_ms, <kind>_frags_list, <kind>_frags_depthfirst, in thousands of fragments.
std::string kindName(const Object3D& object)
{
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status);
    std::string result = status == 0 && name != nullptr ? name : typeid(object).name();
    std::free(name);
    return result;
}

void BM_ScenePassByKind(benchmark::State& state)
{
    if (!openWorld()) {
        state.SkipWithError("no OpenGL 4.3 context (run under a display, e.g. xvfb-run)");
        return;
    }
    useArguments(state);
    GLuint query = 0;
    glGenQueries(1, &query);
    auto countFragments = [&](Object3D* object) {
        glBeginQuery(GL_SAMPLES_PASSED, query);
        object->draw(deltaTime);
        glEndQuery(GL_SAMPLES_PASSED);
        GLuint samples = 0;
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &samples);
        return double(samples);
    };
    std::map<std::string, double> ms, listFragments, depthFirstFragments;
    for (auto _ : state) {
        setSceneOrder(SceneOrder::ListOrder);
        renderScenePass(world->view); // warm
        glBindFramebuffer(GL_FRAMEBUFFER, frameTargets().sceneFramebuffer);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
        double total = 0.0;
        for (Object3D* object : objects) {
            const auto start = std::chrono::steady_clock::now();
            const double fragments = countFragments(object);
            glFinish();
            const double spent = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            ms[kindName(*object)] += spent;
            listFragments[kindName(*object)] += fragments;
            total += spent;
        }
        // The depth first order lights only what passes against the finished depth.
        setSceneOrder(SceneOrder::DepthFirst);
        renderScenePass(world->view);
        glBindFramebuffer(GL_FRAMEBUFFER, frameTargets().sceneFramebuffer);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        setSceneOrder(SceneOrder::ListOrder);
        for (Object3D* object : objects)
            depthFirstFragments[kindName(*object)] += countFragments(object);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        setSceneOrder(SceneOrder::DepthFirst);
        state.SetIterationTime(total / 1000.0);
    }
    glDeleteQueries(1, &query);
    const double runs = double(state.iterations());
    for (const auto& [kind, value] : ms) {
        state.counters[kind + "_ms"] = value / runs;
        state.counters[kind + "_frags_list"] = listFragments[kind] / runs / 1000.0;
        state.counters[kind + "_frags_depthfirst"] = depthFirstFragments[kind] / runs / 1000.0;
    }
}

void resolutions(benchmark::internal::Benchmark* b, bool bothBlurs, bool orders = false, bool scales = false)
{
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{640, 360}}) {
        for (int order : orders ? std::vector<int>{0, 1} : std::vector<int>{0}) {
            b->Args({w, h, ours, order, 100});
            if (bothBlurs)
                b->Args({w, h, naive, order, 100});
        }
        if (scales && w == 1280)
            b->Args({w, h, ours, 0, 50});
    }
    b->ArgNames({"width", "height", "naive", "listorder", "scale"})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0)
        ->Repetitions(5);
}

} // namespace

BENCHMARK(BM_WholeFrame)->Apply([](auto* b) { resolutions(b, false, true, true); });
BENCHMARK(BM_ScenePass)->Apply([](auto* b) { resolutions(b, false, true, true); });
BENCHMARK(BM_BlurPasses)->Apply([](auto* b) { resolutions(b, true, false, true); });
BENCHMARK(BM_Composite)->Apply([](auto* b) { resolutions(b, false, false, true); });
BENCHMARK(BM_Hud)->Apply([](auto* b) { resolutions(b, false); });
BENCHMARK(BM_ScenePassByKind)
    ->Args({1280, 720, 0, 0, 100})
    ->ArgNames({"width", "height", "naive", "listorder", "scale"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
