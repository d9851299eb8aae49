// The shipped models and level file, read with the game's own readers: every model
// loads without a warning and with all its materials and maps, every collision mesh is
// made of proper triangles, loose objects have convex hulls beside their models, and
// the level uses every kind of object with real choices for the items.

#include "test_content_geometry.h"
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

// Paths are relative, so the tests have to run from the directory that holds assets. The box lies
// outside assets/objects and is listed by hand; the iterator does not descend into subdirectories,
// so a model placed in one would escape every test that loops over this list.
std::vector<std::string> modelFiles()
{
    std::vector<std::string> paths = {"assets/box.obj"};
    for (const auto& entry : std::filesystem::directory_iterator("assets/objects"))
        if (entry.path().extension() == ".obj")
            paths.push_back(entry.path().string());
    // A directory iterator promises no order; sorting makes failures come out in the same sequence
    // on each run.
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
    // The library is read as whitespace-separated words, not as lines: after a word starting with
    // map_, the very next word is taken as the file name. With "map_Kd wood.png" in assets/box.mtl
    // the result is "assets/wood.png". The name must therefore hold no spaces, and the directory
    // part must keep its trailing slash, since the two are joined as they are. A file that cannot
    // be opened gives an empty list, so the caller checks that it exists first.
    while (in >> token) {
        if (token.rfind("map_", 0) == 0) {
            std::string name;
            in >> name;
            maps.push_back(directory + name);
        }
    }
    return maps;
}

// Both halves are needed: an infinite vector would pass the length test alone, and a zero vector
// is perfectly finite but has no direction to normalise.
bool finiteAndNonZero(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && glm::length(v) > 1e-6f;
}

} // namespace

TEST(ContentModels, TheGameHasItsModelFiles)
{
    // Paths are compared as text, so the names below must be spelled just as modelFiles() builds
    // them. The list is a minimum: further models in the directory do no harm here.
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
        // Cuts the three letters after the dot, so "assets/box.obj" becomes "assets/box.mtl". This
        // relies on modelFiles() returning nothing but .obj paths.
        const std::string mtl = path.substr(0, path.size() - 3) + "mtl";
        ASSERT_TRUE(std::filesystem::exists(mtl));
        for (const std::string& map : mapsOf(mtl))
            ASSERT_TRUE(std::filesystem::exists(map)) << map;

        // Both loads run inside one capture, so a single printed character from either fails the
        // model. GoogleTest allows only one stdout capture at a time: no ASSERT may stand between
        // this line and GetCapturedStdout, because its early return would leave the capture open
        // for the next test.
        testing::internal::CaptureStdout();
        const std::vector<Mesh> meshes = loadObj(path.c_str());
        const ObjContents withMaterials = readObjFile(path.c_str(), &library);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

        ASSERT_FALSE(meshes.empty());
        for (const Mesh& mesh : meshes) {
            EXPECT_NE(mesh.material, nullptr);
            EXPECT_GT(mesh.indexCount, 0u);
        }
        // The faces come from the read with the library, the geometry from the earlier read
        // without it. Both parse the same file, so the indices of one have to fit the other. An
        // empty name stands for faces that no material was given to.
        for (const auto& [name, faces] : withMaterials.facesByMaterial) {
            EXPECT_FALSE(name.empty()) << "faces without a material";
            EXPECT_EQ(library.count(name), 1u) << "material " << name << " is not in the library";
            // Every face has proper texture coordinates, so normal mapping gets a tangent.
            const MeshData data = buildMeshData(contents, faces);
            // Positions, tangents and normals are parallel arrays with one entry per vertex.
            // ASSERT stops at the first bad vertex, where EXPECT could print thousands of lines
            // for one badly mapped model.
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
            // The bounds are asserted before the corners are fetched below, as an index past the
            // end would read outside the positions.
            for (int c = 0; c < 3; ++c)
                ASSERT_LT(mesh.indices[t + c], mesh.positions.size());
            // The cross product of two edges is as long as twice the triangle's area. A right
            // triangle with legs of 0.001 gives 1e-6, a hundred times the limit; three corners on
            // a line, or two equal corners, give zero or a trace of rounding.
            const glm::vec3 a = mesh.positions[mesh.indices[t]];
            const glm::vec3 b = mesh.positions[mesh.indices[t + 1]];
            const glm::vec3 c = mesh.positions[mesh.indices[t + 2]];
            // Twice the area; a millimetre-sized sliver is still fine, a line is not.
            ASSERT_GT(glm::length(glm::cross(b - a, c - a)), 1e-8f) << "degenerate triangle " << t / 3;
        }
        // Proper triangles are necessary but not sufficient: the physics scene must also accept
        // the whole mesh and return a shape.
        EXPECT_NE(scene->createTriangleMeshShape(mesh.positions, mesh.indices, PhysicsMaterial{}), nullptr);
    }
}

TEST(ContentModels, LooseObjectsHaveConvexHullsThatFitTheirModels)
{
    std::unique_ptr<Scene> scene = Scene::create();
    ASSERT_NE(scene, nullptr);
    // A set, so that a model used by several sections is checked once. The box is put in whatever
    // the level says.
    std::set<std::string> loose = {"assets/box.obj"};
    for (const LevelSection& section : readLevelSections("assets/positions.ini"))
        if (section.type == 1)
            loose.insert(section.path);
    // Two, not one, because the box is already in the set: the level has to add at least one type
    // 1 model of its own.
    ASSERT_GE(loose.size(), 2u) << "the level has no loose objects";
    for (const std::string& model : loose) {
        SCOPED_TRACE(model);
        // Keeps everything up to and including the last dot, so "assets/box.obj" is paired with
        // "assets/box.col".
        const std::string hullFile = model.substr(0, model.rfind('.') + 1) + "col";
        ASSERT_TRUE(std::filesystem::exists(hullFile));
        const std::vector<glm::vec3> hull = readObjPositions(hullFile.c_str());
        // Four points are the fewest that can enclose a volume.
        ASSERT_GE(hull.size(), 4u);
        EXPECT_NE(scene->createConvexShape(hull, PhysicsMaterial{}), nullptr);

        // The hull and the drawn model share their extent, so crates rest where they look.
        glm::vec3 hullLow(1e9f), hullHigh(-1e9f), modelLow(1e9f), modelHigh(-1e9f);
        // The lows start far above and the highs far below any real coordinate, so the first point
        // replaces both. A model without positions would keep the starting values and fail the
        // comparison below.
        for (const glm::vec3& p : hull) {
            hullLow = glm::min(hullLow, p);
            hullHigh = glm::max(hullHigh, p);
        }
        for (const glm::vec3& p : readObjPositions(model.c_str())) {
            modelLow = glm::min(modelLow, p);
            modelHigh = glm::max(modelHigh, p);
        }
        // Only the bounding boxes are compared, axis by axis, with 0.02 of play on each side. The
        // hull may be simpler than the model in between, as long as its outermost points agree.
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
        // Sections of type -1 take no part in the checks on size, load and placements, nor in the
        // set of types compared at the end.
        if (s.type == -1)
            continue;
        types.insert(s.type);
        EXPECT_TRUE(std::filesystem::exists(s.path)) << s.path;
        // Compares the number of poses actually read with the count the section declares, so a gap
        // in the numbered placements shows up here.
        EXPECT_EQ(static_cast<int>(s.placements.size()), s.size) << "a placement key is missing";
        // Items must leave at least one place empty: with a size of 5, a load of 1 to 4 passes and
        // 5 fails. Everything else must fill all its places.
        const bool item = s.type == 0 || s.type == 2 || s.type == 7 || s.type == 8;
        if (item) {
            EXPECT_GE(s.load, 1);
            EXPECT_LT(s.load, s.size) << "items should have more places than they fill";
        } else {
            EXPECT_EQ(s.load, s.size);
        }
        for (const Pose& pose : s.placements) {
            // Rotations must be unit quaternions. The sum is the squared length, so a tolerance of
            // 1e-5 lets the length itself stray by about 5e-6.
            const Quat q = pose.q;
            EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
        }
    }
    // The sets must be equal, so this fails both when a kind disappears from the level and when a
    // new one is used without being added here.
    EXPECT_EQ(types, (std::set<int>{0, 1, 2, 4, 6, 7, 8, 9}));

    const LevelFile level("assets/positions.ini");
    // These objects are looked up by section and key. An empty path fails as well, since no file
    // exists under an empty name.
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
    // Written out here, not read from the level file. Whoever moves the switch box or the inserted
    // resistor in the level has to keep the resistor within 0.03 and the box's origin within 0.2
    // of this point.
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
    // Counts load, not size, because only that many places are filled: a model of 12 triangles
    // with 8 places and a load of 5 adds 60.
    for (const LevelSection& s : readLevelSections("assets/positions.ini"))
        if (s.type >= 0)
            total += triangles(s.path) * static_cast<size_t>(s.load);
    const LevelFile level("assets/positions.ini");
    total += triangles(level.get("ElevatorDoors", "pathLeft")) + triangles(level.get("ElevatorDoors", "pathRight"));
    total += triangles(level.get("ElectricBox", "path")) + triangles(level.get("ButtonPanel", "path"));
    // Twice each, for the "shown" and the "hidden" copy that the level file places.
    total += 2 * triangles(level.get("Resistance", "path")) + 2 * triangles(level.get("Button", "path"));
    total += triangles("assets/objects/key.obj"); // the key shown in the door's lock
    EXPECT_LT(total, 60000u);
    EXPECT_GT(total, 5000u) << "suspiciously plain";
}

// ---------------------------------------------------------------------------------------
// Faces that lie in one plane and overlap, facing the same way, fight for the depth
// buffer: the overlap flickers in stripes as the player moves.

TEST(CoplanarCheck, FindsVisibleFightsOnlyWhereSameFacingFacesShareArea)
{
    // Texture coordinates projected from x and z, as the generator maps flat faces.
    auto drawn = [](std::array<glm::vec3, 3> corners, int material, glm::vec2 uvShift = glm::vec2(0.0f)) {
        DrawnTriangle t;
        t.corners = corners;
        for (int c = 0; c < 3; ++c)
            t.uv[c] = glm::vec2(corners[c].x, corners[c].z) + uvShift;
        t.material = material;
        return t;
    };
    // This triangle covers x >= 0, z <= 0 and x - z <= 1. Sliding it by 0.5 along x leaves a
    // common right triangle with legs of 0.5, hence the area of 0.5 * 0.5 / 2 = 0.125 in the
    // cases. Both list their corners in the same turning order, so they face the same way.
    const DrawnTriangle floor = drawn({glm::vec3(0, 0, 0), glm::vec3(0, 0, -1), glm::vec3(1, 0, 0)}, 0); // faces +y
    const std::array<glm::vec3, 3> halfOver = {glm::vec3(0.5f, 0, 0), glm::vec3(0.5f, 0, -1), glm::vec3(1.5f, 0, 0)};
    // Area and visibility are separate answers. Two faces with the same material and the same
    // mapping, up to whole texture repeats, show the same picture whichever wins the depth test,
    // so their overlap is measured but not visible. Opposite facing, a gap of 0.001 or a merely
    // shared edge must give no area at all.
    const struct {
        const char* what;
        DrawnTriangle other;
        double area;
        bool visible;
    } cases[] = {
        {"half over it, another material", drawn(halfOver, 1), 0.125, true},
        {"half over it, same material and mapping", drawn(halfOver, 0), 0.125, false},
        {"same material, mapping shifted by whole repeats", drawn(halfOver, 0, {2.0f, -1.0f}), 0.125, false},
        {"same material, mapping shifted", drawn(halfOver, 0, {0.3f, 0.0f}), 0.125, true},
        {"touching along an edge", drawn({glm::vec3(1, 0, 0), glm::vec3(0, 0, -1), glm::vec3(1, 0, -1)}, 1), 0.0, false},
        {"facing down", drawn({glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, 0, -1)}, 1), 0.0, false},
        {"a millimetre above",
         drawn({glm::vec3(0, 0.001f, 0), glm::vec3(0, 0.001f, -1), glm::vec3(1, 0.001f, 0)}, 1), 0.0, false},
    };
    for (const auto& c : cases) {
        const Overlap overlap = coplanarOverlap(floor, c.other);
        EXPECT_NEAR(overlap.area, c.area, 1e-6) << c.what;
        EXPECT_EQ(overlap.visible, c.visible) << c.what;
    }
    // Across objects only: the same pair inside one object is left to the model check.
    std::vector<DrawnTriangle> pair = {floor, cases[0].other};
    // The last argument limits the search to pairs with different owners. The pair stays the same
    // throughout; only the owner and that flag change, giving one finding across objects, none for
    // equal owners, and one again when owners are ignored.
    pair[1].owner = 1;
    EXPECT_EQ(findCoplanarOverlaps(pair, 1e-6, true).size(), 1u);
    pair[1].owner = 0;
    EXPECT_EQ(findCoplanarOverlaps(pair, 1e-6, true).size(), 0u);
    EXPECT_EQ(findCoplanarOverlaps(pair, 1e-6, false).size(), 1u);
}

namespace {

// The material is an index, so the list passed in must be the one drawnTriangles() filled for this
// triangle.
std::string describe(const DrawnTriangle& t, const std::vector<std::string>& materials)
{
    std::ostringstream text;
    text << materials[t.material] << " ";
    for (const glm::vec3& v : t.corners)
        text << "(" << v.x << " " << v.y << " " << v.z << ") ";
    return text.str();
}

// A square millimetre: slivers of rounding never show.
constexpr double kVisibleOverlap = 1e-6;

} // namespace

TEST(ContentModels, NoModelHasVisibleCoplanarOverlaps)
{
    for (const std::string& path : modelFiles()) {
        std::vector<std::string> materials;
        // The whole model gets owner 0, so the search has to run with the owner limit off; with it
        // on, no pair would qualify.
        const std::vector<DrawnTriangle> triangles = drawnTriangles(path, Pose(), 0, materials);
        const auto findings = findCoplanarOverlaps(triangles, kVisibleOverlap, false);
        EXPECT_TRUE(findings.empty()) << path << ": " << findings.size() << " overlapping pairs, first "
                                      << (findings.empty() ? ""
                                                           : describe(triangles[findings[0].first], materials) + "and " +
                                                                 describe(triangles[findings[0].second], materials));
    }
}

TEST(ContentLevel, PlacedSceneryHasNoCoplanarOverlapsBetweenObjects)
{
    // Everything that stands still where the level file puts it; items and loose crates
    // lie on surfaces facing the other way and are left out.
    std::vector<std::pair<std::string, Pose>> placed;
    for (const LevelSection& s : readLevelSections("assets/positions.ini"))
        if (s.type == 9 || s.type == 4 || s.type == 6)
            for (const Pose& pose : s.placements)
                placed.emplace_back(s.path, pose);
    const LevelFile level("assets/positions.ini");
    // Both leaves take this one pose, so the distance between them comes from the models
    // themselves.
    const Pose doors = parsePlacementText(level.get("ElevatorDoors", "0"));
    placed.emplace_back(level.get("ElevatorDoors", "pathLeft"), doors);
    placed.emplace_back(level.get("ElevatorDoors", "pathRight"), doors);
    placed.emplace_back(level.get("ElectricBox", "path"), parsePlacementText(level.get("ElectricBox", "0")));
    placed.emplace_back(level.get("ButtonPanel", "path"), parsePlacementText(level.get("ButtonPanel", "0")));
    for (const char* copy : {"shown", "hidden"}) {
        placed.emplace_back(level.get("Resistance", "path"), parsePlacementText(level.get("Resistance", copy)));
        placed.emplace_back(level.get("Button", "path"), parsePlacementText(level.get("Button", copy)));
    }

    std::vector<std::string> materials;
    std::vector<DrawnTriangle> triangles;
    // The owner is the index into placed, which lets a finding be traced back to its model file,
    // and makes two copies of one model count as different objects. All calls share one materials
    // list, so that a material index means the same for every triangle.
    for (std::size_t i = 0; i < placed.size(); ++i)
        for (const DrawnTriangle& t : drawnTriangles(placed[i].first, placed[i].second, static_cast<int>(i), materials))
            triangles.push_back(t);
    const auto findings = findCoplanarOverlaps(triangles, kVisibleOverlap, true);
    // Prints at most five pairs to keep the output readable; the check after the loop still counts
    // them all. The factor 1e4 turns square metres into square centimetres, so the smallest area
    // of interest, 1e-6, reads as 0.01.
    for (std::size_t f = 0; f < std::min<std::size_t>(findings.size(), 5); ++f) {
        const DrawnTriangle &a = triangles[findings[f].first], &b = triangles[findings[f].second];
        ADD_FAILURE() << placed[a.owner].first << " and " << placed[b.owner].first << " share "
                      << findings[f].overlap.area * 1e4 << " cm2: " << describe(a, materials) << "and "
                      << describe(b, materials);
    }
    EXPECT_EQ(findings.size(), 0u);
}

TEST(ContentLevel, ItemPlacesLieFarEnoughApartForAimingToPickTheOneLookedAt)
{
    // The aiming ray stops at the first query sphere it meets: the key's (0.7) would
    // swallow any place within a metre, the others' any place within 0.6.
    struct Place {
        std::string section;
        int type;
        glm::vec3 p;
    };
    std::vector<Place> places;
    // Takes every place an item could occupy, not just as many as are filled, so the spacing holds
    // whichever places are chosen.
    for (const LevelSection& s : readLevelSections("assets/positions.ini"))
        if (s.type == 0 || s.type == 2 || s.type == 7 || s.type == 8)
            for (const Pose& pose : s.placements)
                places.push_back({s.name, s.type, pose.p});
    // Keeps the pair loop from passing on an empty or nearly empty list; ten places already make
    // 45 pairs.
    ASSERT_GE(places.size(), 10u);
    const int key = 7;
    for (std::size_t i = 0; i < places.size(); ++i)
        for (std::size_t j = i + 1; j < places.size(); ++j) {
            // The larger distance applies as soon as either of the two is a key. Two places 0.8
            // apart pass when neither is a key place and fail when one is.
            const float needed = places[i].type == key || places[j].type == key ? 1.0f : 0.6f;
            EXPECT_GE(glm::length(places[i].p - places[j].p), needed)
                << places[i].section << " at " << places[i].p.x << " " << places[i].p.y << " " << places[i].p.z
                << " and " << places[j].section << " at " << places[j].p.x << " " << places[j].p.y << " "
                << places[j].p.z;
        }
}
