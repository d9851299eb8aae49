#pragma once

// The resistor that repairs the elevator's switch box.

#include "world/PickupItem.h"

class Resistance : public PickupItem {
public:
    Resistance(const char* modelPath, const Pose& pose, std::shared_ptr<Shader> shader);
    // Shares the prototype's meshes, shader and sphere.
    Resistance(const Object3D& prototype, const Pose& pose);

protected:
    void record(Gui& gui) override;
};
