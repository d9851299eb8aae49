#pragma once

// The elevator button that fell off its panel.

#include "world/PickupItem.h"

class Button3D : public PickupItem {
public:
    Button3D(const char* modelPath, const Pose& pose, std::shared_ptr<Shader> shader);
    // Shares the prototype's meshes, shader and sphere.
    Button3D(const Object3D& prototype, const Pose& pose);

protected:
    void record(Gui& gui) override;
};
