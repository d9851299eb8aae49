// The building shell (floors, walls with trims and door casings, ceilings), the pipe
// runs and the flood water, all in world coordinates.

#include "ModelLayout.h"
#include "ModelMaterials.h"
#include "ModelParts.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Opening {
    float from, to; // along the wall
    float height;   // top of the opening above the floor
};

enum class Axis { x, z };

// A straight wall of the given thickness range (across) running from `from` to `to`
// along one world axis, with openings. Pieces get baseboards on both faces, openings
// get casings on both faces and a threshold at floor height.
struct StraightWall {
    Axis axis;
    float across0, across1;
    float from, to;
    std::vector<Opening> openings;
    bool lining = false; // wooden door lining inside the openings (the locked door)
};

glm::vec3 wallPoint(Axis axis, float along, float across, float y)
{
    return axis == Axis::x ? glm::vec3(along, y, across) : glm::vec3(across, y, along);
}

void wallBox(Model& m, Axis axis, float a0, float a1, float c0, float c1, float y0, float y1)
{
    const glm::vec3 p = wallPoint(axis, a0, c0, y0);
    const glm::vec3 q = wallPoint(axis, a1, c1, y1);
    addBox(m, glm::min(p, q), glm::max(p, q));
}

void addWall(Model& m, const StraightWall& wall)
{
    std::vector<Opening> openings = wall.openings;
    std::sort(openings.begin(), openings.end(), [](const Opening& a, const Opening& b) { return a.from < b.from; });
    const float c0 = wall.across0, c1 = wall.across1;
    const float trimDepth = 0.018f, baseHeight = 0.12f;
    const float casingWidth = 0.08f, casingDepth = 0.025f;

    std::vector<std::pair<float, float>> solid;
    float start = wall.from;
    for (const Opening& o : openings) {
        if (o.from > start)
            solid.emplace_back(start, o.from);
        start = o.to;
    }
    if (wall.to > start)
        solid.emplace_back(start, wall.to);

    useMaterial(m, surfaces::concrete());
    for (const auto& [a0, a1] : solid)
        wallBox(m, wall.axis, a0, a1, c0, c1, layout::wallBottom, layout::wallTop);
    for (const Opening& o : openings) {
        wallBox(m, wall.axis, o.from, o.to, c0, c1, o.height, layout::wallTop); // header
    }
    useMaterial(m, surfaces::tiles());
    for (const Opening& o : openings)
        wallBox(m, wall.axis, o.from, o.to, c0, c1, layout::wallBottom, 0.0f); // threshold

    // Casings stop a millimetre short of their opening, baseboards two short of the walls
    // and casings they meet: an end flush with another face would fight it for depth.
    const float clear = 0.001f;
    useMaterial(m, surfaces::paintedMetal());
    for (const auto& [a0, a1] : solid) {
        wallBox(m, wall.axis, a0 + 2.0f * clear, a1 - 2.0f * clear, c0 - trimDepth, c0, 0.0f, baseHeight);
        wallBox(m, wall.axis, a0 + 2.0f * clear, a1 - 2.0f * clear, c1, c1 + trimDepth, 0.0f, baseHeight);
    }
    useMaterial(m, wall.lining ? surfaces::doorWood() : surfaces::paintedMetal());
    for (const Opening& o : openings) {
        for (float face : {c0 - casingDepth, c1}) {
            const float f0 = face, f1 = face + casingDepth;
            wallBox(m, wall.axis, o.from - casingWidth, o.from - clear, f0, f1, 0.0f, o.height + casingWidth);
            wallBox(m, wall.axis, o.to + clear, o.to + casingWidth, f0, f1, 0.0f, o.height + casingWidth);
            wallBox(m, wall.axis, o.from, o.to, f0, f1, o.height, o.height + casingWidth);
        }
        if (wall.lining) {
            // Jamb lining with a door stop on the far side.
            const float lining = 0.02f;
            wallBox(m, wall.axis, o.from, o.from + lining, c0, c1, 0.0f, o.height);
            wallBox(m, wall.axis, o.to - lining, o.to, c0, c1, 0.0f, o.height);
            wallBox(m, wall.axis, o.from, o.to, c0, c1, o.height - lining, o.height);
            const float stop0 = c0 + 0.005f, stop1 = c0 + 0.045f;
            wallBox(m, wall.axis, o.from + lining, o.from + lining + 0.025f, stop0, stop1, 0.0f, o.height - lining);
            wallBox(m, wall.axis, o.from + lining, o.to - lining, stop0, stop1, o.height - lining - 0.025f,
                    o.height - lining);
        }
    }
}

struct Room {
    float x0, x1, z0, z1; // interior
    float floorY, ceilingY;
    SurfaceMaterial floor;
};

void addRoom(Model& m, const Room& r)
{
    useMaterial(m, r.floor);
    addBox(m, {r.x0, r.floorY - 0.2f, r.z0}, {r.x1, r.floorY, r.z1});
    useMaterial(m, surfaces::ceiling());
    addBox(m, {r.x0, r.ceilingY, r.z0}, {r.x1, r.ceilingY + 0.2f, r.z1});
}

// A ceiling beam across a room, along x or z.
void addBeam(Model& m, Axis axis, float across, float from, float to, float ceilingY)
{
    useMaterial(m, surfaces::concrete());
    const glm::vec3 a = wallPoint(axis, from, across - 0.15f, ceilingY - 0.3f);
    const glm::vec3 b = wallPoint(axis, to, across + 0.15f, ceilingY + 0.01f);
    addBeveledBox(m, glm::min(a, b), glm::max(a, b), 0.02f);
}

// Sunken rubble under the flood water.
void addDebris(Model& m)
{
    useMaterial(m, surfaces::wood());
    {
        Placement p(m, translation({6.0f, layout::floodedFloor + 0.03f, -6.2f}) * rotationY(23.0f) * rotationZ(4.0f));
        addBeveledBox(m, {-0.9f, -0.02f, -0.07f}, {0.9f, 0.02f, 0.07f}, 0.005f);
    }
    {
        Placement p(m, translation({8.6f, layout::floodedFloor + 0.03f, -4.1f}) * rotationY(-48.0f));
        addBeveledBox(m, {-0.7f, -0.025f, -0.06f}, {0.7f, 0.025f, 0.06f}, 0.005f);
    }
    useMaterial(m, surfaces::concrete());
    const glm::vec3 rubble[] = {{5.1f, 0, -7.9f}, {5.4f, 0, -7.6f}, {9.2f, 0, -2.2f}, {8.9f, 0, -2.6f}};
    float size = 0.22f;
    for (const glm::vec3& r : rubble) {
        Placement p(m, translation(r + glm::vec3(0, layout::floodedFloor + size * 0.4f, 0)) * rotationY(size * 300.0f));
        addBeveledBox(m, glm::vec3(-size, -size * 0.4f, -size * 0.7f), glm::vec3(size, size * 0.4f, size * 0.7f), 0.03f);
        size *= 0.8f;
    }
}

// A boarded-up entrance at the end of the start corridor: the way the player came in.
void addBoardedEntrance(Model& m)
{
    useMaterial(m, surfaces::paintedMetal());
    const float z = 2.99f;
    addBox(m, {-0.55f, 0.0f, z - 0.03f}, {-0.47f, 2.15f, z});
    addBox(m, {0.47f, 0.0f, z - 0.03f}, {0.55f, 2.15f, z});
    addBox(m, {-0.55f, 2.07f, z - 0.03f}, {0.55f, 2.15f, z});
    useMaterial(m, surfaces::steel());
    addBox(m, {-0.47f, 0.0f, z - 0.02f}, {0.47f, 2.07f, z});
    useMaterial(m, surfaces::wood());
    const float heights[] = {0.45f, 1.1f, 1.7f};
    const float tilts[] = {8.0f, -6.0f, 11.0f};
    for (int i = 0; i < 3; ++i) {
        Placement p(m, translation({0.0f, heights[i], z - 0.05f}) * rotationZ(tilts[i]));
        addBeveledBox(m, {-0.62f, -0.07f, -0.012f}, {0.62f, 0.07f, 0.012f}, 0.006f);
    }
}

} // namespace

Model buildingModel()
{
    Model m;
    const std::vector<Room> rooms = {
        {-1.0f, 1.0f, -0.8f, 3.0f, 0.0f, 2.6f, surfaces::tiles()},             // start corridor
        {-4.45f, 4.0f, -6.0f, -1.0f, 0.0f, 3.2f, surfaces::tiles()},           // hall
        {-7.85f, -4.65f, -4.6f, 2.2f, 0.0f, 2.8f, surfaces::tiles()},          // elevator lobby
        {-3.0f, 1.0f, -10.0f, -6.2f, 0.0f, 2.6f, surfaces::concrete()},        // storage
        {4.2f, 10.0f, -9.0f, -1.0f, layout::floodedFloor, 3.2f, surfaces::concrete()}, // flooded room
        {4.2f, 8.0f, -13.0f, -9.2f, 0.0f, 2.6f, surfaces::wood()},             // office
    };
    for (const Room& r : rooms)
        addRoom(m, r);

    const std::vector<StraightWall> walls = {
        {Axis::x, 3.0f, 3.2f, -1.2f, 1.2f, {}},
        {Axis::x, -1.0f, -0.8f, -4.65f, 10.2f, {{-1.0f, 1.0f, 2.4f}}},
        {Axis::x, -6.2f, -6.0f, -4.65f, 4.2f, {{-1.5f, -0.5f, 2.1f}}, true},
        {Axis::x, -10.2f, -10.0f, -3.2f, 1.2f, {}},
        {Axis::x, 2.2f, 2.4f, -8.15f, -4.45f, {}},
        {Axis::x, -4.8f, -4.6f, -8.15f, -4.45f, {}},
        {Axis::x, -9.2f, -9.0f, 4.0f, 10.2f, {{5.6f, 6.8f, 2.2f}}},
        {Axis::x, -13.2f, -13.0f, 4.0f, 8.2f, {}},
        {Axis::z, -1.2f, -1.0f, -0.8f, 3.0f, {}},
        {Axis::z, 1.0f, 1.2f, -0.8f, 3.0f, {}},
        {Axis::z, -4.65f, -4.45f, -6.2f, 2.4f, {{-4.0f, -2.6f, 2.2f}}},
        {Axis::z, 4.0f, 4.2f, -13.2f, -0.8f, {{-4.0f, -2.8f, 2.2f}}},
        {Axis::z, 10.0f, 10.2f, -9.2f, -0.8f, {}},
        {Axis::z, 8.0f, 8.2f, -13.2f, -9.0f, {}},
        {Axis::z, -3.2f, -3.0f, -10.2f, -6.0f, {}},
        {Axis::z, 1.0f, 1.2f, -10.2f, -6.0f, {}},
        {Axis::z, -8.15f, -7.85f, -4.8f, -2.0f, {}},
        {Axis::z, -8.15f, -7.85f, 2.0f, 2.4f, {}},
    };
    for (const StraightWall& w : walls)
        addWall(m, w);

    addBeam(m, Axis::z, -2.0f, -6.0f, -1.0f, 3.2f);
    addBeam(m, Axis::z, 2.0f, -6.0f, -1.0f, 3.2f);
    addBeam(m, Axis::x, -5.0f, 4.2f, 10.0f, 3.2f);
    addDebris(m);
    addBoardedEntrance(m);
    return m;
}

Model waterModel()
{
    Model m;
    useMaterial(m, surfaces::water());
    // A grid rather than one quad, so that lighting varies across the surface.
    const float x0 = 4.2f, x1 = 10.0f, z0 = -9.0f, z1 = -1.0f;
    const int nx = 6, nz = 8;
    for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < nz; ++j) {
            const float a0 = x0 + (x1 - x0) * static_cast<float>(i) / nx;
            const float a1 = x0 + (x1 - x0) * static_cast<float>(i + 1) / nx;
            const float b0 = z0 + (z1 - z0) * static_cast<float>(j) / nz;
            const float b1 = z0 + (z1 - z0) * static_cast<float>(j + 1) / nz;
            addPolygon(m, {{a0, layout::waterLevel, b1}, {a1, layout::waterLevel, b1}, {a1, layout::waterLevel, b0},
                           {a0, layout::waterLevel, b0}});
        }
    }
    return m;
}

namespace {

// A straight pipe with flanges at both ends.
void addPipe(Model& m, glm::vec3 from, glm::vec3 to, float radius, int segments = 12)
{
    const glm::vec3 d = to - from;
    const float length = glm::length(d);
    const glm::vec3 axis = d / length;
    addCylinder(m, from, axis, radius, length, segments, false);
    addCylinder(m, from, axis, radius * 1.35f, 0.03f, segments);
    addCylinder(m, to - axis * 0.03f, axis, radius * 1.35f, 0.03f, segments);
}

// A hanger from the ceiling down to a pipe running along x or z.
void addHanger(Model& m, glm::vec3 pipeCentre, float radius, float ceilingY)
{
    addBox(m, pipeCentre + glm::vec3(-0.015f, radius, -0.015f), pipeCentre + glm::vec3(0.015f, ceilingY - pipeCentre.y, 0.015f));
    addBox(m, pipeCentre + glm::vec3(-0.03f, -radius - 0.012f, -0.03f), pipeCentre + glm::vec3(0.03f, -radius, 0.03f));
}

} // namespace

Model pipesModel()
{
    Model m;
    // Two service pipes along the hall ceiling, from the flooded room's wall to the west wall.
    useMaterial(m, surfaces::paintedMetal());
    const float hallPipeZ = -5.6f;
    addPipe(m, {-4.45f, 2.85f, hallPipeZ}, {4.0f, 2.85f, hallPipeZ}, 0.07f);
    addPipe(m, {-4.45f, 2.95f, hallPipeZ + 0.22f}, {4.0f, 2.95f, hallPipeZ + 0.22f}, 0.045f);
    useMaterial(m, surfaces::steel());
    for (float x = -3.8f; x < 4.0f; x += 1.6f) {
        addHanger(m, {x, 2.85f, hallPipeZ}, 0.07f, 3.2f);
        addHanger(m, {x + 0.3f, 2.95f, hallPipeZ + 0.22f}, 0.045f, 3.2f);
    }
    // A valve wheel on the larger pipe.
    useMaterial(m, surfaces::plain("valve_red", {0.55f, 0.08f, 0.06f}, glm::vec3(0.3f), 24.0f));
    addCylinder(m, {1.2f, 2.85f - 0.07f, hallPipeZ}, {0, -1, 0}, 0.012f, 0.12f, 8);
    addRing(m, {1.2f, 2.85f - 0.2f, hallPipeZ}, {1, 0, 0}, {0, 0, 1}, 0.09f, 0.01f, 16, 6);
    addBox(m, {1.11f, 2.645f, hallPipeZ - 0.006f}, {1.29f, 2.655f, hallPipeZ + 0.006f});

    // Conduit from the switch box up the wall and through it into the lobby, then along the
    // lobby's north side to the elevator.
    useMaterial(m, surfaces::rust());
    const float conduitRadius = 0.025f;
    const float cx = -4.45f + 0.06f, cz = layout::electricBox.z;
    const float boxTop = layout::electricBox.y + layout::boxHalfHeight;
    addCylinder(m, {cx, boxTop, cz}, {0, 1, 0}, conduitRadius, 2.63f - boxTop, 10, false);
    addBend(m, {cx - 0.12f, 2.63f, cz}, {1, 0, 0}, {0, 1, 0}, 0.12f, conduitRadius, 6, 10);
    addCylinder(m, {cx - 0.12f, 2.75f, cz}, {-1, 0, 0}, conduitRadius, cx - 0.12f + 4.65f, 10, false);
    addPipe(m, {-4.65f, 2.75f, cz}, {-7.85f, 2.75f, cz}, conduitRadius, 10);
    useMaterial(m, surfaces::steel());
    for (float x = -5.2f; x > -7.85f; x -= 1.1f)
        addHanger(m, {x, 2.75f, cz}, conduitRadius, 2.8f);
    for (float y = 2.0f; y < 2.6f; y += 0.45f)
        addBox(m, {-4.45f, y - 0.015f, cz - 0.04f}, {cx + conduitRadius + 0.008f, y + 0.015f, cz + 0.04f});

    // A big rusty main along the flooded room's east wall, half under water, rising at the corner.
    useMaterial(m, surfaces::rust());
    const float mainX = 9.75f, mainY = 0.12f, mainR = 0.13f;
    addPipe(m, {mainX, mainY, -8.6f}, {mainX, mainY, -1.0f}, mainR, 16);
    addBend(m, {mainX, mainY + 0.3f, -8.6f}, {0, -1, 0}, {0, 0, -1}, 0.3f, mainR, 6, 16);
    addPipe(m, {mainX, mainY + 0.3f, -8.9f}, {mainX, 3.2f, -8.9f}, mainR, 16);
    useMaterial(m, surfaces::steel());
    for (float z = -7.5f; z < -1.0f; z += 2.0f) {
        // Saddle supports standing on the sunken floor.
        addBox(m, {mainX - 0.12f, layout::floodedFloor, z - 0.05f}, {mainX + 0.12f, mainY - mainR + 0.01f, z + 0.05f});
    }
    return m;
}

void addSphere(Model& model, glm::vec3 centre, float radius, int rings, int segments)
{
    const float pi = 3.14159265358979f;
    auto vertex = [&](int ring, int segment) {
        const float theta = pi * static_cast<float>(ring) / static_cast<float>(rings);
        const float phi = 2.0f * pi * static_cast<float>(segment) / static_cast<float>(segments);
        const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
        return ModelVertex{centre + n * radius, {phi * radius * 4.0f, theta * radius * 4.0f + 0.01f * phi}, n};
    };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const ModelVertex a = vertex(r, s), b = vertex(r, s + 1), c = vertex(r + 1, s), d = vertex(r + 1, s + 1);
            if (r > 0)
                addSmoothTriangle(model, a, b, d);
            if (r + 1 < rings)
                addSmoothTriangle(model, a, d, c);
        }
    }
}
