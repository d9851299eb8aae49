/*
 * Rotations compose and turn vectors as quaternions, and poses build on them. Rotation and
 * inversion assume unit length, which the operators neither check nor restore.
 */
#include "physics/Pose.h"

#include <glm/geometric.hpp>

#include <cmath>

Quat Quat::operator*(const Quat& o) const
{
    return {w * o.x + o.w * x + y * o.z - o.y * z,
            w * o.y + o.w * y + z * o.x - o.z * x,
            w * o.z + o.w * z + x * o.y - o.x * y,
            w * o.w - x * o.x - y * o.y - z * o.z};
}

Quat Quat::normalized() const
{
    const float length = std::sqrt(x * x + y * y + z * z + w * w);
    // A zero, infinite or NaN length gives the identity rotation instead of dividing by it.
    if (length <= 0.0f || !std::isfinite(length))
        return {};
    return {x / length, y / length, z / length, w / length};
}

glm::vec3 Quat::rotate(const glm::vec3& v) const
{
    // v' = v + 2w (u × v) + 2 u × (u × v), u the vector part.
    const glm::vec3 u(x, y, z);
    const glm::vec3 t = 2.0f * glm::cross(u, v);
    return v + w * t + glm::cross(u, t);
}

Pose Pose::operator*(const Pose& other) const
{
    return {q * other.q, q.rotate(other.p) + p};
}

Pose Pose::inverse() const
{
    const Quat inv = q.conjugate();
    // Undoing x' = R x + p gives x = R⁻¹ x' - R⁻¹ p, hence the turned, negated translation. The
    // conjugate equals R⁻¹ only at unit length.
    return {inv, -inv.rotate(p)};
}

glm::mat4 Pose::toMatrix() const
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    glm::mat4 m(1.0f);
    m[0] = {1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * z * w, 2 * x * z - 2 * y * w, 0};
    m[1] = {2 * x * y - 2 * z * w, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * x * w, 0};
    m[2] = {2 * x * z + 2 * y * w, 2 * y * z - 2 * x * w, 1 - 2 * x * x - 2 * y * y, 0};
    m[3] = {p.x, p.y, p.z, 1};
    return m;
}
