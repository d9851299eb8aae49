// The shipped models and level file, read with the game's own readers: every model
// loads without a warning and with all its materials and maps, every collision mesh is
// made of proper triangles, loose objects have convex hulls beside their models, and
// the level uses every kind of object with real choices for the items.

#include "test_content_models_level.h"
#include "physics/Scene.h"
#include "render/Material.h"
#include "render/Mesh.h"
#include "render/ObjLoader.h"
#include "support/GlContext.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

std::vector<std::string> modelFiles()
{
    std::vector<std::string> paths = {"assets/box.obj"};
    for (const auto& entry : std::filesystem::directory_iterator("assets/objects"))
        if (entry.path().extension() == ".obj")
            paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The texture files an MTL library names, as the loader will open them.
std::vector<std::string> mapsOf(const std::string& mtlPath)
{
    std::vector<std::string> maps;
    std::ifstream in(mtlPath);
    std::string token;
    const std::string directory = splitPath(mtlPath).first;
    while (in >> token) {
        if (token.rfind("map_", 0) == 0) {
            std::string name;
            in >> name;
            maps.push_back(directory + name);
        }
    }
    return maps;
}

bool finiteAndNonZero(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && glm::length(v) > 1e-6f;
}

} // namespace

TEST(ContentModels, TheGameHasItsModelFiles)
{
    const std::vector<std::string> files = modelFiles();
    const std::set<std::string> models(files.begin(), files.end());
    for (const char* needed : {"assets/box.obj", "assets/objects/key.obj", "assets/objects/resistance.obj",
                               "assets/objects/button.obj", "assets/objects/button_panel.obj",
                               "assets/objects/electric_box.obj", "assets/objects/elevator_left_doors.obj",
                               "assets/objects/elevator_right_doors.obj"})
        EXPECT_EQ(models.count(needed), 1u) << needed;
}

class ContentModelsGl : public GlTest {};

TEST_F(ContentModelsGl, EveryModelLoadsWithoutWarningWithAllMaterialsAndMaps)
{
    for (const std::string& path : modelFiles()) {
        SCOPED_TRACE(path);
        // A missing map would end the process inside the loader; name it first.
        MaterialLibrary library;
        const ObjContents contents = readObjFile(path.c_str(), nullptr);
        const std::string mtl = path.substr(0, path.size() - 3) + "mtl";
        ASSERT_TRUE(std::filesystem::exists(mtl));
        for (const std::string& map : mapsOf(mtl))
            ASSERT_TRUE(std::filesystem::exists(map)) << map;

        testing::internal::CaptureStdout();
        const std::vector<Mesh> meshes = loadObj(path.c_str());
        const ObjContents withMaterials = readObjFile(path.c_str(), &library);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

        ASSERT_FALSE(meshes.empty());
        for (const Mesh& mesh : meshes) {
            EXPECT_NE(mesh.material, nullptr);
            EXPECT_GT(mesh.indexCount, 0u);
        }
        for (const auto& [name, faces] : withMaterials.facesByMaterial) {
            EXPECT_FALSE(name.empty()) << "faces without a material";
            EXPECT_EQ(library.count(name), 1u) << "material " << name << " is not in the library";
            // Every face has proper texture coordinates, so normal mapping gets a tangent.
            const MeshData data = buildMeshData(contents, faces);
            for (size_t i = 0; i < data.positions.size(); ++i) {
                ASSERT_TRUE(finiteAndNonZero(data.tangents[i])) << name << " vertex " << i;
                ASSERT_TRUE(finiteAndNonZero(data.normals[i])) << name << " vertex " << i;
            }
        }
    }
}

TEST(ContentModels, CollisionMeshesHaveOnlyProperTriangles)
{
    std::unique_ptr<Scene> scene = Scene::create();
    ASSERT_NE(scene, nullptr);
    for (const std::string& path : modelFiles()) {
        SCOPED_TRACE(path);
        testing::internal::CaptureStdout();
        const MeshData mesh = readObjTriangles(path.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_FALSE(mesh.indices.empty());
        ASSERT_EQ(mesh.indices.size() % 3, 0u);
        for (size_t t = 0; t < mesh.indices.size(); t += 3) {
            for (int c = 0; c < 3; ++c)
                ASSERT_LT(mesh.indices[t + c], mesh.positions.size());
            const glm::vec3 a = mesh.positions[mesh.indices[t]];
            const glm::vec3 b = mesh.positions[mesh.indices[t + 1]];
            const glm::vec3 c = mesh.positions[mesh.indices[t + 2]];
            // Twice the area; a millimetre-sized sliver is still fine, a line is not.
            ASSERT_GT(glm::length(glm::cross(b - a, c - a)), 1e-8f) << "degenerate triangle " << t / 3;
        }
        EXPECT_NE(scene->createTriangleMeshShape(mesh.positions, mesh.indices, PhysicsMaterial{}), nullptr);
    }
}

TEST(ContentModels, LooseObjectsHaveConvexHullsThatFitTheirModels)
{
    std::unique_ptr<Scene> scene = Scene::create();
    ASSERT_NE(scene, nullptr);
    std::set<std::string> loose = {"assets/box.obj"};
    for (const LevelSection& section : readLevelSections("assets/positions.ini"))
        if (section.type == 1)
            loose.insert(section.path);
    ASSERT_GE(loose.size(), 2u) << "the level has no loose objects";
    for (const std::string& model : loose) {
        SCOPED_TRACE(model);
        const std::string hullFile = model.substr(0, model.rfind('.') + 1) + "col";
        ASSERT_TRUE(std::filesystem::exists(hullFile));
        const std::vector<glm::vec3> hull = readObjPositions(hullFile.c_str());
        ASSERT_GE(hull.size(), 4u);
        EXPECT_NE(scene->createConvexShape(hull, PhysicsMaterial{}), nullptr);

        // The hull and the drawn model share their extent, so crates rest where they look.
        glm::vec3 hullLow(1e9f), hullHigh(-1e9f), modelLow(1e9f), modelHigh(-1e9f);
        for (const glm::vec3& p : hull) {
            hullLow = glm::min(hullLow, p);
            hullHigh = glm::max(hullHigh, p);
        }
        for (const glm::vec3& p : readObjPositions(model.c_str())) {
            modelLow = glm::min(modelLow, p);
            modelHigh = glm::max(modelHigh, p);
        }
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(hullLow[axis], modelLow[axis], 0.02f);
            EXPECT_NEAR(hullHigh[axis], modelHigh[axis], 0.02f);
        }
    }
}

TEST(ContentLevel, UsesEveryKindOfObjectAndOffersChoicesForItems)
{
    const std::vector<LevelSection> sections = readLevelSections("assets/positions.ini");
    std::set<int> types;
    for (const LevelSection& s : sections) {
        SCOPED_TRACE(s.name);
        if (s.type == -1)
            continue;
        types.insert(s.type);
        EXPECT_TRUE(std::filesystem::exists(s.path)) << s.path;
        EXPECT_EQ(static_cast<int>(s.placements.size()), s.size) << "a placement key is missing";
        const bool item = s.type == 0 || s.type == 2 || s.type == 7 || s.type == 8;
        if (item) {
            EXPECT_GE(s.load, 1);
            EXPECT_LT(s.load, s.size) << "items should have more places than they fill";
        } else {
            EXPECT_EQ(s.load, s.size);
        }
        for (const Pose& pose : s.placements) {
            const Quat q = pose.q;
            EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
        }
    }
    EXPECT_EQ(types, (std::set<int>{0, 1, 2, 4, 6, 7, 8, 9}));

    const LevelFile level("assets/positions.ini");
    for (const auto& [section, key] : std::vector<std::pair<const char*, const char*>>{
             {"ElevatorDoors", "pathLeft"}, {"ElevatorDoors", "pathRight"}, {"Resistance", "path"},
             {"ElectricBox", "path"}, {"Button", "path"}, {"ButtonPanel", "path"}}) {
        const std::string path = level.get(section, key);
        EXPECT_TRUE(std::filesystem::exists(path)) << section << " " << key << ": " << path;
    }
    for (const auto& [section, key] : std::vector<std::pair<const char*, const char*>>{
             {"ElevatorDoors", "0"}, {"Resistance", "shown"}, {"Resistance", "hidden"}, {"ElectricBox", "0"},
             {"Button", "shown"}, {"Button", "hidden"}, {"ButtonPanel", "0"}})
        EXPECT_FALSE(level.get(section, key).empty()) << section << " " << key;
}

TEST(ContentLevel, FitsThePlacesTheGameFixes)
{
    const LevelFile level("assets/positions.ini");
    // The switch box's sparks leave from a fixed point: it must lie at the front of the box,
    // just in front of its socket, where the inserted resistor sits.
    const Pose box = parsePlacementText(level.get("ElectricBox", "0"));
    const Pose socket = parsePlacementText(level.get("Resistance", "hidden"));
    const glm::vec3 sparks(-4.325f, 1.415f, -1.687f);
    EXPECT_LT(glm::length(socket.p - sparks), 0.03f);
    EXPECT_LT(glm::length(box.p - sparks), 0.2f);
    // The inserted button sits in the panel's hole, on the panel's face.
    const Pose panel = parsePlacementText(level.get("ButtonPanel", "0"));
    const Pose button = parsePlacementText(level.get("Button", "hidden"));
    EXPECT_LT(glm::length(button.p - panel.p), 0.1f);
}

TEST(ContentLevel, DrawsAModerateNumberOfTriangles)
{
    size_t total = 0;
    auto triangles = [](const std::string& path) { return readObjTriangles(path.c_str()).indices.size() / 3; };
    for (const LevelSection& s : readLevelSections("assets/positions.ini"))
        if (s.type >= 0)
            total += triangles(s.path) * static_cast<size_t>(s.load);
    const LevelFile level("assets/positions.ini");
    total += triangles(level.get("ElevatorDoors", "pathLeft")) + triangles(level.get("ElevatorDoors", "pathRight"));
    total += triangles(level.get("ElectricBox", "path")) + triangles(level.get("ButtonPanel", "path"));
    total += 2 * triangles(level.get("Resistance", "path")) + 2 * triangles(level.get("Button", "path"));
    total += triangles("assets/objects/key.obj"); // the key shown in the door's lock
    EXPECT_LT(total, 60000u);
    EXPECT_GT(total, 5000u) << "suspiciously plain";
}
