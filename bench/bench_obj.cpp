// OBJ reading speed: our reader against tinyobjloader on the same large file, in one run.
//
// Run (no display needed):
//   cmake -S . -B build -DDUSKHALL_BENCH=ON && cmake --build build --target bench_obj
//   ./build/bench_obj
// The first run writes /tmp/duskhall-bench-large.obj (about 60 MB: a textured, lit grid
// in four material groups) and later runs reuse it. Every benchmark reads the whole file
// from the page cache once per iteration and reports its throughput; compare the
// bytes_per_second medians of BM_OurObjReading and BM_TinyObjLoader. BM_InTurns runs
// the readers alternately and reports how many times faster ours are.

#include "render/ObjLoader.h"

#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

const char* const largeObjPath = "/tmp/duskhall-bench-large.obj";
constexpr int gridSide = 640; // vertices per side

void writeLargeObj()
{
    if (std::filesystem::exists(largeObjPath) && std::filesystem::file_size(largeObjPath) > 50u * 1000u * 1000u)
        return;
    const std::string partial = std::string(largeObjPath) + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "w");
    if (file == nullptr)
        return;
    std::fprintf(file, "# generated grid for the reader benchmark\no Grid\n");
    for (int z = 0; z < gridSide; ++z) {
        for (int x = 0; x < gridSide; ++x) {
            const float height = std::sin(x * 0.05f) * std::cos(z * 0.07f) * 2.5f;
            std::fprintf(file, "v %.6f %.6f %.6f\n", x * 0.125f - 40.0f, height, z * 0.125f - 40.0f);
            std::fprintf(file, "vt %.6f %.6f\n", x / float(gridSide - 1), z / float(gridSide - 1));
            const float nx = -std::cos(x * 0.05f) * 0.125f, nz = std::sin(z * 0.07f) * 0.175f;
            const float length = std::sqrt(nx * nx + 1.0f + nz * nz);
            std::fprintf(file, "vn %.4f %.4f %.4f\n", nx / length, 1.0f / length, nz / length);
        }
    }
    const char* materials[] = {"Concrete", "WetTiles", "Rust", "Puddle"};
    for (int z = 0; z + 1 < gridSide; ++z) {
        if (z % 40 == 0)
            std::fprintf(file, "usemtl %s\ns 1\n", materials[(z / 40) % 4]);
        for (int x = 0; x + 1 < gridSide; ++x) {
            const int a = z * gridSide + x + 1, b = a + 1, c = a + gridSide, d = c + 1;
            std::fprintf(file, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, c, c, c, b, b, b);
            std::fprintf(file, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", b, b, b, c, c, c, d, d, d);
        }
    }
    std::fclose(file);
    std::filesystem::rename(partial, largeObjPath);
}

void setThroughput(benchmark::State& state)
{
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(largeObjPath)));
}

// loadObj's work short of the GPU upload: reading the file and building every
// material's de-duplicated, tangent-carrying vertex data.
void BM_OurObjReading(benchmark::State& state)
{
    writeLargeObj();
    size_t vertices = 0;
    for (auto _ : state) {
        const ObjContents contents = readObjFile(largeObjPath, nullptr);
        vertices = 0;
        for (const auto& entry : contents.facesByMaterial) {
            const MeshData mesh = buildMeshData(contents, entry.second);
            vertices += mesh.positions.size();
            benchmark::DoNotOptimize(mesh.indices.data());
        }
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    setThroughput(state);
}

void BM_OurObjTriangles(benchmark::State& state)
{
    writeLargeObj();
    for (auto _ : state) {
        const MeshData mesh = readObjTriangles(largeObjPath);
        benchmark::DoNotOptimize(mesh.indices.data());
    }
    setThroughput(state);
}

void BM_TinyObjLoader(benchmark::State& state)
{
    writeLargeObj();
    tinyobj::ObjReaderConfig config;
    config.triangulate = false; // the file holds triangles only
    for (auto _ : state) {
        tinyobj::ObjReader reader;
        const bool ok = reader.ParseFromFile(largeObjPath, config);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(reader.GetAttrib().vertices.data());
    }
    setThroughput(state);
}

// The three readers take turns on the file, so all see the same machine at the same
// moment; the counters give each one's median milliseconds and tinyobjloader's time
// over ours (how many times faster ours is).
void BM_InTurns(benchmark::State& state)
{
    writeLargeObj();
    auto timed = [](auto work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> ours, triangles, tiny;
    for (auto _ : state) {
        ours.push_back(timed([] {
            const ObjContents contents = readObjFile(largeObjPath, nullptr);
            for (const auto& entry : contents.facesByMaterial)
                benchmark::DoNotOptimize(buildMeshData(contents, entry.second).indices.data());
        }));
        triangles.push_back(timed([] { benchmark::DoNotOptimize(readObjTriangles(largeObjPath).indices.data()); }));
        tiny.push_back(timed([] {
            tinyobj::ObjReaderConfig config;
            config.triangulate = false;
            tinyobj::ObjReader reader;
            benchmark::DoNotOptimize(reader.ParseFromFile(largeObjPath, config));
        }));
    }
    auto median = [](std::vector<double> values) {
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    state.counters["ours_ms"] = median(ours);
    state.counters["triangles_ms"] = median(triangles);
    state.counters["tinyobj_ms"] = median(tiny);
    state.counters["reading_speedup"] = median(tiny) / median(ours);
    state.counters["triangles_speedup"] = median(tiny) / median(triangles);
}

} // namespace

BENCHMARK(BM_InTurns)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_OurObjReading)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_OurObjTriangles)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_TinyObjLoader)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

BENCHMARK_MAIN();
