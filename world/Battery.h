#pragma once

// A spare battery for the flashlight; each one taken adds one to the spare count.

#include "world/PickupItem.h"

class Battery : public PickupItem {
public:
    Battery(const char* modelPath, const Pose& pose, std::shared_ptr<Shader> shader);
    // Shares the prototype's meshes, shader and sphere.
    Battery(const Object3D& prototype, const Pose& pose);

protected:
    void record(Gui& gui) override;
};
