// Frame passes on the GL driver: the scene pass into the two HDR targets, the ten blur
// passes and the composite, at 1280x720 and 640x360; ours against the same frame with a
// naive nine-fetch blur, in the same run. Every stage is the game's own frame code
// (render/FrameComposer); only the reference blur shader is the benchmark's.
//
// Run under a display (Mesa llvmpipe under Xvfb is what the numbers in the notes use):
//   cmake -S . -B build -DDUSKHALL_BENCH=ON && cmake --build build --target bench_frame
//   xvfb-run -a -s "-screen 0 1920x1080x24" ./build/bench_frame
// from the repository root (the shaders are read from assets/shaders/). Pictures and the
// reference blur shader are written to /tmp/duskhall-bench-frame/ at start. Each
// benchmark reports milliseconds per frame (manual time, glFinish after the measured
// work). BM_WholeFrame renders our frame and the reference frame in turns and reports
// both medians and their ratio (ours / naive) as counters; BM_ScenePass, BM_BlurPasses
// (naive:0 ours, naive:1 the reference) and BM_Composite break the frame down.

#include "app/Globals.h"
#include "render/FrameComposer.h"
#include "render/Material.h"
#include "render/Mesh.h"
#include "render/ParticleSystem.h"
#include "render/Shader.h"
#include "support/HiddenGlContext.h"
#include "world/Object3D.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

void writePicture(const std::string& path, int side, int channels, auto pixel)
{
    std::vector<unsigned char> data(static_cast<size_t>(side * side * channels));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int c = 0; c < channels; ++c)
                data[static_cast<size_t>((y * side + x) * channels + c)] = pixel(x, y, c);
    stbi_write_png(path.c_str(), side, side, channels, data.data(), side * channels);
}

void writeBenchFiles()
{
    std::filesystem::create_directories(benchDirectory);
    std::ofstream(benchDirectory + "naive_blur.frag") << naiveBlurSource();
    // Stained concrete, its bumps, and a spark.
    writePicture(benchDirectory + "concrete.png", 256, 3, [](int x, int y, int c) {
        const int grain = (x * 73 + y * 151 + (x * y) % 97) % 41;
        return static_cast<unsigned char>(90 + grain + c * 6);
    });
    writePicture(benchDirectory + "concrete_normal.png", 256, 3, [](int x, int y, int c) {
        const float nx = std::sin(x * 0.3f) * 0.3f, ny = std::cos(y * 0.21f) * 0.3f;
        const float v = c == 0 ? nx : c == 1 ? ny : 1.0f;
        return static_cast<unsigned char>((v * 0.5f + 0.5f) * 255.0f);
    });
    writePicture(benchDirectory + "spark.png", 16, 4, [](int x, int y, int c) {
        const float d = std::hypot(x - 7.5f, y - 7.5f) / 7.5f;
        const float a = std::max(0.0f, 1.0f - d);
        return static_cast<unsigned char>(c == 3 ? a * 255.0f : c == 2 ? 120 : 255);
    });
}

// A box from min to max with per-face normals, uvs and tangents.
MeshData box(glm::vec3 low, glm::vec3 high)
{
    MeshData data;
    const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& n : normals) {
        const glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::normalize(glm::cross(glm::vec3(0, 1, 0), n));
        const glm::vec3 v = glm::cross(n, u);
        const glm::vec3 centre = (low + high) * 0.5f + n * (high - low) * 0.5f;
        const glm::vec3 half = (high - low) * 0.5f;
        const float su = std::abs(glm::dot(u, half)), sv = std::abs(glm::dot(v, half));
        const uint32_t first = static_cast<uint32_t>(data.positions.size());
        for (int corner = 0; corner < 4; ++corner) {
            const float a = corner == 0 || corner == 3 ? -1.0f : 1.0f;
            const float b = corner < 2 ? -1.0f : 1.0f;
            data.positions.push_back(centre + u * (a * su) + v * (b * sv));
            data.normals.push_back(n);
            data.uvs.emplace_back(a * su, b * sv);
            data.tangents.push_back(u);
        }
        data.indices.insert(data.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
    return data;
}

// Draws its meshes with the scene shader and the lights a dark corridor would have.
class BenchObject : public Object3D {
public:
    BenchObject(std::vector<Mesh> meshes, std::shared_ptr<Shader> shader, const CameraMatrices& camera)
        : meshes(std::move(meshes)), shader(std::move(shader)), camera(camera)
    {
    }

    Shape* buildShape(const char*) override { return nullptr; }

    void draw(float) override
    {
        glUseProgram(shader->programId);
        shader->setUniform("modelMatrix", glm::mat4(1.0f));
        shader->setUniform(glm::vec3(0.5f, 0.125f, 0.0f), "pointLights[0].color");
        shader->setUniform(glm::vec3(-3.95f, 1.2f, -1.75f), "pointLights[0].position");
        shader->setUniform(glm::vec3(1.0f, 0.7f, 1.8f), "pointLights[0].attenuation");
        shader->setUniform(1, "amountOfPointLights");
        shader->setUniform("viewMatrix", camera.view);
        shader->setUniform("projectionMatrix", camera.projection);
        shader->setUniform(glm::vec3(0.0f, 1.75f, 4.0f), "camera.position");
        shader->setUniform(1.0f, "camera.brightnessModifier");
        shader->setUniform(glm::vec3(camera.view[0][2], camera.view[1][2], camera.view[2][2]), "camera.direction");
        shader->setUniform(1.0f, "camera.brightness");
        shader->setUniform(glm::vec3(1.0f, 1.0f, 0.95f), "camera.intensity");
        shader->setUniform(1.0f, "camera.innerCutOff");
        shader->setUniform(std::cos(glm::radians(25.0f)), "camera.outerCutOff");
        shader->setUniform(glm::vec3(1.0f, 0.045f, 0.0075f), "camera.attenuation");
        for (const Mesh& mesh : meshes)
            mesh.draw(shader);
        glUseProgram(0);
    }

    std::vector<Mesh> meshes;
    std::shared_ptr<Shader> shader;
    const CameraMatrices& camera;
};

struct BenchWorld {
    GLFWwindow* window = nullptr;
    CameraMatrices camera;
    std::shared_ptr<Shader> scene;
    std::shared_ptr<Shader> ourBlur;
    std::shared_ptr<Shader> naiveBlur;
    std::vector<std::unique_ptr<BenchObject>> things;
    std::unique_ptr<ParticleSystem> sparks;
    int width = 0;
    int height = 0;
};

BenchWorld* world = nullptr;

bool openWorld()
{
    if (world != nullptr)
        return world->window != nullptr;
    world = new BenchWorld;
    world->window = openHiddenGlContext(1280, 720, "bench_frame");
    if (world->window == nullptr)
        return false;
    glEnable(GL_DEPTH_TEST);

    writeBenchFiles();
    world->scene = std::make_shared<Shader>("assets/shaders/phong.vert", "assets/shaders/phong.frag");
    world->ourBlur = std::make_shared<Shader>("assets/shaders/quad.vert", "assets/shaders/blur.frag");
    world->naiveBlur = std::make_shared<Shader>("assets/shaders/quad.vert", benchDirectory + "naive_blur.frag");
    bloomShader = std::make_shared<Shader>("assets/shaders/quad.vert", "assets/shaders/bloom.frag");

    const auto concrete = std::make_shared<Material>(glm::vec3(0.2f), glm::vec3(0.7f), glm::vec3(0.6f), 64.0f, 1.0f,
                                                     "", benchDirectory + "concrete.png", "", "",
                                                     benchDirectory + "concrete_normal.png");
    const auto crate = std::make_shared<Material>(glm::vec3(0.2f), glm::vec3(0.45f, 0.3f, 0.2f), glm::vec3(0.3f),
                                                  16.0f, 1.0f, "", benchDirectory + "concrete.png", "", "", "");
    const auto lamp = std::make_shared<Material>(glm::vec3(3.0f, 2.6f, 2.0f), glm::vec3(1.0f), glm::vec3(0.0f), 0.0f,
                                                 1.0f, "", "", "", "", "");
    // A corridor: floor, ceiling, two walls and a back wall, boxes along the walls and
    // a lamp strip overhead.
    std::vector<Mesh> room;
    room.emplace_back(box({-3, -0.1f, -20}, {3, 0, 6}), concrete);
    room.emplace_back(box({-3, 3, -20}, {3, 3.1f, 6}), concrete);
    room.emplace_back(box({-3.1f, 0, -20}, {-3, 3, 6}), concrete);
    room.emplace_back(box({3, 0, -20}, {3.1f, 3, 6}), concrete);
    room.emplace_back(box({-3, 0, -20.1f}, {3, 3, -20}), concrete);
    world->things.push_back(std::make_unique<BenchObject>(std::move(room), world->scene, world->camera));
    std::vector<Mesh> crates;
    for (int i = 0; i < 12; ++i) {
        const float z = -18.0f + i * 1.9f;
        const float x = i % 2 == 0 ? -2.4f : 1.9f;
        crates.emplace_back(box({x, 0, z}, {x + 0.6f, 0.6f + (i % 3) * 0.3f, z + 0.6f}), crate);
    }
    world->things.push_back(std::make_unique<BenchObject>(std::move(crates), world->scene, world->camera));
    std::vector<Mesh> lamps;
    lamps.emplace_back(box({-0.6f, 2.9f, -6.0f}, {0.6f, 3.0f, -5.8f}), lamp);
    lamps.emplace_back(box({-0.6f, 2.9f, -14.0f}, {0.6f, 3.0f, -13.8f}), lamp);
    world->things.push_back(std::make_unique<BenchObject>(std::move(lamps), world->scene, world->camera));

    world->sparks = std::make_unique<ParticleSystem>(20, 0.1f, glm::vec3(1.5f, 1.2f, -3.0f), glm::vec3(0.55f, 0.3f, 0.0f),
                                                     0.03f, 0.4f, 1.0f, 5.0f, true, true, benchDirectory + "spark.png");
    return glGetError() == GL_NO_ERROR;
}

// Targets of the wanted size (the game's code releases the previous ones).
void useResolution(int width, int height)
{
    if (world->width == width && world->height == height)
        return;
    settings.width = static_cast<uint32_t>(width);
    settings.height = static_cast<uint32_t>(height);
    createBloomBuffers();
    glViewport(0, 0, width, height);
    world->width = width;
    world->height = height;
    world->camera.view = glm::lookAt(glm::vec3(0.0f, 1.6f, 4.0f), glm::vec3(0.3f, 1.2f, -10.0f), glm::vec3(0, 1, 0));
    world->camera.projection = glm::perspective(glm::radians(50.0f), float(width) / float(height), 0.1f, 100.0f);

    objects.clear();
    for (const auto& thing : world->things)
        objects.push_back(thing.get());
    particleSystems = {world->sparks.get()};
    deltaTime = 1.0f / 60.0f;
    // Let the sparks reach their steady number before anything is measured.
    for (int i = 0; i < 120; ++i)
        world->sparks->update(deltaTime);
}

// The three stages of the game's frame, apart, so each can be timed on its own.
void scenePass()
{
    renderScenePass(world->camera);
}

enum Variant { ours = 0, naive = 1 };

template <typename Work>
void measure(benchmark::State& state, Work work, void (*prepare)() = nullptr)
{
    if (!openWorld()) {
        state.SkipWithError("no OpenGL 4.3 context (run under a display, e.g. xvfb-run)");
        return;
    }
    useResolution(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    blurShader = state.range(2) == naive ? world->naiveBlur : world->ourBlur;
    if (prepare != nullptr)
        prepare();
    work(); // warm the caches and the shader variants up
    glFinish();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        glFinish();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    if (glGetError() != GL_NO_ERROR)
        state.SkipWithError("GL error");
    state.SetLabel(state.range(2) == naive ? "naive blur" : "our blur");
}

// Our frame and the reference frame take turns, so both see the same machine; the
// counters give each one's median milliseconds and their ratio.
void BM_WholeFrame(benchmark::State& state)
{
    if (!openWorld()) {
        state.SkipWithError("no OpenGL 4.3 context (run under a display, e.g. xvfb-run)");
        return;
    }
    useResolution(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    auto timeFrame = [](const std::shared_ptr<Shader>& blur) {
        blurShader = blur;
        const auto start = std::chrono::steady_clock::now();
        renderFrame(world->camera);
        glFinish();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    timeFrame(world->ourBlur);
    timeFrame(world->naiveBlur);
    std::vector<double> oursMs, naiveMs;
    for (auto _ : state) {
        oursMs.push_back(timeFrame(world->ourBlur));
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
    state.counters["naive_ms"] = median(naiveMs);
    state.counters["ratio"] = median(oursMs) / median(naiveMs);
}
void BM_ScenePass(benchmark::State& state)
{
    measure(state, scenePass);
}
void BM_BlurPasses(benchmark::State& state)
{
    // The scene pass runs once first so the blur reads a real bright target.
    measure(state, renderBlurPasses, scenePass);
}
void BM_Composite(benchmark::State& state)
{
    measure(state, renderComposite);
}

void resolutions(benchmark::internal::Benchmark* b, bool bothBlurs)
{
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{640, 360}}) {
        b->Args({w, h, ours});
        if (bothBlurs)
            b->Args({w, h, naive});
    }
    b->ArgNames({"width", "height", "naive"})->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0)->Repetitions(3);
}

} // namespace

BENCHMARK(BM_WholeFrame)->Apply([](auto* b) { resolutions(b, false); });
BENCHMARK(BM_ScenePass)->Apply([](auto* b) { resolutions(b, false); });
BENCHMARK(BM_BlurPasses)->Apply([](auto* b) { resolutions(b, true); });
BENCHMARK(BM_Composite)->Apply([](auto* b) { resolutions(b, false); });

BENCHMARK_MAIN();
