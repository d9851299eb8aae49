#pragma once

// A loose rigid body of 10 kg (a crate, a bucket) that falls, rests and is pushed. Its
// collider is the convex hull of the collision file beside the model ("box.obj" ->
// "box.col"); it takes part in the simulation only, so the aiming ray passes through.

#include "world/Object3D.h"

#include <string>

class Dynamic3D : public Object3D {
public:
    static constexpr float mass = 10.0f;

    Dynamic3D(const char* modelPath, const Pose& pose, std::shared_ptr<Shader> shader);
    // Shares the prototype's meshes, shader and hull; only the body is new.
    Dynamic3D(const Object3D& prototype, const Pose& pose);

    // Called with the collision file name. A hull that cannot be made ends the game.
    Shape* buildShape(const char* collisionPath) override;
};

// The model path's directory (up to and including the last '/' or '\'), then the file
// name up to and including its last '.', then "col". Without a dot: directory + "col".
std::string collisionFileName(const std::string& modelPath);
