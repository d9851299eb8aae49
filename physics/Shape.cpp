/*
 * Keeps a shape's geometry beside its Bullet counterpart and answers point and triangle questions
 * from that copy, in the shape's own frame. Flag changes are passed on to the attached actors,
 * which rebuild themselves.
 */
#include "physics/Shape.h"

#include "physics/Actor.h"

#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <glm/geometric.hpp>

Shape::Shape(ShapeKind kind, ShapeFlags flags, const PhysicsMaterial& material)
    : kind(kind), flags(flags), material(material)
{
}

// The Bullet shape refers to meshArrays, which refers to the vectors: release in that
// order.
Shape::~Shape()
{
    collisionShape.reset();
    meshArrays.reset();
}

void Shape::setFlags(ShapeFlags newFlags)
{
    // Unchanged flags skip the rebuild of every attached actor.
    if (newFlags == flags)
        return;
    flags = newFlags;
    for (Actor* actor : actors)
        actor->rebuild();
}

bool Shape::containsLocalPoint(const glm::dvec3& point) const
{
    switch (kind) {
    case ShapeKind::Sphere:
        return glm::dot(point, point) <= double(sphereRadius) * double(sphereRadius);
    case ShapeKind::ConvexMesh:
        for (const glm::dvec4& plane : hullPlanes)
            if (plane.x * point.x + plane.y * point.y + plane.z * point.z + plane.w > 0.0)
                return false;
        // Without planes the loop rejects nothing, so an empty hull must be refused here.
        return !hullPlanes.empty();
    case ShapeKind::TriangleMesh:
        return false;
    }
    return false;
}

glm::dvec3 Shape::triangleNormal(int triangle) const
{
    if (triangle < 0 || size_t(triangle) >= getTriangleCount())
        return glm::dvec3(0.0);
    glm::dvec3 corners[3];
    for (int i = 0; i < 3; ++i) {
        // Corner 1 of triangle 2 is index entry 7; if that holds vertex 5, its coordinates start
        // at 15.
        const size_t v = size_t(triangleIndices[size_t(triangle) * 3 + size_t(i)]) * 3;
        corners[i] = {meshVertices[v], meshVertices[v + 1], meshVertices[v + 2]};
    }
    const glm::dvec3 normal = glm::cross(corners[1] - corners[0], corners[2] - corners[0]);
    const double length = glm::length(normal);
    // A triangle without area gives zero instead of NaN.
    return length > 0.0 ? normal / length : glm::dvec3(0.0);
}
