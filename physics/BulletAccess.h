#pragma once

// INTERNAL to the physics layer: how its parts reach one another's Bullet objects.
// Only physics/*.cpp include this, plus the physics benchmark, which runs Bullet's own
// character controller in our world for comparison. Game code, tests and tools use the
// public headers (Scene.h, Actor.h, Shape.h, CharacterController.h) and never this one.

class Actor;
class Scene;
class Shape;
struct QueryFilter;
class btCollisionObject;
class btCollisionShape;
class btDiscreteDynamicsWorld;

// Broadphase groups; a pair is considered only when each side's group is in the other's
// mask, so static geometry never pairs with static geometry or the player's body.
enum CollisionGroup : int {
    StaticGroup = 1,
    DynamicGroup = 2,
    KinematicGroup = 4,
    QueryOnlyGroup = 8,
};

struct BulletAccess {
    static btDiscreteDynamicsWorld& world(const Scene& scene);
    static btCollisionShape& collisionShape(const Shape& shape);

    // The actor a Bullet object belongs to, and the shape of one hit on it (the child
    // index of a compound; -1 for a single shape).
    static Actor* actorOf(const btCollisionObject* object);
    static const Shape* shapeOfHit(const btCollisionObject* object, int childIndex);
    // Whether a query with this filter may see the object (any of its shapes).
    static bool objectPassesFilter(const btCollisionObject* object, const QueryFilter& filter);
    static bool shapePassesFilter(const Shape& shape, const Actor& actor, const QueryFilter& filter);
    // Wakes the simulated bodies whose bounds touch the object's.
    static void wakeBodiesNear(const Scene& scene, const btCollisionObject& object);
};
