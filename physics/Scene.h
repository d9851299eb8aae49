#pragma once

// The physics world: it makes and owns every actor, shape and character controller,
// advances the simulation in fixed steps and answers ray casts. Everything runs on the
// calling thread (the Bullet build we link is not thread-safe), so steps, moves and
// queries simply must not overlap.

#include "physics/Actor.h"
#include "physics/Pose.h"
#include "physics/Shape.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <vector>

class CharacterController;
struct CharacterControllerDesc;
class btBroadphaseInterface;
class btCollisionConfiguration;
class btCollisionDispatcher;
class btConstraintSolver;
class btDiscreteDynamicsWorld;

// Which shapes a query sees: scene-query shapes of the chosen actor kinds that pass the
// filter words (see passesQueryFilter).
struct QueryFilter {
    FilterData data;
    bool includeStatic = true;
    bool includeDynamic = true;
};

// The default rule: all-zero query words accept every shape; otherwise a shape passes
// when any bit of its query filter words is also set in the query's, word by word.
bool passesQueryFilter(const FilterData& shapeData, const FilterData& queryData);

struct RaycastHit {
    Actor* actor = nullptr;
    Shape* shape = nullptr;
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
};

class Scene {
public:
    // Builds an empty world with gravity (0, -9.81, 0). Bullet's set-up reports no
    // failure of its own; running out of memory ends the game as anywhere else.
    static std::unique_ptr<Scene> create();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Actors start outside the simulation; addActor puts them in. A pose that is not a
    // rigid transform (non-finite numbers, quaternion far from unit length) gives null.
    Actor* createStaticActor(const Pose& pose);
    Actor* createDynamicActor(const Pose& pose);
    void addActor(Actor& actor);
    void removeActor(Actor& actor); // wakes bodies that were touching it
    void releaseActor(Actor* actor); // removes, detaches its shapes and destroys it
    size_t getActorCount() const { return actors.size(); }

    // Triangle mesh from positions and 32-bit indices, three per triangle. Null when
    // there is no triangle, an index is out of range or a position is not finite.
    Shape* createTriangleMeshShape(const std::vector<glm::vec3>& positions,
                                   const std::vector<uint32_t>& indices,
                                   const PhysicsMaterial& material,
                                   ShapeFlags flags = SimulationShape | SceneQueryShape | VisualizationShape);
    // Convex hull of a point cloud (interior points are dropped; more than 255 hull
    // vertices are reduced to 255). Null when the points span no volume or are not
    // finite.
    Shape* createConvexShape(const std::vector<glm::vec3>& points, const PhysicsMaterial& material,
                             ShapeFlags flags = SimulationShape);
    // A sphere centred on its actor's origin. Null for a radius that is not positive.
    Shape* createSphereShape(float radius, const PhysicsMaterial& material,
                             ShapeFlags flags = SceneQueryShape);

    // The player's capsule; see CharacterController.h. Null for a radius that is not
    // positive, a negative height or step offset, a non-finite position, or an up
    // direction other than +y.
    CharacterController* createController(const CharacterControllerDesc& desc);

    // Advances the simulation by exactly one step of dt seconds (no sub-stepping).
    void step(float dt);
    glm::vec3 getGravity() const { return gravity; }

    // Closest hit along the ray within maxDistance (direction need not be unit length).
    // A ray that starts inside a solid shape (sphere, hull) hits it at distance 0;
    // triangle meshes are surfaces and are hit only when crossed.
    bool raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                 RaycastHit& hit, const QueryFilter& filter = {}) const;

    // Goes up whenever a query shape may have moved, appeared or gone; lets the
    // controller skip its overlap test when nothing changed since its last move.
    uint64_t getQueryGeneration() const { return queryGeneration; }
    void queryShapesChanged() { ++queryGeneration; }

private:
    friend struct BulletAccess;
    Scene() = default;
    Shape* keep(std::unique_ptr<Shape> shape);

    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    uint64_t queryGeneration = 0;
    std::unique_ptr<btCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::vector<std::unique_ptr<Actor>> actors;
    std::vector<std::unique_ptr<Shape>> shapes;
    std::vector<std::unique_ptr<CharacterController>> controllers;
};

// A pose usable for an actor: finite, with a quaternion within 1e-3 of unit length.
bool isValidPose(const Pose& pose);
