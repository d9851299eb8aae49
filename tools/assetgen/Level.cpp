// The level file: where the building, its furniture, the puzzle pieces and the items
// stand. Items lie on furniture at hand height, so that each can be aimed at from where
// the player can walk; every item type offers more places than it fills.

#include "Generators.h"
#include "ModelLayout.h"
#include "ModelMesh.h"

#include <glm/gtc/quaternion.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace {

// A placement as the level file writes it: position, then the rotation with w first.
std::string transformText(glm::vec3 position, glm::quat rotation = glm::quat(1, 0, 0, 0))
{
    return formatNumber(position.x) + " " + formatNumber(position.y) + " " + formatNumber(position.z) + " " +
           formatNumber(rotation.w, 7) + " " + formatNumber(rotation.x, 7) + " " + formatNumber(rotation.y, 7) + " " +
           formatNumber(rotation.z, 7);
}

glm::quat yaw(float degrees)
{
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0));
}

// Items that are modelled standing up and lie on their side when found.
glm::quat lyingFlat(float yawDegrees)
{
    return yaw(yawDegrees) * glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
}

glm::quat faceUp(float yawDegrees)
{
    return yaw(yawDegrees) * glm::angleAxis(glm::radians(-90.0f), glm::vec3(1, 0, 0));
}

struct Section {
    std::string name;
    int type = -1;
    std::string path;
    int load = 0; // 0: every placement
    std::vector<std::string> placements;
};

std::string model(const char* name)
{
    return std::string("assets/objects/") + name + ".obj";
}

std::string sectionText(const Section& s)
{
    std::string text = "\n[" + s.name + "]\n";
    text += "type = " + std::to_string(s.type) + "\n";
    text += "path = " + s.path + "\n";
    text += "size = " + std::to_string(s.placements.size()) + "\n";
    text += "load = " + std::to_string(s.load > 0 ? s.load : static_cast<int>(s.placements.size())) + "\n";
    for (std::size_t i = 0; i < s.placements.size(); ++i)
        text += std::to_string(i) + " = " + s.placements[i] + "\n";
    return text;
}

constexpr float tableTop = 0.76f;
constexpr float boardLow = 0.55f, boardMiddle = 1.0f, boardHigh = 1.45f;
// Heights of the items' origins above the surface they lie on.
constexpr float keyLift = 0.005f, resistorLift = 0.0135f, buttonLift = 0.0155f;

} // namespace

void generateLevel(const std::filesystem::path& root)
{
    const float flooded = layout::floodedFloor;
    const glm::quat quarterTurn = yaw(90.0f);

    // Puzzle objects with fixed roles (sections without a type).
    const glm::vec3 socket = layout::electricBox + glm::vec3(layout::boxSocketLocal.z, layout::boxSocketLocal.y, 0.0f);
    const glm::vec3 panelHole = layout::buttonPanel + layout::panelHoleLocal;
    const glm::vec3 burntResistor = layout::electricBox + glm::vec3(0.11f, layout::boxHalfHeight + resistorLift, 0.11f);
    std::string text = "; Duskhall level: a dark service building. Written by duskhall_assetgen; edit the generator,\n"
                       "; not this file. Floor at height 0; the player starts at the origin looking along -z.\n";
    text += "\n[ElevatorDoors]\n0 = " + transformText(layout::elevator) + "\n";
    text += "pathLeft = " + model("elevator_left_doors") + "\npathRight = " + model("elevator_right_doors") + "\n";
    text += "\n[Resistance]\npath = " + model("resistance") + "\n";
    // The burnt-out resistor, pulled from the socket by whoever gave up on the repair and
    // left on top of the box: the player sees what the box lacks, yet it lies where no
    // item lies, and aiming at it names the box, not a thing to take.
    text += "; the burnt-out resistor, left on top of the switch box\n";
    text += "shown = " + transformText(burntResistor, yaw(80.0f)) + "\n";
    text += "hidden = " + transformText(socket, quarterTurn) + "\n";
    text += "\n[ElectricBox]\n0 = " + transformText(layout::electricBox, quarterTurn) + "\n";
    text += "path = " + model("electric_box") + "\n";
    text += "\n[Button]\npath = " + model("button") + "\n";
    text += "; the call button beside the elevator doors\n";
    text += "shown = " + transformText(layout::callButton, quarterTurn) + "\n";
    text += "hidden = " + transformText(panelHole) + "\n";
    text += "\n[ButtonPanel]\n0 = " + transformText(layout::buttonPanel) + "\npath = " + model("button_panel") + "\n";

    const std::vector<Section> sections = {
        {"Building", 9, model("building"), 0, {transformText({0, 0, 0})}},
        {"Pipes", 9, model("pipes"), 0, {transformText({0, 0, 0})}},
        {"Elevator", 9, model("elevator"), 0, {transformText(layout::elevator)}},
        {"WorkLamp", 9, model("work_lamp"), 0, {transformText(layout::workLamp)}},
        {"NeonTube", 9, model("neon_tube"), 0, {transformText(layout::neonTube)}},
        {"Pillars", 9, model("pillar"), 0, {transformText({7.0f, 0, -3.5f}), transformText({7.0f, 0, -6.5f})}},
        {"Tables", 9, model("table"), 0,
         {transformText({-0.62f, 0, 1.8f}, quarterTurn),     // start corridor, behind the player
          transformText({2.6f, 0, -2.0f}),                   // hall workbench
          transformText({-6.2f, 0, 1.78f}),                  // lobby
          transformText({0.55f, 0, -8.6f}, quarterTurn),     // storage
          transformText({6.0f, 0, -12.55f})}},               // office desk
        {"Shelves", 9, model("shelf"), 0,
         {transformText({2.6f, 0, -5.78f}),                  // hall, north wall
          transformText({-2.78f, 0, -8.0f}, quarterTurn),    // storage, west wall
          transformText({-1.6f, 0, -9.78f}),                 // storage, north wall
          transformText({8.3f, flooded, -1.22f}, yaw(180.0f)), // flooded room, south wall
          transformText({7.78f, 0, -11.0f}, yaw(-90.0f))}},  // office, east wall
        {"StorageDoor", 4, model("door"), 0, {transformText(layout::doorHinge, quarterTurn)}},
        {"Crates", 1, model("crate"), 0,
         {transformText({3.55f, 0.252f, -5.0f}, yaw(8.0f)), transformText({3.5f, 0.252f, -4.4f}, yaw(-5.0f)),
          transformText({3.55f, 0.755f, -4.98f}, yaw(20.0f)), transformText({-7.4f, 0.252f, -4.15f}, yaw(12.0f)),
          transformText({-2.35f, 0.252f, -6.75f}, yaw(-15.0f)),
          transformText({8.8f, layout::waterLevel + 0.252f, -7.6f}, yaw(30.0f)),
          transformText({5.2f, layout::waterLevel + 0.252f, -1.65f}, yaw(-22.0f))}},
        // Item places keep apart so that aiming picks the one looked at: the key's aiming
        // sphere (0.7) reaches furthest, so it lies a metre from every other place, the
        // other items 0.6 apart. Items lie near the edge the player stands at: an item's
        // aiming sphere (0.3) fills 60 degrees of view only from 0.6 m or nearer.
        {"Batteries", 0, model("battery"), 4,
         {transformText({-0.5f, tableTop, 1.6f}),                  // start corridor table
          transformText({2.75f, boardLow, -5.7f}),                 // hall shelf
          transformText({-6.45f, tableTop, 1.55f}),                // lobby table, near its edge
          transformText({-1.5f, boardLow, -9.7f}),                 // storage shelf
          transformText({7.73f, boardLow, -10.75f}),               // office shelf
          transformText({2.2f, boardHigh, -5.7f}),                 // hall shelf, top board
          transformText({2.08f, tableTop, -1.72f})}},              // hall workbench
        {"DoorKey", 7, model("key"), 1,
         {transformText({3.05f, tableTop + keyLift, -2.2f}, lyingFlat(25.0f)),          // hall workbench
          transformText({8.3f, flooded + boardMiddle + keyLift, -1.25f}, lyingFlat(-70.0f)), // flooded shelf
          transformText({5.47f, tableTop + keyLift, -12.8f}, lyingFlat(140.0f))}},      // office desk
        {"StorageResistor", 8, model("resistance"), 1,
         {transformText({-2.73f, boardMiddle + resistorLift, -7.9f}, yaw(80.0f)),
          transformText({-1.6f, boardHigh + resistorLift, -9.73f}, yaw(10.0f)),
          transformText({0.27f, tableTop + resistorLift, -8.4f}, yaw(-30.0f))}},
        {"FallenButton", 2, model("button"), 1,
         {transformText({7.73f, boardHigh + buttonLift, -11.3f}, faceUp(0.0f)),         // office shelf
          transformText({-5.8f, tableTop + buttonLift, 1.55f}, faceUp(40.0f)),          // lobby table
          transformText({6.5f, tableTop + buttonLift, -12.6f}, faceUp(-20.0f))}},       // office desk
        {"Water", 6, model("water"), 0, {transformText({0, 0, 0})}},
    };
    for (const Section& s : sections)
        text += sectionText(s);

    std::ofstream(root / "positions.ini", std::ios::binary | std::ios::trunc) << text;
}
