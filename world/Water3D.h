#pragma once

// A water surface: solid for the player like static scenery, and marked as water
// so that walking on it plays water footsteps.

#include "world/Object3D.h"

class Water3D : public Object3D {
public:
    Water3D(const char* modelPath, const Pose& pose, std::shared_ptr<Shader> shader);
    // Shares the prototype's meshes, shader and shape; only the actor is new.
    Water3D(const Object3D& prototype, const Pose& pose);

    Shape* buildShape(const char* modelPath) override;
};
