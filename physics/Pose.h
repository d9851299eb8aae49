#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

// Rotation as a unit quaternion, stored x, y, z, w.
struct Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    Quat operator*(const Quat& other) const;
    Quat conjugate() const { return {-x, -y, -z, w}; }
    Quat normalized() const;
    glm::vec3 rotate(const glm::vec3& v) const;
};

// A rigid transform: rotation then translation. Where an object is lives only in its
// physics actor's pose; drawing reads it back every frame.
struct Pose {
    Quat q;
    glm::vec3 p{0.0f};

    Pose() = default;
    Pose(const Quat& rotation, const glm::vec3& position) : q(rotation), p(position) {}
    explicit Pose(const glm::vec3& position) : p(position) {}

    // this ∘ other: other's frame expressed in this pose's parent frame.
    Pose operator*(const Pose& other) const;
    glm::vec3 transform(const glm::vec3& point) const { return q.rotate(point) + p; }
    Pose inverse() const;
    // Column-major model matrix, no scale.
    glm::mat4 toMatrix() const;
};
