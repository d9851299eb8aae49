#include "physics/CharacterController.h"

#include "physics/BulletAccess.h"
#include "physics/BulletMath.h"
#include "physics/Finite.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btDefaultMotionState.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int maxSlideIterations = 4;
constexpr int maxRecoveryIterations = 4;
// Rises smaller than this count as level ground (sweep results wobble by about a
// millimetre).
constexpr double levelTolerance = 1e-3;

btTransform at(const glm::dvec3& centre)
{
    return btTransform(btQuaternion::getIdentity(), toBt(centre));
}

glm::dquat toDquat(const Quat& q)
{
    return glm::dquat(q.w, q.x, q.y, q.z);
}

// Closest hit of the capsule's sweep that the filters let through and that stands in
// the way: surfaces the capsule moves along or away from do not stop it.
struct CapsuleSweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    CapsuleSweepCallback(const btVector3& from, const btVector3& to, const QueryFilter& filter)
        : ClosestConvexResultCallback(from, to), filter(filter), motion(to - from)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return BulletAccess::objectPassesFilter(static_cast<const btCollisionObject*>(proxy->m_clientObject), filter);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        const btCollisionObject* object = result.m_hitCollisionObject;
        const int part = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        const Shape* shape = BulletAccess::shapeOfHit(object, part);
        const Actor* actor = BulletAccess::actorOf(object);
        if (!shape || !actor || !BulletAccess::shapePassesFilter(*shape, *actor, filter))
            return m_closestHitFraction;
        const btVector3 normal = normalInWorldSpace
                                     ? result.m_hitNormalLocal
                                     : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        if (normal.dot(motion) >= -1e-9 * motion.length())
            return m_closestHitFraction;
        if (result.m_hitFraction > m_closestHitFraction)
            return m_closestHitFraction;
        hitShape = shape;
        triangle = shape->getKind() == ShapeKind::TriangleMesh ? part : -1;
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }

    const QueryFilter& filter;
    btVector3 motion;
    const Shape* hitShape = nullptr;
    int triangle = -1;
};

// The overlaps of the skin capsule with filtered shapes, each as the push that would
// free the capsule from it. The shallowest is resolved first: a capsule standing across
// two floor triangles overlaps each of them more shallowly sideways (off its edge) than
// upwards, so triangles are judged by their face, which is what a mesh surface means.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const btCollisionObject* probe, const btVector3& centre, double radius, double halfHeight,
                    const QueryFilter& filter)
        : probe(probe), centre(centre), radius(radius), halfHeight(halfHeight), filter(filter)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return BulletAccess::objectPassesFilter(static_cast<const btCollisionObject*>(proxy->m_clientObject), filter);
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override
    {
        const bool probeIsA = a->getCollisionObject() == probe;
        const btCollisionObjectWrapper* other = probeIsA ? b : a;
        const btCollisionObject* object = other->getCollisionObject();
        // A mesh hands over a single triangle, a compound one child: find the shape.
        const Shape* shape = static_cast<const Shape*>(other->getCollisionShape()->getUserPointer());
        if (!shape && !object->getCollisionShape()->isCompound())
            shape = BulletAccess::shapeOfHit(object, -1);
        const Actor* actor = BulletAccess::actorOf(object);
        if (!shape || !actor || !BulletAccess::shapePassesFilter(*shape, *actor, filter))
            return 0;

        double depth = -point.getDistance();
        if (depth <= minimumDepth)
            return 0; // touching, not overlapping
        // The normal on B points from B towards A.
        btVector3 push = probeIsA ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
        if (other->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
            const auto* triangle = static_cast<const btTriangleShape*>(other->getCollisionShape());
            const btTransform& toWorld = other->getWorldTransform();
            const btVector3 v0 = toWorld * triangle->m_vertices1[0];
            btVector3 normal = (toWorld * triangle->m_vertices1[1] - v0).cross(toWorld * triangle->m_vertices1[2] - v0);
            if (normal.length2() > 0.0) {
                normal.normalize();
                if (normal.dot(centre - v0) < 0.0)
                    normal = -normal;
                depth = radius + halfHeight * std::abs(normal.y()) - normal.dot(centre - v0);
                push = normal;
            }
        }
        if (depth > minimumDepth && (!found || depth < shallowest)) {
            found = true;
            shallowest = depth;
            pushOut = push;
        }
        return 0;
    }

    static constexpr double minimumDepth = 1e-4; // sweep noise, not an overlap
    const btCollisionObject* probe;
    btVector3 centre;
    double radius, halfHeight;
    const QueryFilter& filter;
    bool found = false;
    double shallowest = 0.0;
    btVector3 pushOut{0, 0, 0};
};

// How far to stop short of a hit along the motion so that the gap measured along the
// surface normal is the contact offset. Grazing hits are capped so they do not undo a
// whole step.
double backOff(double contactOffset, const glm::dvec3& direction, const glm::dvec3& normal)
{
    const double facing = -glm::dot(direction, normal);
    return contactOffset / std::max(facing, 0.2);
}

} // namespace

struct CharacterController::Sweep {
    double fraction = 1.0;
    glm::dvec3 point{0.0};
    glm::dvec3 normal{0.0};     // contact normal, towards the capsule
    glm::dvec3 faceNormal{0.0}; // the touched face's own normal, upwards if it has one
    const Shape* shape = nullptr;
    Actor* actor = nullptr;
};

struct CharacterController::Attempt {
    glm::dvec3 position{0.0};
    ControllerCollisionFlags flags = 0;
    bool onGround = false;
    Sweep ground;
    std::vector<ControllerShapeHit> hits; // reported only if this attempt is kept
};

CharacterController::CharacterController(Scene& scene, const CharacterControllerDesc& desc)
    : scene(scene), desc(desc), position(desc.position)
{
    // btCapsuleShape stands along +y with height meaning the cylinder part, as ours.
    capsule = std::make_unique<btCapsuleShape>(desc.radius, desc.height);
    skinCapsule = std::make_unique<btCapsuleShape>(desc.radius + desc.contactOffset, desc.height);
    probe = std::make_unique<btCollisionObject>();
    probe->setCollisionShape(skinCapsule.get());

    motionState = std::make_unique<btDefaultMotionState>(at(position));
    btRigidBody::btRigidBodyConstructionInfo info(0.0, motionState.get(), capsule.get());
    info.m_friction = desc.material.friction;
    info.m_restitution = desc.material.restitution;
    body = std::make_unique<btRigidBody>(info);
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body->setActivationState(DISABLE_DEACTIVATION);
    BulletAccess::world(scene).addRigidBody(body.get(), KinematicGroup, DynamicGroup);
}

CharacterController::~CharacterController()
{
    BulletAccess::world(scene).removeRigidBody(body.get());
}

double CharacterController::footOffset() const
{
    return 0.5 * desc.height + desc.radius + desc.contactOffset;
}

glm::dvec3 CharacterController::getFootPosition() const
{
    return position - glm::dvec3(0.0, footOffset(), 0.0);
}

void CharacterController::setFootPosition(const glm::dvec3& foot)
{
    setPosition(foot + glm::dvec3(0.0, footOffset(), 0.0));
}

void CharacterController::setPosition(const glm::dvec3& centre)
{
    if (!isFinite(centre))
        return;
    position = centre;
    mayOverlap = true;
    body->setWorldTransform(at(position));
    syncKinematicBody();
}

void CharacterController::forgetActor(const Actor* actor)
{
    if (groundActor == actor)
        groundActor = nullptr;
}

void CharacterController::syncKinematicBody()
{
    // The simulation reads the kinematic pose from the motion state and turns the
    // change since its last step into the body's velocity.
    motionState->setWorldTransform(at(position));
}

bool CharacterController::sweep(const glm::dvec3& from, const glm::dvec3& to, const QueryFilter& filters,
                                Sweep& hit) const
{
    const btVector3 start = toBt(from), end = toBt(to);
    if (start == end)
        return false;
    CapsuleSweepCallback callback(start, end, filters);
    BulletAccess::world(scene).convexSweepTest(capsule.get(), at(from), at(to), callback);
    if (!callback.hasHit())
        return false;
    hit.fraction = std::clamp(double(callback.m_closestHitFraction), 0.0, 1.0);
    hit.point = toDvec3(callback.m_hitPointWorld);
    hit.normal = toDvec3(callback.m_hitNormalWorld.normalized());
    hit.shape = callback.hitShape;
    hit.actor = BulletAccess::actorOf(callback.m_hitCollisionObject);
    hit.faceNormal = hit.normal;
    if (callback.triangle >= 0) {
        const glm::dvec3 local = hit.shape->triangleNormal(callback.triangle);
        if (glm::dot(local, local) > 0.0) {
            glm::dvec3 face = toDquat(hit.actor->getGlobalPose().q) * local;
            // Meshes are two-sided: the face looks towards the capsule.
            hit.faceNormal = glm::dot(face, hit.normal) < 0.0 ? -face : face;
        }
    }
    return true;
}

// Collide and slide in the horizontal plane: every surface met is treated as a wall
// standing straight up, so sideways motion never lifts or lowers the capsule; climbing
// is left to the step offset and the downward pass.
bool CharacterController::slide(glm::dvec3& pos, const glm::dvec3& motion, float minDistance,
                                const QueryFilter& filters, Attempt& attempt) const
{
    bool touched = false;
    glm::dvec3 remaining = motion;
    glm::dvec3 firstWall(0.0);
    for (int i = 0; i < maxSlideIterations; ++i) {
        const double length = glm::length(remaining);
        if (length < 1e-9)
            break;
        Sweep hit;
        if (!sweep(pos, pos + remaining, filters, hit)) {
            pos += remaining;
            break;
        }
        const glm::dvec3 direction = remaining / length;
        const double travel =
            std::max(0.0, hit.fraction * length - backOff(desc.contactOffset, direction, hit.normal));
        pos += direction * travel;
        touched = true;
        attempt.hits.push_back({nullptr, const_cast<Shape*>(hit.shape), hit.actor, hit.point, glm::vec3(hit.normal),
                                glm::vec3(direction), float(length)});

        glm::dvec3 wall(hit.normal.x, 0.0, hit.normal.z);
        if (glm::dot(wall, wall) < 1e-12)
            break; // floor or ceiling met edge-on: nothing sensible to slide along
        wall = glm::normalize(wall);
        remaining -= direction * travel;
        remaining -= wall * glm::dot(remaining, wall);
        if (i > 0 && glm::dot(remaining, firstWall) < 0.0) {
            // Between two walls: only the crease between them is left, which is vertical.
            break;
        }
        if (i == 0)
            firstWall = wall;
        remaining.y = 0.0;
        if (glm::dot(remaining, motion) <= 0.0 || glm::length(remaining) < double(minDistance))
            break;
    }
    return touched;
}

CharacterController::Attempt CharacterController::tryMove(const glm::dvec3& displacement, double lift,
                                                          float minDistance, const QueryFilter& filters) const
{
    Attempt attempt;
    glm::dvec3 pos = position;
    const double rise = std::max(displacement.y, 0.0) + lift;
    const double fall = std::max(-displacement.y, 0.0);

    // Up: the user's own upward motion plus the step offset, stopped by a ceiling.
    if (rise > 0.0) {
        Sweep hit;
        const glm::dvec3 up(0.0, rise, 0.0);
        if (sweep(pos, pos + up, filters, hit)) {
            pos.y += std::max(0.0, hit.fraction * rise - backOff(desc.contactOffset, {0, 1, 0}, hit.normal));
            attempt.flags |= CollisionUp;
            attempt.hits.push_back({nullptr, const_cast<Shape*>(hit.shape), hit.actor, hit.point,
                                    glm::vec3(hit.normal), glm::vec3(0, 1, 0), float(rise)});
        } else {
            pos.y += rise;
        }
    }
    const double risen = pos.y - position.y;
    const double liftMade = std::max(0.0, risen - std::max(displacement.y, 0.0));

    // Sideways.
    const glm::dvec3 sideways(displacement.x, 0.0, displacement.z);
    if (glm::dot(sideways, sideways) > 0.0 && slide(pos, sideways, minDistance, filters, attempt))
        attempt.flags |= CollisionSides;

    // Down: the user's fall plus whatever the step lifted.
    const double drop = fall + liftMade;
    if (drop > 0.0) {
        Sweep hit;
        const glm::dvec3 down(0.0, -drop, 0.0);
        if (sweep(pos, pos + down, filters, hit)) {
            pos.y -= std::max(0.0, hit.fraction * drop - backOff(desc.contactOffset, {0, -1, 0}, hit.normal));
            attempt.flags |= CollisionDown;
            attempt.onGround = true;
            attempt.ground = hit;
            attempt.hits.push_back({nullptr, const_cast<Shape*>(hit.shape), hit.actor, hit.point,
                                    glm::vec3(hit.normal), glm::vec3(0, -1, 0), float(drop)});
        } else {
            pos.y -= drop;
        }
    }
    attempt.position = pos;
    return attempt;
}

// A move that ended higher than it started went up a step or a slope. It stands when
// the touched point was within the step offset (constrained climbing) and the ground is
// walkable; a touch on an edge is judged by the ground under the capsule's axis.
bool CharacterController::climbAllowed(const glm::dvec3& start, const Attempt& attempt,
                                       const QueryFilter& filters) const
{
    if (attempt.position.y - start.y <= levelTolerance || !attempt.onGround)
        return true;
    const Sweep& ground = attempt.ground;
    const double startFoot = start.y - footOffset();
    if (desc.climbingMode == ConstrainedClimbing && ground.point.y - startFoot > desc.stepOffset + levelTolerance)
        return false;
    if (ground.faceNormal.y >= desc.slopeLimit)
        return true;
    if (glm::dot(ground.faceNormal, ground.normal) > 0.999)
        return false; // resting on the face itself: a slope too steep to walk
    RaycastHit below;
    const glm::vec3 origin(attempt.position);
    const float reach = float(footOffset() + desc.stepOffset);
    if (!scene.raycast(origin, glm::vec3(0, -1, 0), reach, below, filters))
        return true;
    return below.normal.y >= desc.slopeLimit;
}

void CharacterController::rideWithGround()
{
    if (!groundActor)
        return;
    const Pose now = groundActor->getGlobalPose();
    if (now.p == groundPose.p && now.q.x == groundPose.q.x && now.q.y == groundPose.q.y &&
        now.q.z == groundPose.q.z && now.q.w == groundPose.q.w)
        return;
    // Carry the capsule's centre rigidly with the ground; the capsule stays upright.
    const glm::dvec3 local = glm::inverse(toDquat(groundPose.q)) * (position - glm::dvec3(groundPose.p));
    position = toDquat(now.q) * local + glm::dvec3(now.p);
    groundPose = now;
    mayOverlap = true;
}

void CharacterController::recoverFromOverlaps(const QueryFilter& filters)
{
    for (int i = 0; i < maxRecoveryIterations; ++i) {
        probe->setWorldTransform(at(position));
        OverlapCallback callback(probe.get(), toBt(position), desc.radius + desc.contactOffset, 0.5 * desc.height,
                                 filters);
        BulletAccess::world(scene).contactTest(probe.get(), callback);
        if (!callback.found || callback.pushOut.length2() <= 0.0)
            return;
        position += toDvec3(callback.pushOut.normalized()) * callback.shallowest;
    }
}

ControllerCollisionFlags CharacterController::move(const glm::vec3& displacement, float minDistance, float,
                                                   const QueryFilter& filters)
{
    const glm::dvec3 motion = isFinite(displacement) ? glm::dvec3(displacement) : glm::dvec3(0.0);
    rideWithGround();
    // A move ends clear of everything it collides with, so only a change since then
    // can have made the capsule overlap something.
    const bool sameFilters = filters.data == seenFilters.data && filters.includeStatic == seenFilters.includeStatic &&
                             filters.includeDynamic == seenFilters.includeDynamic;
    if (mayOverlap || !sameFilters || scene.getQueryGeneration() != seenGeneration)
        recoverFromOverlaps(filters);

    const bool walking = motion.x != 0.0 || motion.z != 0.0;
    const double lift = grounded && walking ? desc.stepOffset : 0.0;
    Attempt attempt = tryMove(motion, lift, minDistance, filters);
    if (lift > 0.0 && !climbAllowed(position, attempt, filters))
        attempt = tryMove(motion, 0.0, minDistance, filters);

    position = attempt.position;
    grounded = attempt.onGround;
    groundActor = nullptr;
    if (attempt.onGround && attempt.ground.actor && desc.behaviorCallback &&
        (desc.behaviorCallback->getBehaviorFlags(*attempt.ground.shape, *attempt.ground.actor) & CanRideOnObject)) {
        groundActor = attempt.ground.actor;
        groundPose = groundActor->getGlobalPose();
    }
    syncKinematicBody();
    mayOverlap = false;
    seenGeneration = scene.getQueryGeneration();
    seenFilters = filters;

    if (desc.reportCallback)
        for (ControllerShapeHit& hit : attempt.hits) {
            hit.controller = this;
            desc.reportCallback->onShapeHit(hit);
        }
    return attempt.flags;
}
