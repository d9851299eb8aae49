// OBJ reading speed: our reader against tinyobjloader followed by the same vertex
// de-duplication, on models shaped like exported ones, in one run.
//
// BM_FirstRead* time the first read of three 3ds Max style exports in fresh processes
// (see firstReads below).
//
// Run (no display needed):
//   cmake -S . -B build -DDUSKHALL_BENCH=ON && cmake --build build --target bench_obj
//   ./build/bench_obj
// The first run writes two models to /tmp (and their material library) and later runs
// reuse them:
//   sphere: a flat-shaded 256x128 uv sphere, about four vertices per position (5 MB);
//   grid:   a smooth 200x200 height field in four materials with a uv seam every fourth
//           column, about 1.25 vertices per position (7 MB).
// Each benchmark runs the readers in turns on one model, so all see the machine in
// the same state; its counters give each one's median CPU milliseconds (readObjTriangles
// as well), the speed-up (how many times faster ours is) and the vertex counts, which
// must agree. The reference runs twice: de-duplicating through the usual hash map
// (tinyobj_dedup_ms, speedup) and through our reader's own lookup table
// (tinyobj_table_ms, speedup_same_lookup), so the reading itself is compared too.

#include "render/CornerKey.h"
#include "render/ClosedParts.h"
#include "render/CornerTable.h"
#include "render/ObjLoader.h"
#include "support/GeneratedModels.h"

#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>
#include <tsl/robin_map.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Model {
    const char* path;
    std::string (*generate)();
};

const Model sphere{"/tmp/duskhall-bench-sphere.obj", [] { return generated::flatShadedSphere(256, 128, "Surface0"); }};
const Model grid{"/tmp/duskhall-bench-grid.obj", [] { return generated::seamedGrid(200, 4, 4); }};
// Three exports in 3ds Max's style, about 1.3, 6 and 10 MB (the middle one the size of a
// real 6.3 MB export: 32,500 positions, 65,000 faces).
const Model maxSmall{"/tmp/duskhall-bench-max-small.obj", [] { return generated::maxStyleExport(110, 60, 10, 10); }};
const Model maxMedium{"/tmp/duskhall-bench-max-medium.obj", [] { return generated::maxStyleExport(250, 130, 10, 10); }};
const Model maxLarge{"/tmp/duskhall-bench-max-large.obj", [] { return generated::maxStyleExport(320, 170, 10, 10); }};

// Writes the model (once) with a library that names its materials, so that
// tinyobjloader groups faces by material as our reader does.
void prepare(const Model& model)
{
    if (std::filesystem::exists(model.path))
        return;
    const std::string library = std::filesystem::path(model.path).stem().string() + ".mtl";
    std::ofstream(std::filesystem::path(model.path).parent_path() / library)
        << "newmtl Surface0\nKd 0.8 0.8 0.8\nnewmtl Surface1\nnewmtl Surface2\nnewmtl Surface3\n";
    const std::string partial = std::string(model.path) + ".partial";
    std::ofstream(partial) << "mtllib " << library << "\n" << model.generate();
    std::filesystem::rename(partial, model.path);
}

// The two ways the reference finds a corner's vertex: the usual hash map over the whole
// (position, uv, normal) triple, and the position-first table our reader uses, so the
// comparison can be read with the lookup held equal as well.
struct HashMapLookup {
    explicit HashMapLookup(size_t, size_t faces) { map.reserve(faces / 2); }
    uint32_t find(const CornerKey& key) const
    {
        const auto found = map.find(key);
        return found == map.end() ? CornerTable::none : found->second;
    }
    void add(const CornerKey& key, uint32_t vertex) { map.emplace(key, vertex); }
    tsl::robin_map<CornerKey, uint32_t, CornerHash> map;
};

struct PositionTableLookup {
    explicit PositionTableLookup(size_t positions, size_t) : table(positions) {}
    uint32_t find(const CornerKey& key) const { return table.find(key); }
    void add(const CornerKey& key, uint32_t vertex) { table.add(key, vertex); }
    CornerTable table;
};

// The de-duplication loadObj does, over tinyobjloader's lists: one vertex per distinct
// (position, uv, normal) triple within a material, indices, and tangents summed over the
// triangles sharing a vertex.
template <typename Lookup>
size_t tinyLoadAndDeduplicate(const char* path)
{
    tinyobj::ObjReaderConfig config;
    config.triangulate = false; // the files hold triangles only
    tinyobj::ObjReader reader;
    if (!reader.ParseFromFile(path, config))
        return 0;
    const tinyobj::attrib_t& attrib = reader.GetAttrib();
    auto vec3 = [](const std::vector<tinyobj::real_t>& list, int index) {
        return glm::vec3(list[3 * size_t(index)], list[3 * size_t(index) + 1], list[3 * size_t(index) + 2]);
    };
    auto vec2 = [](const std::vector<tinyobj::real_t>& list, int index) {
        return glm::vec2(list[2 * size_t(index)], 1.0f - list[2 * size_t(index) + 1]);
    };

    // Faces by material, in file order, as loadObj groups them.
    std::vector<std::vector<const tinyobj::index_t*>> faces(reader.GetMaterials().size() + 1);
    for (const tinyobj::shape_t& shape : reader.GetShapes())
        for (size_t f = 0; f < shape.mesh.material_ids.size(); ++f)
            faces[static_cast<size_t>(shape.mesh.material_ids[f] + 1)].push_back(&shape.mesh.indices[3 * f]);

    size_t vertices = 0;
    for (const auto& group : faces) {
        if (group.empty())
            continue;
        MeshData data;
        // Positions are 1-based in the key, as in the file.
        Lookup vertexOf(attrib.vertices.size() / 3, group.size());
        for (const tinyobj::index_t* corners : group) {
            glm::vec3 p[3];
            glm::vec2 t[3];
            for (int c = 0; c < 3; ++c) {
                p[c] = vec3(attrib.vertices, corners[c].vertex_index);
                t[c] = vec2(attrib.texcoords, corners[c].texcoord_index);
            }
            const glm::vec3 e1 = p[1] - p[0], e2 = p[2] - p[0];
            const glm::vec2 d1 = t[1] - t[0], d2 = t[2] - t[0];
            const glm::vec3 tangent = (1.0f / (d1.x * d2.y - d2.x * d1.y)) * (e1 * d2.y - e2 * d1.y);
            for (int c = 0; c < 3; ++c) {
                const CornerKey key{corners[c].vertex_index + 1, corners[c].texcoord_index, corners[c].normal_index};
                uint32_t vertex = vertexOf.find(key);
                if (vertex == CornerTable::none) {
                    vertex = static_cast<uint32_t>(data.positions.size());
                    vertexOf.add(key, vertex);
                    data.positions.push_back(p[c]);
                    data.uvs.push_back(t[c]);
                    data.normals.push_back(vec3(attrib.normals, corners[c].normal_index));
                    data.tangents.push_back(tangent);
                } else {
                    data.tangents[vertex] += tangent;
                }
                data.indices.push_back(vertex);
            }
        }
        vertices += data.positions.size();
        benchmark::DoNotOptimize(data.indices.data());
    }
    return vertices;
}

// loadObj's work short of the GPU upload: reading the file, building every material's
// de-duplicated, tangent-carrying vertex data, and finding the model's closed parts
// (which the reference does not do, so it counts against us), every material taken as
// opaque so that the analysis does all its work.
size_t ourLoad(const char* path)
{
    const ObjContents contents = readObjFile(path, nullptr);
    size_t vertices = 0;
    CornerTable vertexOf(contents.positions.size());
    std::vector<MeshData> meshes;
    for (const auto& entry : contents.facesByMaterial) {
        meshes.push_back(buildMeshData(contents, entry.second, vertexOf));
        vertices += meshes.back().positions.size();
    }
    std::vector<const MeshData*> pointers;
    for (const MeshData& mesh : meshes)
        pointers.push_back(&mesh);
    const std::vector<ClosedParts> parts = findClosedParts(pointers, std::vector<bool>(pointers.size(), true));
    benchmark::DoNotOptimize(parts.data());
    return vertices;
}

// CPU time of this thread (page faults included): on a shared machine the wall clock
// mostly measures the other processes.
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

void inTurns(benchmark::State& state, const Model& model)
{
    prepare(model);
    auto timed = [](auto work, size_t& vertices) {
        const double start = threadMilliseconds();
        vertices = work();
        return threadMilliseconds() - start;
    };
    std::vector<double> ours, triangles, tiny, tinyTable;
    size_t ourVertices = 0, tinyVertices = 0, tinyTableVertices = 0, ignored = 0;
    for (auto _ : state) {
        tiny.push_back(timed([&] { return tinyLoadAndDeduplicate<HashMapLookup>(model.path); }, tinyVertices));
        tinyTable.push_back(
            timed([&] { return tinyLoadAndDeduplicate<PositionTableLookup>(model.path); }, tinyTableVertices));
        triangles.push_back(timed([&] { return readObjTriangles(model.path).positions.size(); }, ignored));
        ours.push_back(timed([&] { return ourLoad(model.path); }, ourVertices));
    }
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(model.path)) / 1e6;
    state.counters["ours_ms"] = median(ours);
    state.counters["triangles_ms"] = median(triangles);
    state.counters["tinyobj_dedup_ms"] = median(tiny);
    state.counters["speedup"] = median(tiny) / median(ours);
    state.counters["tinyobj_table_ms"] = median(tinyTable);
    state.counters["speedup_same_lookup"] = median(tinyTable) / median(ours);
    state.counters["vertices"] = static_cast<double>(ourVertices);
    state.counters["tiny_vertices"] = static_cast<double>(tinyVertices);
    state.counters["tiny_table_vertices"] = static_cast<double>(tinyTableVertices);
}

void BM_FlatShadedSphere(benchmark::State& state)
{
    inTurns(state, sphere);
}

void BM_SeamedGrid(benchmark::State& state)
{
    inTurns(state, grid);
}

// The first read, as the game does it: once, in a process that has just done other work
// (the level's other models, textures and sounds), with the C library's default memory
// settings. Each read runs in a fresh process of this program (firstReadChild), ours and
// the reference (with either lookup, as above) in turns, seven times each; the counters
// give each one's median CPU milliseconds (page faults included), page faults, and the
// speed-ups.
extern "C" char** environ;

struct FirstRead {
    double ms = 0.0;
    double faults = 0.0;
    double vertices = 0.0;
};

FirstRead runFirstRead(const char* reader, const char* path)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), const_cast<char*>("--first-read"), const_cast<char*>(reader),
                    const_cast<char*>(path), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string output;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    if (spawned != 0)
        return {};
    int status = 0;
    waitpid(child, &status, 0);
    FirstRead result;
    if (std::sscanf(output.c_str(), "%lf %lf %lf", &result.ms, &result.faults, &result.vertices) != 3)
        return {};
    return result;
}

void firstReads(benchmark::State& state, const Model& model)
{
    prepare(model);
    std::vector<double> ours, tiny, tinyTable, ourFaults, tinyFaults;
    double ourVertices = 0.0, tinyVertices = 0.0;
    for (auto _ : state) {
        const FirstRead t = runFirstRead("tiny", model.path);
        const FirstRead o = runFirstRead("ours", model.path);
        tinyTable.push_back(runFirstRead("tinytable", model.path).ms);
        tiny.push_back(t.ms);
        tinyFaults.push_back(t.faults);
        ours.push_back(o.ms);
        ourFaults.push_back(o.faults);
        ourVertices = o.vertices;
        tinyVertices = t.vertices;
    }
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(model.path)) / 1e6;
    state.counters["ours_ms"] = median(ours);
    state.counters["tinyobj_dedup_ms"] = median(tiny);
    state.counters["speedup"] = median(tiny) / median(ours);
    state.counters["tinyobj_table_ms"] = median(tinyTable);
    state.counters["speedup_same_lookup"] = median(tinyTable) / median(ours);
    state.counters["ours_faults"] = median(ourFaults);
    state.counters["tinyobj_faults"] = median(tinyFaults);
    state.counters["vertices"] = ourVertices;
    state.counters["tiny_vertices"] = tinyVertices;
}

void BM_FirstReadMaxExportSmall(benchmark::State& state)
{
    firstReads(state, maxSmall);
}
void BM_FirstReadMaxExportMedium(benchmark::State& state)
{
    firstReads(state, maxMedium);
}
void BM_FirstReadMaxExportLarge(benchmark::State& state)
{
    firstReads(state, maxLarge);
}

// What a loading game has done before a model's turn comes: many small and some large
// blocks made, used and partly freed, so the reader does not start on a fresh heap.
void allocateLikeALoadingGame()
{
    std::vector<std::string> names;
    std::vector<std::vector<float>> buffers;
    for (int i = 0; i < 20000; ++i)
        names.push_back("assets/objects/textures/something_" + std::to_string(i) + ".png");
    for (int i = 0; i < 24; ++i)
        buffers.emplace_back(size_t(256 * 1024) * (1 + i % 4), float(i));
    for (size_t i = 0; i < buffers.size(); i += 2)
        std::vector<float>().swap(buffers[i]);
    for (size_t i = 0; i < names.size(); i += 3)
        std::string().swap(names[i]);
    benchmark::DoNotOptimize(names.data());
    benchmark::DoNotOptimize(buffers.data());
    static std::vector<std::vector<float>> kept;
    kept = std::move(buffers); // half of it stays, as the loaded level does
}

int firstReadChild(const std::string& reader, const char* path)
{
    allocateLikeALoadingGame();
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const double start = threadMilliseconds();
    const size_t vertices = reader == "ours"   ? ourLoad(path)
                            : reader == "tiny" ? tinyLoadAndDeduplicate<HashMapLookup>(path)
                                               : tinyLoadAndDeduplicate<PositionTableLookup>(path);
    const double spent = threadMilliseconds() - start;
    getrusage(RUSAGE_SELF, &after);
    std::printf("%.3f %ld %zu\n", spent, after.ru_minflt - before.ru_minflt, vertices);
    return 0;
}

} // namespace

BENCHMARK(BM_FirstReadMaxExportSmall)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_FirstReadMaxExportMedium)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_FirstReadMaxExportLarge)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_FlatShadedSphere)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_SeamedGrid)->Unit(benchmark::kMillisecond)->Iterations(9);

// The readers free tens of megabytes per run; the C library would hand that back to the
// kernel and the next reader would pay for fresh pages (on a virtual machine, page faults
// cost as much as the parsing), so whoever runs after a large free looks slow. Keeping
// freed memory in the heap measures the readers, not their place in the turn.
int main(int argc, char** argv)
{
    // A first read runs in a process of its own, with the C library's own settings.
    if (argc == 4 && std::strcmp(argv[1], "--first-read") == 0)
        return firstReadChild(argv[2], argv[3]);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
