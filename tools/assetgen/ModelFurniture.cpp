// Furniture and fittings: tables, shelving, pillars, the work lamp, the neon tube and
// the loose crates. Each is built around the origin the level file places it at, with
// its base on y = 0 unless said otherwise.

#include "ModelLayout.h"
#include "ModelMaterials.h"
#include "ModelParts.h"

#include <cmath>

namespace {

// A surface that shows the light of one point light as if it shone itself: a diffuse
// colour above 1 (so it blooms) and no ambient of its own.
SurfaceMaterial litBy(const char* name, glm::vec3 diffuse)
{
    SurfaceMaterial m = surfaces::plain(name, diffuse, glm::vec3(0.3f), 16.0f);
    m.ambient = glm::vec3(0.0f);
    return m;
}

// Turns every normal of the material's triangles towards point, so that the light at
// that point falls fully on all of them, whatever side the player sees.
void aimNormalsAt(Model& m, const std::string& material, glm::vec3 point)
{
    for (MaterialGroup& group : m.groups)
        if (group.material.name == material)
            for (ModelTriangle& t : group.triangles)
                for (ModelVertex& v : t.corners)
                    v.normal = glm::normalize(point - v.position);
}

} // namespace

Model tableModel()
{
    // A workshop table 1.2 x 0.7, top surface at 0.76, long side along x.
    Model m;
    useMaterial(m, surfaces::wood());
    addBeveledBox(m, {-0.6f, 0.72f, -0.35f}, {0.6f, 0.76f, 0.35f}, 0.008f);
    useMaterial(m, surfaces::paintedMetal());
    for (float sx : {-1.0f, 1.0f}) {
        for (float sz : {-1.0f, 1.0f}) {
            const glm::vec3 c(sx * 0.54f, 0.0f, sz * 0.29f);
            addBeveledBox(m, c + glm::vec3(-0.025f, 0.0f, -0.025f), c + glm::vec3(0.025f, 0.72f, 0.025f), 0.004f);
        }
    }
    // Apron rails under the top and a lower shelf.
    addBox(m, {-0.52f, 0.64f, -0.30f}, {0.52f, 0.72f, -0.28f});
    addBox(m, {-0.52f, 0.64f, 0.28f}, {0.52f, 0.72f, 0.30f});
    addBox(m, {-0.56f, 0.64f, -0.27f}, {-0.54f, 0.72f, 0.27f});
    addBox(m, {0.54f, 0.64f, -0.27f}, {0.56f, 0.72f, 0.27f});
    useMaterial(m, surfaces::wood());
    addBeveledBox(m, {-0.515f, 0.14f, -0.265f}, {0.515f, 0.16f, 0.265f}, 0.004f);
    // A vice at one end, so the table reads as a workbench.
    useMaterial(m, surfaces::steel());
    addBeveledBox(m, {0.42f, 0.76f, 0.2f}, {0.56f, 0.84f, 0.33f}, 0.006f);
    addCylinder(m, {0.49f, 0.8f, 0.33f}, {0, 0, 1}, 0.008f, 0.08f, 8);
    return m;
}

Model shelfModel()
{
    // Steel shelving 1.0 wide (x), 0.4 deep (z), 1.8 tall, open towards +z.
    // Board surfaces at 0.12, 0.55, 1.0 and 1.45.
    Model m;
    useMaterial(m, surfaces::paintedMetal());
    for (float sx : {-1.0f, 1.0f}) {
        for (float sz : {-1.0f, 1.0f}) {
            const glm::vec3 c(sx * 0.48f, 0.0f, sz * 0.18f);
            // Angle-section uprights.
            addBox(m, c + glm::vec3(-0.02f, 0.0f, -0.02f), c + glm::vec3(0.02f, 1.8f, -0.016f));
            addBox(m, c + glm::vec3(-0.02f, 0.0f, -0.016f), c + glm::vec3(-0.016f, 1.8f, 0.02f));
        }
    }
    const float boards[] = {0.12f, 0.55f, 1.0f, 1.45f, 1.8f};
    for (float top : boards) {
        addBeveledBox(m, {-0.5f, top - 0.025f, -0.2f}, {0.5f, top, 0.2f}, 0.004f);
        // A folded lip along the front.
        addBox(m, {-0.5f, top - 0.06f, 0.19f}, {0.5f, top - 0.025f, 0.2f});
    }
    // Cross bracing at the back.
    useMaterial(m, surfaces::steel());
    for (float s : {-1.0f, 1.0f}) {
        Placement p(m, translation({0.0f, 0.9f, -0.2f}) * rotationZ(s * 57.0f));
        addBox(m, {-0.95f, -0.01f, -0.004f}, {0.95f, 0.01f, 0.0f});
    }
    // Clutter at the ends of the boards, leaving their middles free.
    useMaterial(m, surfaces::plain("cardboard", {0.45f, 0.33f, 0.2f}));
    addBeveledBox(m, {-0.46f, 0.12f, -0.15f}, {-0.2f, 0.38f, 0.14f}, 0.01f);
    addBeveledBox(m, {0.22f, 1.0f, -0.16f}, {0.46f, 1.16f, 0.1f}, 0.01f);
    addBeveledBox(m, {0.25f, 0.12f, -0.12f}, {0.45f, 0.3f, 0.16f}, 0.01f);
    useMaterial(m, surfaces::rust());
    for (float x : {-0.42f, -0.33f}) {
        addCylinder(m, {x, 0.55f, 0.0f}, {0, 1, 0}, 0.04f, 0.12f, 12);
    }
    addCylinder(m, {0.38f, 1.45f, -0.02f}, {0, 1, 0}, 0.06f, 0.18f, 14);
    return m;
}

Model pillarModel()
{
    Model m;
    useMaterial(m, surfaces::concrete());
    addBeveledBox(m, {-0.2f, layout::wallBottom, -0.2f}, {0.2f, 3.2f, 0.2f}, 0.03f);
    useMaterial(m, surfaces::paintedMetal());
    // Hazard collar at eye height.
    addBox(m, {-0.212f, 1.2f, -0.212f}, {0.212f, 1.4f, 0.212f});
    return m;
}

Model workLampModel()
{
    // A tripod work light; the bulb sits at 1.2 and the reflector faces -x (the switch box).
    Model m;
    const float hub = 0.65f, head = layout::workLampBulbHeight;
    useMaterial(m, surfaces::paintedMetal());
    for (int i = 0; i < 3; ++i) {
        const float angle = glm::radians(30.0f + 120.0f * static_cast<float>(i));
        const glm::vec3 foot(0.38f * std::cos(angle), 0.0f, 0.38f * std::sin(angle));
        const glm::vec3 top(0.0f, hub, 0.0f);
        addCylinder(m, foot, top - foot, 0.012f, glm::length(top - foot), 8);
        addBeveledBox(m, foot + glm::vec3(-0.025f, 0.0f, -0.025f), foot + glm::vec3(0.025f, 0.02f, 0.025f), 0.005f);
    }
    useMaterial(m, surfaces::steel());
    addCylinder(m, {0.0f, hub - 0.05f, 0.0f}, {0, 1, 0}, 0.025f, 0.1f, 10);
    addCylinder(m, {0.0f, hub, 0.0f}, {0, 1, 0}, 0.014f, head - hub - 0.12f, 8);
    // Yoke and reflector housing.
    addBox(m, {-0.012f, head - 0.14f, -0.11f}, {0.012f, head - 0.12f, 0.11f});
    addBox(m, {-0.012f, head - 0.14f, -0.11f}, {0.012f, head, -0.095f});
    addBox(m, {-0.012f, head - 0.14f, 0.095f}, {0.012f, head, 0.11f});
    useMaterial(m, surfaces::plain("lamp_housing", {0.55f, 0.22f, 0.05f}, glm::vec3(0.4f), 32.0f));
    addCylinder(m, {0.09f, head, 0.0f}, {-1, 0, 0}, 0.085f, 0.1f, 16);
    addCylinder(m, {0.12f, head, 0.0f}, {-1, 0, 0}, 0.04f, 0.03f, 12);
    // The bulb shines by the lamp's own light (its point is the bulb): lit while the lamp
    // burns, dark once the neon tube has taken over.
    useMaterial(m, litBy("lamp_bulb", {2.6f, 2.6f, 2.2f}));
    addSphere(m, {-0.02f, head, 0.0f}, 0.045f, 8, 12);
    aimNormalsAt(m, "lamp_bulb", {0.0f, head, 0.0f});
    // A wire guard in front of the bulb.
    useMaterial(m, surfaces::steel());
    addRing(m, {-0.012f, head, 0.0f}, {0, 1, 0}, {0, 0, 1}, 0.08f, 0.004f, 16, 4);
    for (float a : {0.0f, 90.0f}) {
        Placement p(m, translation({-0.02f, head, 0.0f}) * rotationX(a));
        addBox(m, {-0.004f, -0.08f, -0.003f}, {0.0f, 0.08f, 0.003f});
    }
    // Cable from the hub along the floor to the wall.
    useMaterial(m, surfaces::plain("rubber", {0.05f, 0.05f, 0.05f}, glm::vec3(0.2f), 16.0f));
    addCylinder(m, {0.0f, hub - 0.05f, 0.0f}, glm::vec3(-0.3f, -hub + 0.06f, 0.6f), 0.007f,
                glm::length(glm::vec3(-0.3f, -hub + 0.06f, 0.6f)), 6);
    addCylinder(m, {-0.3f, 0.01f, 0.6f}, {-1, 0, 0}, 0.007f, 0.19f, 6);
    return m;
}

Model neonTubeModel()
{
    // The neon fitting: a twin tube along z under a steel channel, hung from the lobby
    // ceiling (1.0 above the origin) on short chains, well above the player's head. The
    // origin is the neon light's point, which the game fixes 0.55 below the tubes.
    Model m;
    const float tubes = 0.55f;
    // The tubes shine by the neon light itself: lit only while it is on, dark while the
    // lamp burns and while the tube flickers.
    useMaterial(m, litBy("neon_glass", {2.2f, 2.2f, 2.2f}));
    for (float x : {-0.035f, 0.035f})
        addCylinder(m, {x, tubes, -0.6f}, {0, 0, 1}, 0.016f, 1.2f, 12);
    aimNormalsAt(m, "neon_glass", glm::vec3(0.0f));
    useMaterial(m, surfaces::steel());
    addBeveledBox(m, {-0.07f, tubes + 0.06f, -0.66f}, {0.07f, tubes + 0.11f, 0.66f}, 0.008f);
    for (float z : {-0.62f, 0.62f}) {
        addBox(m, {-0.03f, tubes + 0.01f, z - 0.02f}, {0.03f, tubes + 0.06f, z + 0.02f});
    }
    for (float z : {-0.5f, 0.5f}) {
        for (int link = 0; link < 3; ++link) {
            const float y = tubes + 0.15f + 0.09f * static_cast<float>(link);
            if (link % 2 == 0)
                addRing(m, {0.0f, y, z}, {0, 1, 0}, {1, 0, 0}, 0.03f, 0.004f, 8, 4);
            else
                addRing(m, {0.0f, y, z}, {0, 1, 0}, {0, 0, 1}, 0.03f, 0.004f, 8, 4);
        }
        addBox(m, {-0.04f, 0.99f, z - 0.04f}, {0.04f, 1.0f, z + 0.04f});
    }
    return m;
}

Model crateModel(bool forTopFolder)
{
    // A wooden crate 0.5 on each side, centred on the origin, with a frame of boards.
    Model m;
    SurfaceMaterial board = surfaces::wood();
    SurfaceMaterial dark = surfaces::wood();
    dark.name = "wood_dark";
    dark.diffuse = glm::vec3(0.6f);
    if (forTopFolder) {
        board = surfaces::withTextureFolder(board, "objects/");
        dark = surfaces::withTextureFolder(dark, "objects/");
    }
    const float h = 0.25f, frame = 0.06f, proud = 0.012f;
    useMaterial(m, dark);
    addBox(m, {-h + proud, -h + proud, -h + proud}, {h - proud, h - proud, h - proud});
    useMaterial(m, board);
    // Frame boards along the twelve edges: the upright ones run full height, the others
    // between them, so that no two boards share a corner (their faces would flicker).
    for (int axis = 0; axis < 3; ++axis) {
        for (float s1 : {-1.0f, 1.0f}) {
            for (float s2 : {-1.0f, 1.0f}) {
                glm::vec3 lo, hi;
                const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
                lo[axis] = axis == 1 ? -h : -h + frame;
                hi[axis] = axis == 1 ? h : h - frame;
                lo[a1] = s1 > 0 ? h - frame : -h;
                hi[a1] = s1 > 0 ? h : -h + frame;
                lo[a2] = s2 > 0 ? h - frame : -h;
                hi[a2] = s2 > 0 ? h : -h + frame;
                addBeveledBox(m, lo, hi, 0.006f);
            }
        }
    }
    // A diagonal brace on the four sides.
    for (int side = 0; side < 4; ++side) {
        Placement p(m, rotationY(90.0f * static_cast<float>(side)) * translation({0.0f, 0.0f, h - proud}) *
                           rotationZ(45.0f));
        addBox(m, {-0.27f, -0.035f, 0.0f}, {0.27f, 0.035f, proud});
    }
    return m;
}

Model crateHull()
{
    Model m;
    useMaterial(m, surfaces::plain("hull", glm::vec3(1.0f)));
    addBox(m, glm::vec3(-0.25f), glm::vec3(0.25f));
    return m;
}
