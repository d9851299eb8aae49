#pragma once

// Fixed scenery with an exact collider: walls, floors, furniture. The player
// collides with it (solid mark) and so do loose objects.

#include "world/Object3D.h"

class Static3D : public Object3D {
public:
    Static3D(const char* modelPath, const Pose& pose, std::shared_ptr<Shader> shader);
    // Shares the prototype's meshes, shader and shape; only the actor is new.
    Static3D(const Object3D& prototype, const Pose& pose);

    Shape* buildShape(const char* modelPath) override;
};
