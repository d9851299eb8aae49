/*
 * Hands PickupItem one set of values from either constructor; record sets the flag that
 * ButtonPanel::interact later checks and clears on inserting the button.
 */
#include "world/Button3D.h"

#include "player/Gui.h"

namespace {
const PickupItem::Values buttonValues{0.3f, "assets/audio/item_pickup.wav", "Pick up Elevator button"};
}

Button3D::Button3D(const char* modelPath, const Pose& pose, std::shared_ptr<Shader> shader)
    : PickupItem(modelPath, pose, std::move(shader), buttonValues)
{
}

Button3D::Button3D(const Object3D& prototype, const Pose& pose) : PickupItem(prototype, pose, buttonValues) {}

void Button3D::record(Gui& gui)
{
    gui.hasButton = true;
}
