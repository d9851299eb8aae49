#pragma once

// The player's body: an upright capsule moved by displacement, not by forces. A move
// sweeps the capsule through the scene's query shapes (collide and slide), climbs steps
// up to the step offset, refuses ground steeper than the slope limit, rides on the
// actor it stands on, and is pushed out of geometry that moved into it. A kinematic
// copy of the capsule follows it in the simulation so loose bodies are shoved aside.

#include "physics/Scene.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <vector>

class CharacterController;
class btCapsuleShape;
class btCollisionObject;
class btRigidBody;
struct btDefaultMotionState;

// A shape the capsule touched during a move.
struct ControllerShapeHit {
    CharacterController* controller = nullptr;
    Shape* shape = nullptr;
    Actor* actor = nullptr;
    glm::dvec3 worldPos{0.0};        // the contact point
    glm::vec3 worldNormal{0.0f};     // surface normal at the contact, towards the capsule
    glm::vec3 dir{0.0f};             // direction of the pass that touched it
    float length = 0.0f;             // length of that pass
};

struct ControllersHit {
    CharacterController* controller = nullptr;
    CharacterController* other = nullptr;
};

struct ControllerObstacleHit {
    CharacterController* controller = nullptr;
    const void* userData = nullptr;
};

// Told about every touched shape from inside move(). Controllers and obstacles never
// touch in this game, but the hooks exist so a listener can say so.
class CharacterHitReport {
public:
    virtual ~CharacterHitReport() = default;
    virtual void onShapeHit(const ControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const ControllersHit&) {}
    virtual void onObstacleHit(const ControllerObstacleHit&) {}
};

enum CharacterBehaviorFlag : uint8_t {
    CanRideOnObject = 1, // standing on it, the capsule moves when the actor moves
};
using CharacterBehaviorFlags = uint8_t;

// Asked about the ground after each move: may the capsule ride on it?
class CharacterBehaviorCallback {
public:
    virtual ~CharacterBehaviorCallback() = default;
    virtual CharacterBehaviorFlags getBehaviorFlags(const Shape& shape, const Actor& actor) = 0;
};

// On ground steeper than the slope limit the capsule never walks up; with forced
// sliding it also slides down, even while standing still.
enum NonWalkableMode { PreventClimbing, PreventClimbingAndForceSliding };
enum ClimbingMode { EasyClimbing, ConstrainedClimbing };

// The capsule's description; defaults are the physics layer's own, the game sets the
// player's values. Only an upright capsule is supported: an upDirection other than +y
// is refused by Scene::createController.
struct CharacterControllerDesc {
    glm::dvec3 position{0.0};  // centre of the capsule
    glm::vec3 upDirection{0.0f, 1.0f, 0.0f};
    float radius = 0.2f;
    float height = 1.29f;      // of the cylinder between the two half spheres
    float stepOffset = 0.5f;
    float contactOffset = 0.1f;  // the skin kept between the capsule and everything
    float slopeLimit = 0.707f;   // cosine of the steepest walkable slope
    NonWalkableMode nonWalkableMode = PreventClimbing;
    ClimbingMode climbingMode = EasyClimbing;
    // The capsule stands in the simulation as a kinematic body of the same shape scaled
    // by scaleCoeff about its centre: it shoves loose things aside while the capsule
    // itself never collides with them, and it keeps clear of what lies at the feet.
    float scaleCoeff = 0.8f;
    PhysicsMaterial material{1.0f, 0.05f}; // of that body
    CharacterHitReport* reportCallback = nullptr;
    CharacterBehaviorCallback* behaviorCallback = nullptr;
};

enum ControllerCollisionFlag : uint8_t {
    CollisionSides = 1,
    CollisionUp = 2,
    CollisionDown = 4,
};
using ControllerCollisionFlags = uint8_t;

class CharacterController {
public:
    ~CharacterController();
    CharacterController(const CharacterController&) = delete;
    CharacterController& operator=(const CharacterController&) = delete;

    // Moves by displacement against the shapes that pass filters (only scene-query
    // shapes). A displacement shorter than minDistance is not made at once but kept and
    // added to the next moves until together they reach it; slides along what the
    // capsule meets go on for whatever is left, however short. elapsed is the frame
    // time the move stands for: the kinematic body follows the capsule over that much
    // simulated time.
    ControllerCollisionFlags move(const glm::vec3& displacement, float minDistance, float elapsed,
                                  const QueryFilter& filters);

    glm::dvec3 getPosition() const { return position; } // centre
    // Forgets the ground actor if it is this one (the scene calls it when an actor goes).
    void forgetActor(const Actor* actor);
    // Pushes the capsule out of whatever now overlaps it (a door leaf swung into it),
    // without a move; the next move would do the same.
    void pushOutOfOverlaps(const QueryFilter& filters);
    // Puts the capsule somewhere without collision, e.g. to respawn.
    void setPosition(const glm::dvec3& centre);
    // The bottom of the capsule plus the contact offset: on flat ground, the ground.
    glm::dvec3 getFootPosition() const;
    void setFootPosition(const glm::dvec3& foot);

    const CharacterControllerDesc& getDesc() const { return desc; }
    // The actor the capsule stood on after the last move, or null.
    Actor* getGroundActor() const { return groundActor; }

private:
    friend class Scene;
    CharacterController(Scene& scene, const CharacterControllerDesc& desc);

    struct Sweep;
    struct Attempt;
    bool sweep(const glm::dvec3& from, const glm::dvec3& to, const QueryFilter& filters, Sweep& hit) const;
    bool slide(glm::dvec3& pos, const glm::dvec3& motion, const QueryFilter& filters, Attempt& attempt) const;
    Attempt tryMove(const glm::dvec3& displacement, double lift, double climbBase, const QueryFilter& filters) const;
    void descend(glm::dvec3& pos, double drop, bool climbing, double climbBase, const QueryFilter& filters,
                 Attempt& attempt) const;
    bool tooHighToClimb(const Sweep& ground, double climbBase) const;
    bool climbAllowed(const glm::dvec3& start, double climbBase, const Attempt& attempt,
                      const QueryFilter& filters) const;
    Attempt lowerAttempt(const glm::dvec3& motion, double climbBase, const QueryFilter& filters, bool liftedAllowed,
                         Attempt lifted) const;
    ControllerCollisionFlags movePiece(const glm::dvec3& motion, const QueryFilter& filters,
                                       std::vector<ControllerShapeHit>& hits);
    void rideWithGround();
    void recoverFromOverlaps(const QueryFilter& filters);
    void followInSimulation(double dt); // before each simulation step
    double footOffset() const;

    Scene& scene;
    CharacterControllerDesc desc;
    glm::dvec3 position{0.0};
    bool grounded = false;
    double perch = 0.0;            // how far the point of support lies above the foot
    bool mayOverlap = true;        // moved without collision, or the world changed
    uint64_t seenGeneration = 0;   // the scene's query generation after the last move
    QueryFilter seenFilters;       // and the filters of that move
    Actor* groundActor = nullptr;
    Pose groundPose;
    std::unique_ptr<btCapsuleShape> capsule;     // the real capsule, swept by moves
    std::unique_ptr<btCapsuleShape> skinCapsule; // grown by the contact offset, for overlaps
    std::unique_ptr<btCapsuleShape> pusherCapsule; // scaled by scaleCoeff, for the kinematic body
    std::unique_ptr<btCollisionObject> probe;    // carries skinCapsule in overlap tests
    std::unique_ptr<btDefaultMotionState> motionState;
    std::unique_ptr<btRigidBody> body;
    glm::dvec3 pendingMotion{0.0};  // moves too short to make yet, added up
    double pendingElapsed = 0.0;     // and the frame time they stand for
    glm::dvec3 pusherPosition{0.0}; // of the kinematic body, catching up with the capsule
    double pusherTimeLeft = 0.0;    // simulated seconds it has left to do so
};
