#pragma once

// A rigid actor: a pose plus the shapes attached to it. Static actors never move by
// themselves but may be repositioned with setGlobalPose (doors, the elevator); dynamic
// actors are simulated bodies. The scene creates and owns every actor.

#include "physics/Pose.h"

#include <memory>
#include <vector>

class Scene;
class Shape;
class btCollisionObject;
class btCompoundShape;
class btRigidBody;

class Actor {
public:
    ~Actor();
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    bool isDynamic() const { return dynamic; }
    bool isInScene() const { return inScene; }

    Pose getGlobalPose() const { return pose; }
    // Moves the actor and its shapes at once, for queries and the simulation alike.
    // Bodies resting on a moved static actor are woken. Invalid poses are ignored.
    void setGlobalPose(const Pose& newPose);

    // Attaching the same shape twice, or detaching one that is not attached, does
    // nothing. Detaching wakes bodies touching the actor. Returns whether it changed.
    bool attachShape(Shape& shape);
    bool detachShape(Shape& shape);
    const std::vector<Shape*>& getShapes() const { return shapes; }

    // Dynamic actors only (ignored on static ones). The mass starts at 1 and the
    // inertia at (1, 1, 1); setMass changes the mass alone, the centre of mass stays at
    // the actor's origin.
    void setMass(float mass);
    float getMass() const { return mass; }
    glm::vec3 getLinearVelocity() const;
    glm::vec3 getAngularVelocity() const;
    bool isSleeping() const;

    // Free for the owner: the game points it back at the object that owns the actor.
    void* userData = nullptr;

private:
    friend class Scene;
    friend class Shape;
    friend struct BulletAccess;
    Actor(Scene& scene, const Pose& pose, bool dynamic);

    // Bullet objects of one attached shape on a static actor.
    struct StaticPart {
        Shape* shape;
        std::unique_ptr<btCollisionObject> object;
    };

    void addToWorld();
    void removeFromWorld();
    void rebuild(); // after shapes or their flags changed
    void rebuildDynamicBody();
    void readBackFromBody(); // after a simulation step
    void wakeTouchingBodies();

    Scene& scene;
    bool dynamic;
    bool inScene = false;
    Pose pose;
    float mass = 1.0f;
    std::vector<Shape*> shapes;
    std::vector<StaticPart> staticParts;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
};
