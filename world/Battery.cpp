/*
 * Gives PickupItem the same values from both constructors, so a copy matches its prototype; record
 * holds the only effect on the Gui.
 */
#include "world/Battery.h"

#include "player/Gui.h"

namespace {
const PickupItem::Values batteryValues{0.3f, "assets/audio/item_pickup.wav", "Pick up Battery"};
}

Battery::Battery(const char* modelPath, const Pose& pose, std::shared_ptr<Shader> shader)
    : PickupItem(modelPath, pose, std::move(shader), batteryValues)
{
}

Battery::Battery(const Object3D& prototype, const Pose& pose) : PickupItem(prototype, pose, batteryValues) {}

void Battery::record(Gui& gui)
{
    gui.addBattery(false);
}
