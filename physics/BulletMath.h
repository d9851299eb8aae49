#pragma once

// Conversions between the game's float types and Bullet's double-precision ones. Only
// the physics layer includes this.

#include "physics/Pose.h"

#include <LinearMath/btTransform.h>
#include <glm/vec3.hpp>

inline btVector3 toBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline btVector3 toBt(const glm::dvec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 toVec3(const btVector3& v)
{
    return {float(v.x()), float(v.y()), float(v.z())};
}
inline glm::dvec3 toDvec3(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

inline btTransform toBt(const Pose& pose)
{
    return btTransform(btQuaternion(pose.q.x, pose.q.y, pose.q.z, pose.q.w), toBt(pose.p));
}

inline Pose toPose(const btTransform& t)
{
    const btQuaternion r = t.getRotation();
    return {Quat{float(r.x()), float(r.y()), float(r.z()), float(r.w())}, toVec3(t.getOrigin())};
}
