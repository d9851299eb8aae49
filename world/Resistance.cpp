/*
 * Supplies the resistor's values to PickupItem and records the taken resistor in the Gui.
 */
#include "world/Resistance.h"

#include "player/Gui.h"

namespace {
// The 0.3 ends up as the sphere's radius in PickupItem::buildShape, against 0.7 for the key.
const PickupItem::Values resistanceValues{0.3f, "assets/audio/item_pickup.wav", "Pick up Resistor"};
}

Resistance::Resistance(const char* modelPath, const Pose& pose, std::shared_ptr<Shader> shader)
    : PickupItem(modelPath, pose, std::move(shader), resistanceValues)
{
}

Resistance::Resistance(const Object3D& prototype, const Pose& pose) : PickupItem(prototype, pose, resistanceValues) {}

void Resistance::record(Gui& gui)
{
    gui.hasResistance = true;
}
