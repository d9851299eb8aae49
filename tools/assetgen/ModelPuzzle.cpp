// The puzzle's models: the locked door and its key, the items, the switch box and the
// elevator with its leaves and panel. Their origins are where the game's animations
// need them: the door turns about its hinge (local y through the origin), the key
// slides along and turns about its local x axis, the elevator leaves slide along
// local z, and the button sinks along local -z.

#include "ModelLayout.h"
#include "ModelMaterials.h"
#include "ModelParts.h"

#include <algorithm>
#include <cmath>

namespace {

SurfaceMaterial brass()
{
    return surfaces::plain("brass", {0.72f, 0.56f, 0.24f}, {0.9f, 0.8f, 0.5f}, 64.0f);
}

SurfaceMaterial darkSlot()
{
    return surfaces::plain("dark_slot", {0.02f, 0.02f, 0.02f}, glm::vec3(0.0f), 1.0f);
}

// A lever handle on a rosette, on the face at local x = faceX pointing outwards along
// outward (+1 or -1 along x); the lever points towards the hinge (+z).
void addHandle(Model& m, float faceX, float outward, float y, float z)
{
    useMaterial(m, surfaces::steel());
    // Escutcheon plate carrying the handle and the keyhole below it.
    const float plateDepth = 0.006f;
    const float x0 = outward > 0 ? faceX : faceX - plateDepth;
    addBeveledBox(m, {x0, 0.97f, z - 0.026f}, {x0 + plateDepth, 1.2f, z + 0.026f}, 0.003f);
    addCylinder(m, {faceX, y, z}, {outward, 0, 0}, 0.011f, 0.055f, 10);
    addBeveledBox(m, {std::min(faceX + outward * 0.045f, faceX + outward * 0.065f), y - 0.011f, z},
                  {std::max(faceX + outward * 0.045f, faceX + outward * 0.065f), y + 0.011f, z + 0.12f}, 0.004f);
    // Keyhole at the height of the key.
    useMaterial(m, darkSlot());
    const float kx = faceX + outward * (plateDepth + 0.0004f);
    const float keyY = 1.015f;
    if (outward < 0)
        addPolygon(m, {{kx, keyY - 0.012f, z - 0.004f}, {kx, keyY - 0.012f, z + 0.004f}, {kx, keyY + 0.01f, z + 0.004f},
                       {kx, keyY + 0.01f, z - 0.004f}});
    else
        addPolygon(m, {{kx, keyY - 0.012f, z + 0.004f}, {kx, keyY - 0.012f, z - 0.004f}, {kx, keyY + 0.01f, z - 0.004f},
                       {kx, keyY + 0.01f, z + 0.004f}});
}

} // namespace

Model doorModel()
{
    // The leaf hangs on its hinge at the origin and reaches 0.95 along -z; the key side
    // is -x (the hall) and the leaf swings towards +x. The lock is at (-0.025, 1.015, -0.9).
    Model m;
    const float t = 0.025f, z0 = -0.96f, z1 = -0.012f, y0 = 0.008f, y1 = 2.07f;
    useMaterial(m, surfaces::doorWood());
    addBeveledBox(m, {-t, y0, z0}, {t, y1, z1}, 0.006f);
    // Raised stiles and rails on both faces frame four panels.
    SurfaceMaterial trim = surfaces::doorWood();
    trim.name = "door_wood_trim";
    trim.diffuse = glm::vec3(0.75f);
    useMaterial(m, trim);
    const float proud = 0.008f;
    for (float s : {-1.0f, 1.0f}) {
        const float f0 = s > 0 ? t : -t - proud, f1 = s > 0 ? t + proud : -t;
        addBeveledBox(m, {f0, y0 + 0.02f, z0 + 0.02f}, {f1, y1 - 0.02f, z0 + 0.13f}, 0.003f);
        addBeveledBox(m, {f0, y0 + 0.02f, z1 - 0.13f}, {f1, y1 - 0.02f, z1 - 0.02f}, 0.003f);
        addBeveledBox(m, {f0, y0 + 0.02f, z1 - 0.47f}, {f1, y1 - 0.02f, z1 - 0.41f}, 0.003f);
        // Rails run between the stiles, never across them.
        for (float y : {y0 + 0.02f, 0.92f, y1 - 0.15f}) {
            addBeveledBox(m, {f0, y, z0 + 0.13f}, {f1, y + 0.13f, z1 - 0.47f}, 0.003f);
            addBeveledBox(m, {f0, y, z1 - 0.41f}, {f1, y + 0.13f, z1 - 0.13f}, 0.003f);
        }
    }
    // Hinges on the hinge edge.
    useMaterial(m, brass());
    for (float y : {0.25f, 1.05f, 1.85f}) {
        addCylinder(m, {0.0f, y - 0.06f, 0.0f}, {0, 1, 0}, 0.012f, 0.12f, 10);
        addBox(m, {-0.002f, y - 0.05f, -0.04f}, {0.002f, y + 0.05f, -0.008f});
    }
    // Handles with the lock on both faces.
    const float lockZ = -0.9f;
    addHandle(m, -t - proud, -1.0f, 1.12f, lockZ);
    addHandle(m, t + proud, 1.0f, 1.12f, lockZ);
    // A stencilled sign on the hall side.
    useMaterial(m, surfaces::plain("sign_white", {0.8f, 0.8f, 0.75f}));
    addPolygon(m, {{-t - proud - 0.001f, 1.45f, -0.3f}, {-t - proud - 0.001f, 1.45f, -0.66f},
                   {-t - proud - 0.001f, 1.63f, -0.66f}, {-t - proud - 0.001f, 1.63f, -0.3f}});
    useMaterial(m, surfaces::plain("sign_red", {0.6f, 0.06f, 0.04f}));
    addPolygon(m, {{-t - proud - 0.002f, 1.48f, -0.33f}, {-t - proud - 0.002f, 1.48f, -0.63f},
                   {-t - proud - 0.002f, 1.52f, -0.63f}, {-t - proud - 0.002f, 1.52f, -0.33f}});
    return m;
}

Model keyModel()
{
    // The blade runs along +x from the origin (the part that enters the lock), the bow
    // ring lies behind it on -x; the key turns about the x axis.
    Model m;
    useMaterial(m, brass());
    addRing(m, {-0.038f, 0.0f, 0.0f}, {1, 0, 0}, {0, 1, 0}, 0.02f, 0.005f, 16, 6);
    addBeveledBox(m, {-0.02f, -0.006f, -0.004f}, {0.0f, 0.006f, 0.004f}, 0.0015f); // collar
    addBox(m, {0.0f, -0.004f, -0.0018f}, {0.058f, 0.005f, 0.0018f});                // blade
    // Bit with teeth on the lower edge.
    const float teeth[][2] = {{0.02f, 0.007f}, {0.03f, 0.004f}, {0.04f, 0.008f}, {0.05f, 0.005f}};
    for (const auto& tooth : teeth)
        addBox(m, {tooth[0], -0.004f - tooth[1], -0.0018f}, {tooth[0] + 0.008f, -0.004f, 0.0018f});
    return m;
}

Model batteryModel()
{
    // A large flashlight cell standing on the origin, 0.09 tall.
    Model m;
    const float r = 0.021f;
    useMaterial(m, surfaces::plain("battery_body", {0.06f, 0.08f, 0.16f}, glm::vec3(0.5f), 48.0f));
    addCylinder(m, {0.0f, 0.004f, 0.0f}, {0, 1, 0}, r, 0.054f, 20, false);
    useMaterial(m, surfaces::plain("battery_copper", {0.75f, 0.38f, 0.12f}, {0.9f, 0.6f, 0.4f}, 64.0f));
    addCylinder(m, {0.0f, 0.058f, 0.0f}, {0, 1, 0}, r, 0.026f, 20, false);
    useMaterial(m, surfaces::plain("battery_label", {0.85f, 0.8f, 0.2f}, glm::vec3(0.3f), 24.0f));
    addCylinder(m, {0.0f, 0.028f, 0.0f}, {0, 1, 0}, r + 0.0005f, 0.012f, 20, false);
    useMaterial(m, surfaces::steel());
    addCylinder(m, {0.0f, 0.0f, 0.0f}, {0, 1, 0}, r - 0.001f, 0.004f, 20);
    addCylinder(m, {0.0f, 0.084f, 0.0f}, {0, 1, 0}, r - 0.001f, 0.003f, 20);
    addCylinder(m, {0.0f, 0.087f, 0.0f}, {0, 1, 0}, 0.006f, 0.005f, 10);
    return m;
}

Model resistorModel()
{
    // A power resistor along x, centred on the origin: ceramic body with four colour
    // bands, metal caps and straight leads reaching 0.065 either side.
    Model m;
    const float r = 0.012f, half = 0.035f;
    useMaterial(m, surfaces::plain("resistor_body", {0.78f, 0.7f, 0.52f}, glm::vec3(0.3f), 24.0f));
    addCylinder(m, {-half + 0.006f, 0.0f, 0.0f}, {1, 0, 0}, r, 2.0f * half - 0.012f, 16, false);
    useMaterial(m, surfaces::steel());
    addCylinder(m, {-half, 0.0f, 0.0f}, {1, 0, 0}, r + 0.0012f, 0.007f, 16);
    addCylinder(m, {half - 0.007f, 0.0f, 0.0f}, {1, 0, 0}, r + 0.0012f, 0.007f, 16);
    addCylinder(m, {-0.065f, 0.0f, 0.0f}, {1, 0, 0}, 0.0016f, 0.03f, 6);
    addCylinder(m, {half, 0.0f, 0.0f}, {1, 0, 0}, 0.0016f, 0.03f, 6);
    // Brown, black, red, gold: 1 kilo-ohm.
    const struct {
        const char* name;
        glm::vec3 colour;
        float x;
    } bands[] = {{"band_brown", {0.3f, 0.15f, 0.05f}, -0.02f},
                 {"band_black", {0.02f, 0.02f, 0.02f}, -0.009f},
                 {"band_red", {0.7f, 0.05f, 0.03f}, 0.002f},
                 {"band_gold", {0.8f, 0.62f, 0.2f}, 0.019f}};
    for (const auto& band : bands) {
        useMaterial(m, surfaces::plain(band.name, band.colour, glm::vec3(0.3f), 24.0f));
        addCylinder(m, {band.x, 0.0f, 0.0f}, {1, 0, 0}, r + 0.0006f, 0.005f, 16, false);
    }
    return m;
}

Model buttonModel()
{
    // A round push button facing +z: its back (with the stem) at the origin, the cap
    // 0.012 deep, an arrow on its face.
    Model m;
    const float r = 0.026f;
    useMaterial(m, surfaces::steel());
    addCylinder(m, {0.0f, 0.0f, -0.015f}, {0, 0, 1}, 0.01f, 0.015f, 10);
    useMaterial(m, surfaces::plain("button_red", {0.7f, 0.06f, 0.05f}, glm::vec3(0.6f), 64.0f));
    addCylinder(m, {0.0f, 0.0f, 0.0f}, {0, 0, 1}, r, 0.009f, 20, false);
    addCylinder(m, {0.0f, 0.0f, 0.009f}, {0, 0, 1}, r - 0.003f, 0.003f, 20);
    addRing(m, {0.0f, 0.0f, 0.009f}, {1, 0, 0}, {0, 1, 0}, r - 0.003f, 0.003f, 20, 6);
    useMaterial(m, surfaces::plain("button_arrow", {0.9f, 0.9f, 0.85f}));
    addPolygon(m, {{-0.011f, -0.007f, 0.0125f}, {0.011f, -0.007f, 0.0125f}, {0.0f, 0.012f, 0.0125f}});
    return m;
}

Model buttonPanelModel()
{
    // A steel plate on the cabin wall, its back on z = 0 and its face at z = 0.02, with
    // the empty hole of the fallen-off button 0.05 above the origin. Half a metre wide, so
    // that it fills a comfortable range of view from wherever the player stands in the
    // cabin's corner in front of it.
    Model m;
    useMaterial(m, surfaces::steel());
    addBeveledBox(m, {-0.25f, -0.24f, 0.0f}, {0.25f, 0.24f, 0.02f}, 0.006f);
    const glm::vec3 hole = layout::panelHoleLocal;
    // Bezel around the hole, and the hole itself.
    useMaterial(m, surfaces::plain("bezel", {0.1f, 0.1f, 0.1f}, glm::vec3(0.6f), 48.0f));
    addRing(m, hole + glm::vec3(0, 0, 0.002f), {1, 0, 0}, {0, 1, 0}, 0.033f, 0.004f, 24, 6);
    useMaterial(m, darkSlot());
    addCylinder(m, hole + glm::vec3(0, 0, 0.0f), {0, 0, 1}, 0.029f, 0.0015f, 20);
    // Floor labels, a key switch and an alarm button below the hole.
    useMaterial(m, surfaces::plain("label_black", {0.05f, 0.05f, 0.05f}));
    addBox(m, {-0.09f, 0.14f, 0.02f}, {0.09f, 0.2f, 0.022f});
    useMaterial(m, surfaces::plain("floor_digits", {0.45f, 0.12f, 0.05f}, glm::vec3(0.5f), 32.0f));
    addBox(m, {-0.02f, 0.155f, 0.022f}, {-0.004f, 0.185f, 0.0225f});
    addBox(m, {0.004f, 0.155f, 0.022f}, {0.02f, 0.185f, 0.0225f});
    useMaterial(m, surfaces::plain("alarm_yellow", {0.85f, 0.7f, 0.05f}, glm::vec3(0.4f), 32.0f));
    addCylinder(m, {0.0f, -0.1f, 0.02f}, {0, 0, 1}, 0.018f, 0.008f, 16);
    useMaterial(m, brass());
    addCylinder(m, {0.0f, -0.18f, 0.02f}, {0, 0, 1}, 0.012f, 0.004f, 12);
    useMaterial(m, darkSlot());
    addBox(m, {-0.0015f, -0.188f, 0.024f}, {0.0015f, -0.172f, 0.0245f});
    // Speaker slots.
    for (int i = 0; i < 4; ++i) {
        const float y = -0.035f - 0.012f * static_cast<float>(i);
        addBox(m, {-0.05f, y, 0.02f}, {0.05f, y + 0.005f, 0.0205f});
    }
    return m;
}

Model electricBoxModel()
{
    // A wall-mounted switch box, back on z = 0 and open towards +z, 0.42 x 0.56 x 0.15,
    // centred on the origin in x and y. Its cover hangs open to the left; inside, the
    // ceramic socket with two brass terminals waits for the resistor low in the box.
    Model m;
    const float w = 0.21f, h = layout::boxHalfHeight, d = 0.15f, wall = 0.012f;
    useMaterial(m, surfaces::paintedMetal());
    addBox(m, {-w, -h, 0.0f}, {w, h, wall});                       // back
    addBeveledBox(m, {-w, -h, 0.0f}, {-w + wall, h, d}, 0.003f);   // sides
    addBeveledBox(m, {w - wall, -h, 0.0f}, {w, h, d}, 0.003f);
    addBeveledBox(m, {-w + wall, h - wall, 0.0f}, {w - wall, h, d}, 0.003f); // top and bottom
    addBeveledBox(m, {-w + wall, -h, 0.0f}, {w - wall, -h + wall, d}, 0.003f);
    // The cover, hinged on the left edge and swung open by 170 degrees, almost flat
    // along the wall: swung less it would stand out across the wall like a fin and keep
    // the player from stepping up to the box's side.
    {
        Placement p(m, translation({-w, 0.0f, d}) * rotationY(-170.0f));
        addBeveledBox(m, {0.0f, -h, 0.0f}, {2.0f * w, h, 0.01f}, 0.003f);
        useMaterial(m, surfaces::plain("warning_yellow", {0.9f, 0.75f, 0.05f}, glm::vec3(0.3f), 16.0f));
        addPolygon(m, {{0.12f, -0.02f, 0.0105f}, {0.3f, -0.02f, 0.0105f}, {0.21f, 0.14f, 0.0105f}});
        useMaterial(m, surfaces::plain("warning_black", {0.02f, 0.02f, 0.02f}));
        addPolygon(m, {{0.2f, 0.0f, 0.011f}, {0.225f, 0.06f, 0.011f}, {0.21f, 0.06f, 0.011f}, {0.19f, 0.01f, 0.011f}});
        addPolygon(m, {{0.21f, 0.06f, 0.011f}, {0.235f, 0.11f, 0.011f}, {0.22f, 0.11f, 0.011f}, {0.2f, 0.07f, 0.011f}});
    }
    useMaterial(m, surfaces::steel());
    for (float y : {-0.2f, 0.2f})
        addCylinder(m, {-w - 0.006f, y - 0.03f, d + 0.002f}, {0, 1, 0}, 0.006f, 0.06f, 8);
    // Mounting plate with a row of fuses and a main switch.
    useMaterial(m, surfaces::plain("mount_plate", {0.55f, 0.35f, 0.12f}, glm::vec3(0.2f), 16.0f));
    addBox(m, {-w + wall + 0.01f, -h + wall + 0.01f, wall}, {w - wall - 0.01f, h - wall - 0.01f, wall + 0.008f});
    useMaterial(m, surfaces::plain("fuse_white", {0.85f, 0.84f, 0.78f}, glm::vec3(0.3f), 24.0f));
    for (int i = 0; i < 5; ++i) {
        const float x = -0.12f + 0.06f * static_cast<float>(i);
        addBeveledBox(m, {x - 0.02f, 0.16f, 0.02f}, {x + 0.02f, 0.24f, 0.07f}, 0.004f);
    }
    useMaterial(m, surfaces::plain("fuse_black", {0.04f, 0.04f, 0.04f}, glm::vec3(0.4f), 32.0f));
    for (int i = 0; i < 5; ++i) {
        const float x = -0.12f + 0.06f * static_cast<float>(i);
        addBox(m, {x - 0.006f, 0.2f + (i == 2 ? -0.02f : 0.01f), 0.07f}, {x + 0.006f, 0.225f + (i == 2 ? -0.02f : 0.01f), 0.085f});
    }
    addBeveledBox(m, {-0.1f, -0.02f, 0.02f}, {0.1f, 0.1f, 0.06f}, 0.005f);
    useMaterial(m, surfaces::plain("switch_red", {0.7f, 0.06f, 0.04f}, glm::vec3(0.4f), 32.0f));
    addBeveledBox(m, {-0.02f, 0.0f, 0.06f}, {0.02f, 0.08f, 0.1f}, 0.005f);
    // The socket: a ceramic block with two terminal posts, scorched around.
    const glm::vec3 socket = layout::boxSocketLocal;
    useMaterial(m, surfaces::plain("scorch", {0.03f, 0.025f, 0.02f}));
    addPolygon(m, {{-0.11f, socket.y - 0.06f, wall + 0.0085f}, {0.12f, socket.y - 0.05f, wall + 0.0085f},
                   {0.1f, socket.y + 0.07f, wall + 0.0085f}, {-0.09f, socket.y + 0.06f, wall + 0.0085f}});
    useMaterial(m, surfaces::plain("ceramic", {0.82f, 0.8f, 0.74f}, glm::vec3(0.4f), 32.0f));
    addBeveledBox(m, {-0.09f, socket.y - 0.03f, wall + 0.008f}, {0.09f, socket.y + 0.03f, socket.z - 0.02f}, 0.006f);
    useMaterial(m, brass());
    for (float x : {-0.062f, 0.062f}) {
        addCylinder(m, {x, socket.y, socket.z - 0.02f}, {0, 0, 1}, 0.008f, 0.02f, 10);
        addBox(m, {x - 0.01f, socket.y - 0.003f, socket.z - 0.004f}, {x + 0.01f, socket.y + 0.003f, socket.z + 0.001f});
    }
    // Cable gland on top, where the conduit enters.
    useMaterial(m, surfaces::steel());
    addCylinder(m, {0.0f, h, 0.06f}, {0, 1, 0}, 0.03f, 0.02f, 12);
    return m;
}

Model elevatorModel()
{
    // The elevator front and cabin. Local x = 0 is the middle of the slot the leaves run
    // in; the lobby lies towards +x, the cabin towards -x. The opening is 1.9 wide
    // (z from -0.95 to 0.95) and 2.2 high; the leaves park in pockets up to z = +-1.95.
    // The front fills the lobby wall's gap (z from -2 to 2) exactly: pieces reaching past
    // it would lie in the wall's faces and flicker against them.
    Model m;
    const float open = 0.95f, top = 2.2f, pocket = 2.0f, height = 2.8f, pocketEnd = 0.05f;
    useMaterial(m, surfaces::paintedMetal());
    for (float layer : {1.0f, -1.0f}) {
        const float x0 = layer > 0 ? 0.05f : -0.15f, x1 = layer > 0 ? 0.15f : -0.05f;
        addBox(m, {x0, 0.0f, -pocket + pocketEnd}, {x1, top, -open});
        addBox(m, {x0, 0.0f, open}, {x1, top, pocket - pocketEnd});
    }
    addBox(m, {-0.15f, top, -pocket}, {0.15f, height, pocket});                   // header
    addBox(m, {-0.15f, 0.0f, -pocket}, {0.15f, top, -pocket + pocketEnd});        // pocket ends
    addBox(m, {-0.15f, 0.0f, pocket - pocketEnd}, {0.15f, top, pocket});
    // Steel casing around the opening on the lobby side, and the sill.
    useMaterial(m, surfaces::steel());
    addBeveledBox(m, {0.15f, 0.0f, -open - 0.1f}, {0.19f, top + 0.1f, -open}, 0.008f);
    addBeveledBox(m, {0.15f, 0.0f, open}, {0.19f, top + 0.1f, open + 0.1f}, 0.008f);
    addBeveledBox(m, {0.15f, top, -open}, {0.19f, top + 0.1f, open}, 0.008f);
    addBox(m, {-0.15f, -0.2f, -open}, {0.15f, 0.0f, open});
    // Floor indicator above the doors.
    useMaterial(m, surfaces::plain("indicator_case", {0.05f, 0.05f, 0.05f}, glm::vec3(0.5f), 32.0f));
    addBeveledBox(m, {0.15f, 2.42f, -0.2f}, {0.18f, 2.58f, 0.2f}, 0.006f);
    useMaterial(m, surfaces::plain("indicator_arrow", {0.45f, 0.15f, 0.05f}, glm::vec3(0.5f), 32.0f));
    addPolygon(m, {{0.1805f, 2.45f, 0.04f}, {0.1805f, 2.45f, -0.04f}, {0.1805f, 2.55f, 0.0f}});
    // Call plate beside the opening; the call button itself is a separate model.
    useMaterial(m, surfaces::steel());
    const float callZ = layout::callButton.z, callY = layout::callButton.y;
    addBeveledBox(m, {0.15f, callY - 0.12f, callZ - 0.06f}, {0.162f, callY + 0.12f, callZ + 0.06f}, 0.003f);
    useMaterial(m, surfaces::plain("bezel", {0.1f, 0.1f, 0.1f}, glm::vec3(0.6f), 48.0f));
    addRing(m, {0.163f, callY, callZ}, {0, 1, 0}, {0, 0, 1}, 0.032f, 0.003f, 20, 6);

    // The cabin: floor, walls and ceiling with a light, a handrail at the back.
    const float back = -1.9f, side = 1.0f, cabinTop = 2.3f;
    useMaterial(m, surfaces::rust());
    addBox(m, {back, -0.2f, -side}, {-0.15f, 0.0f, side});
    useMaterial(m, surfaces::steel());
    addBox(m, {back - 0.1f, 0.0f, -side - 0.1f}, {-0.15f, cabinTop, -side + 0.05f});
    addBox(m, {back - 0.1f, 0.0f, side - 0.05f}, {-0.15f, cabinTop, side + 0.1f});
    addBox(m, {back - 0.1f, 0.0f, -side}, {back, cabinTop, side});
    useMaterial(m, surfaces::paintedMetal());
    addBox(m, {back - 0.1f, cabinTop, -side - 0.1f}, {-0.05f, cabinTop + 0.1f, side + 0.1f});
    addBox(m, {-0.15f, top, -side}, {-0.05f, cabinTop, side});
    useMaterial(m, surfaces::plain("cabin_light", {0.9f, 0.92f, 0.85f}, glm::vec3(0.5f), 32.0f));
    addBox(m, {-1.4f, cabinTop - 0.01f, -0.3f}, {-0.7f, cabinTop, 0.3f});
    // Wall panels with seams on the side walls.
    useMaterial(m, surfaces::plain("panel_seam", {0.08f, 0.08f, 0.08f}));
    for (float x : {-0.7f, -1.3f}) {
        addBox(m, {x - 0.004f, 0.0f, -side + 0.05f}, {x + 0.004f, cabinTop, -side + 0.052f});
        addBox(m, {x - 0.004f, 0.0f, side - 0.052f}, {x + 0.004f, cabinTop, side - 0.05f});
    }
    useMaterial(m, surfaces::steel());
    addCylinder(m, {back + 0.06f, 0.95f, -0.8f}, {0, 0, 1}, 0.018f, 1.6f, 12);
    for (float z : {-0.7f, 0.0f, 0.7f})
        addCylinder(m, {back, 0.95f, z}, {1, 0, 0}, 0.01f, 0.06f, 8);
    return m;
}

Model elevatorLeafModel(bool left)
{
    // One sliding leaf, 0.06 thick in the slot around x = 0, from the middle of the
    // opening outwards: the left leaf covers z 0..0.97 and slides +z, the right one the
    // mirror image.
    Model m;
    const float s = left ? 1.0f : -1.0f;
    const float inner = 0.006f * s, outer = 0.97f * s;
    const float z0 = std::min(inner, outer), z1 = std::max(inner, outer);
    useMaterial(m, surfaces::steel());
    addBeveledBox(m, {-0.03f, 0.005f, z0}, {0.03f, 2.25f, z1}, 0.004f);
    // Horizontal ribs on the lobby face, a rubber strip on the meeting edge.
    useMaterial(m, surfaces::paintedMetal());
    for (float y : {0.35f, 1.1f, 1.85f})
        addBeveledBox(m, {0.03f, y - 0.02f, z0 + 0.04f}, {0.036f, y + 0.02f, z1 - 0.04f}, 0.002f);
    useMaterial(m, surfaces::plain("rubber", {0.05f, 0.05f, 0.05f}, glm::vec3(0.2f), 16.0f));
    addBox(m, {-0.02f, 0.02f, std::min(0.0f, inner)}, {0.02f, 2.2f, std::max(0.0f, inner)});
    return m;
}
