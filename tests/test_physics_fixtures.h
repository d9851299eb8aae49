#pragma once

// Small worlds for the physics tests: boxes and slabs as triangle meshes (the game's
// static geometry is always a mesh), the player's capsule and its movement filter.

#include "physics/CharacterController.h"
#include "physics/Scene.h"
#include "player/Camera.h"

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <cmath>
#include <memory>
#include <vector>

namespace physics_test {

constexpr float frame = 1.0f / 60.0f;
constexpr float fallSpeed = 9.81f;
const FilterData solid{1, 0, 0, 0};
const FilterData usable{0, 2, 0, 0};
const FilterData solidUsable{1, 2, 0, 0};
const PhysicsMaterial staticMaterial{0.5f, 0.6f};
const PhysicsMaterial looseMaterial{0.5f, 0.7f};
constexpr ShapeFlags staticFlags = SimulationShape | SceneQueryShape | VisualizationShape;

struct Mesh {
    std::vector<glm::vec3> positions;
    std::vector<uint32_t> indices;

    void triangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c)
    {
        const auto base = uint32_t(positions.size());
        positions.insert(positions.end(), {a, b, c});
        indices.insert(indices.end(), {base, base + 1, base + 2});
    }
    void quad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d)
    {
        triangle(a, b, c);
        triangle(a, c, d);
    }
    // An axis-aligned box from low to high corner, every face closed.
    void box(const glm::vec3& lo, const glm::vec3& hi)
    {
        const glm::vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                                {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
        quad(c[0], c[3], c[2], c[1]);
        quad(c[4], c[5], c[6], c[7]);
        quad(c[0], c[1], c[5], c[4]);
        quad(c[3], c[7], c[6], c[2]);
        quad(c[0], c[4], c[7], c[3]);
        quad(c[1], c[2], c[6], c[5]);
    }
};

// The eight corners of a box centred on the origin.
inline std::vector<glm::vec3> boxCorners(const glm::vec3& half)
{
    std::vector<glm::vec3> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back({(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z});
    return corners;
}

struct PhysicsWorld {
    std::unique_ptr<Scene> scene = Scene::create();

    Actor* addStatic(const Mesh& mesh, const FilterData& query = solid, const Pose& pose = Pose{},
                     const FilterData& simulation = {})
    {
        Shape* shape = scene->createTriangleMeshShape(mesh.positions, mesh.indices, staticMaterial, staticFlags);
        shape->setQueryFilterData(query);
        shape->setSimulationFilterData(simulation);
        return addActorWith(*shape, pose);
    }
    Actor* addSphere(const glm::vec3& centre, float radius, const FilterData& query = usable,
                     ShapeFlags flags = SceneQueryShape)
    {
        Shape* shape = scene->createSphereShape(radius, staticMaterial, flags);
        shape->setQueryFilterData(query);
        return addActorWith(*shape, Pose(centre));
    }
    Actor* addActorWith(Shape& shape, const Pose& pose)
    {
        Actor* actor = scene->createStaticActor(pose);
        actor->attachShape(shape);
        scene->addActor(*actor);
        return actor;
    }
    // A loose box as the game makes it: convex hull, simulation only, mass 10.
    Actor* addLooseBox(const glm::vec3& centre, const glm::vec3& half)
    {
        Shape* shape = scene->createConvexShape(boxCorners(half), looseMaterial, SimulationShape);
        shape->setSimulationFilterData({1, 0, 0, 0});
        Actor* actor = scene->createDynamicActor(Pose(centre));
        actor->setMass(10.0f);
        actor->attachShape(*shape);
        scene->addActor(*actor);
        return actor;
    }
    // A flat square floor of two triangles at the given height.
    Actor* addFloor(float height = 0.0f, float half = 20.0f, const FilterData& simulation = {})
    {
        Mesh mesh;
        mesh.quad({-half, height, -half}, {-half, height, half}, {half, height, half}, {half, height, -half});
        return addStatic(mesh, solid, Pose{}, simulation);
    }
};

// The player's capsule and movement filter, exactly as the game makes them.
inline CharacterControllerDesc playerDesc(const glm::dvec3& centre)
{
    return playerControllerDesc(centre);
}

inline QueryFilter movementFilters()
{
    return playerMovementFilters();
}

// One frame of the game's movement: horizontal velocity plus the constant fall.
inline ControllerCollisionFlags moveFrame(CharacterController& controller, const glm::vec3& velocity,
                                          float dt = frame)
{
    return controller.move({velocity.x * dt, -fallSpeed * dt, velocity.z * dt}, 0.01f, dt, movementFilters());
}

inline void moveFor(CharacterController& controller, const glm::vec3& velocity, float seconds, float dt = frame)
{
    const int frames = int(std::lround(seconds / dt));
    for (int i = 0; i < frames; ++i)
        moveFrame(controller, velocity, dt);
}

// A capsule standing on ground at the given foot position, settled by one move.
inline CharacterController* standingPlayer(Scene& scene, const glm::dvec3& foot,
                                           CharacterHitReport* report = nullptr,
                                           CharacterBehaviorCallback* behavior = nullptr)
{
    CharacterControllerDesc desc = playerDesc(foot + glm::dvec3(0.0, 0.845 + 0.005 + 0.01, 0.0));
    desc.reportCallback = report;
    desc.behaviorCallback = behavior;
    CharacterController* controller = scene.createController(desc);
    moveFrame(*controller, glm::vec3(0.0f));
    return controller;
}

} // namespace physics_test
