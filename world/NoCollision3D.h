#pragma once

// Scenery without a collider (the loose resistor and button copies): an actor in the
// scene that only carries the pose; the player and the aiming ray pass through it.

#include "world/Object3D.h"

class NoCollision3D : public Object3D {
public:
    NoCollision3D(const char* modelPath, const Pose& pose, std::shared_ptr<Shader> shader);
    // Shares the prototype's meshes and shader, with an actor of its own.
    NoCollision3D(const Object3D& prototype, const Pose& pose);

    Shape* buildShape(const char* modelPath) override;
};
