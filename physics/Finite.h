#pragma once

// Whether every component of a vector is a finite number (no NaN, no infinity): the
// check made before model or movement data reaches the physics world or the renderer.

#include <glm/vec3.hpp>

#include <cmath>

inline bool isFinite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline bool isFinite(const glm::dvec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
