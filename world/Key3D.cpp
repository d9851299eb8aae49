/*
 * Feeds PickupItem the key's values and sets the Gui's key flag when interact calls record.
 */
#include "world/Key3D.h"

#include "player/Gui.h"

namespace {
// Must outlive every key, because PickupItem keeps a reference to it, not a copy.
const PickupItem::Values keyValues{0.7f, "assets/audio/key_take.wav", "Take Key"};
}

Key3D::Key3D(const char* modelPath, const Pose& pose, std::shared_ptr<Shader> shader)
    : PickupItem(modelPath, pose, std::move(shader), keyValues)
{
}

Key3D::Key3D(const Object3D& prototype, const Pose& pose) : PickupItem(prototype, pose, keyValues) {}

void Key3D::record(Gui& gui)
{
    gui.hasKey = true;
}
