#pragma once

// Collision and query shapes. A shape is made once (spheres directly, meshes "cooked"
// from model geometry) and may be attached to any number of actors; the scene owns it
// and it lives until the scene is released.

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <vector>

class Actor;
class btCollisionShape;
class btTriangleIndexVertexArray;

// Four words of filter bits. The game's marks: query word0 1 = solid (the character
// controller collides with it), query word1 2 = usable (the aiming ray stops on it),
// simulation word3 4 = water (water footsteps).
struct FilterData {
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    uint32_t word3 = 0;

    bool isZero() const { return (word0 | word1 | word2 | word3) == 0; }
    bool operator==(const FilterData&) const = default;
};

// What a shape takes part in. Visualization is kept only so that flag sets read the
// same as the game's tables (0x0B for static geometry); nothing draws it.
enum ShapeFlag : uint8_t {
    SimulationShape = 1, // collides with simulated bodies
    SceneQueryShape = 2, // seen by ray casts and the character controller
    VisualizationShape = 8,
};
using ShapeFlags = uint8_t;

// Bullet's contacts have one friction coefficient, used while resting and sliding
// alike; the game's materials never tell the two apart.
struct PhysicsMaterial {
    float friction = 0.5f;
    float restitution = 0.6f;
};

enum class ShapeKind { Sphere, ConvexMesh, TriangleMesh };

class Shape {
public:
    ~Shape();
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;

    ShapeKind getKind() const { return kind; }
    ShapeFlags getFlags() const { return flags; }
    // Changing the flags of an attached shape takes effect at once on every actor.
    void setFlags(ShapeFlags newFlags);
    bool hasFlag(ShapeFlag flag) const { return (flags & flag) != 0; }

    const FilterData& getQueryFilterData() const { return queryFilter; }
    void setQueryFilterData(const FilterData& data) { queryFilter = data; }
    const FilterData& getSimulationFilterData() const { return simulationFilter; }
    void setSimulationFilterData(const FilterData& data) { simulationFilter = data; }

    const PhysicsMaterial& getMaterial() const { return material; }

    // Geometry facts, mostly for checks: the sphere's radius, the hull's vertices (in
    // the shape's frame), the mesh's triangle count.
    float getSphereRadius() const { return sphereRadius; }
    const std::vector<glm::vec3>& getHullVertices() const { return hullVertices; }
    size_t getTriangleCount() const { return triangleIndices.size() / 3; }

    // The actors this shape is attached to, in attachment order.
    const std::vector<Actor*>& getActors() const { return actors; }

    // Whether a point in the shape's frame lies inside a solid shape (sphere, hull);
    // never for a mesh, which is a surface.
    bool containsLocalPoint(const glm::dvec3& point) const;
    // Unit normal of one triangle of a mesh in the shape's frame; zero if out of range.
    glm::dvec3 triangleNormal(int triangle) const;

private:
    friend class Scene;
    friend class Actor;
    friend struct BulletAccess;
    Shape(ShapeKind kind, ShapeFlags flags, const PhysicsMaterial& material);

    ShapeKind kind;
    ShapeFlags flags;
    PhysicsMaterial material;
    FilterData queryFilter;
    FilterData simulationFilter;
    float sphereRadius = 0.0f;
    std::vector<glm::vec3> hullVertices;
    std::vector<glm::dvec4> hullPlanes; // outward normal, offset: inside when n·p + d <= 0
    std::vector<double> meshVertices;   // x, y, z per vertex; Bullet reads them in place
    std::vector<int> triangleIndices;
    std::unique_ptr<btTriangleIndexVertexArray> meshArrays;
    std::unique_ptr<btCollisionShape> collisionShape;
    std::vector<Actor*> actors;
};

// A convex hull never has more vertices than this; larger hulls are reduced.
constexpr int maxHullVertices = 255;
