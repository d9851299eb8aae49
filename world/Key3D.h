#pragma once

// The door key. Its sphere is larger than the other items' so that it is easy to find in the dark.

#include "world/PickupItem.h"

class Key3D : public PickupItem {
public:
    Key3D(const char* modelPath, const Pose& pose, std::shared_ptr<Shader> shader);
    // Shares the prototype's meshes, shader and sphere.
    Key3D(const Object3D& prototype, const Pose& pose);

protected:
    void record(Gui& gui) override;
};
