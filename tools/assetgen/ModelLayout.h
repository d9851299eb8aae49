#pragma once

// Where the building's fixed parts stand, shared by the models (which are built around
// these places) and the level file (which puts objects on them). Metres, +y up, floor
// at height 0. The game itself fixes a few of these: the player starts at the origin
// looking along -z, the dim lamp shines from (-3.95, 1.2, -1.75), the switch box's
// sparks leave from (-4.325, 1.415, -1.687) and the neon tube hangs at (-6, 1.8, 0).

#include <glm/vec3.hpp>

namespace layout {

// Top of every wall; the ceilings of the rooms lie below it.
constexpr float wallTop = 3.4f;
constexpr float wallBottom = -0.5f;

// The flooded room's floor lies under water; the water surface is what the player walks on.
constexpr float floodedFloor = -0.45f;
constexpr float waterLevel = -0.05f;

// The locked storage door: hinge post in the hall's north wall, leaf swinging north.
constexpr glm::vec3 doorHinge{-0.52f, 0.0f, -6.1f};

// The switch box hangs on the hall's west wall (its back on the wall face x = -4.45),
// turned so that its front faces +x. It hangs high, its socket (where the sparks leave)
// low inside it, so that the work lamp in front of it hides none of it.
constexpr glm::vec3 electricBox{-4.45f, 1.55f, -1.687f};
constexpr float boxHalfHeight = 0.28f;
constexpr glm::vec3 boxSocketLocal{0.0f, -0.135f, 0.11f};

// Work lamp standing in front of the switch box; its bulb is the dim lamp light.
constexpr glm::vec3 workLamp{-3.95f, 0.0f, -1.75f};
constexpr float workLampBulbHeight = 1.2f;

// Neon tube over the elevator lobby.
constexpr glm::vec3 neonTube{-6.0f, 1.8f, 0.0f};

// The elevator's front plane (the slot its leaves slide in) and the cabin behind it, to -x.
constexpr glm::vec3 elevator{-8.0f, 0.0f, 0.0f};
// Inside panel on the cabin's north wall, facing +z into the cabin; its button hole.
// It hangs at the back of the cabin: the aiming ray reaches 1.5 m through walls and
// leaves, so a panel near the doors could be pressed from the lobby and the player
// would watch the doors close in front of them.
constexpr glm::vec3 buttonPanel{-9.6f, 1.15f, -0.95f};
constexpr glm::vec3 panelHoleLocal{0.0f, 0.05f, 0.02f};
// The call button plate on the lobby side, facing +x.
constexpr glm::vec3 callButton{-7.837f, 1.1f, 1.3f}; // a millimetre proud of its plate

} // namespace layout
