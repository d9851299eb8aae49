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
#include <optional>
#include <vector>

namespace {

constexpr int maxSlideIterations = 4;
constexpr int maxRecoveryIterations = 4;
// A stall of many seconds is still walked in pieces, but not in more than this many.
constexpr int maxMovePieces = 256;
// The kinematic body pushes through a spring of this stiffness (N/m) and damping
// (N s/m) rather than a rigid contact: its force grows with how far it has moved into
// a loose body, so a crate pinned against a wall is pressed, not shot out, and one
// under the feet is not driven through the floor.
constexpr double pushStiffness = 1000.0;
constexpr double pushDamping = 300.0;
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
    double liftMade = 0.0; // of the step offset, after any ceiling above
    // How far the top of the capsule ran into something overhead during the sideways
    // pass (a beam, a pipe, a sloping ceiling): a lift this much lower may pass under.
    double headroomShortfall = 0.0;
    std::vector<ControllerShapeHit> hits; // reported only if this attempt is kept
};

CharacterController::CharacterController(Scene& scene, const CharacterControllerDesc& desc)
    : scene(scene), desc(desc), position(desc.position), pusherPosition(desc.position)
{
    // btCapsuleShape stands along +y with height meaning the cylinder part, as ours.
    capsule = std::make_unique<btCapsuleShape>(desc.radius, desc.height);
    skinCapsule = std::make_unique<btCapsuleShape>(desc.radius + desc.contactOffset, desc.height);
    probe = std::make_unique<btCollisionObject>();
    probe->setCollisionShape(skinCapsule.get());

    const double scale = std::clamp(double(desc.scaleCoeff), 0.1, 1.0);
    pusherCapsule = std::make_unique<btCapsuleShape>(desc.radius * scale, desc.height * scale);
    motionState = std::make_unique<btDefaultMotionState>(at(position));
    btRigidBody::btRigidBodyConstructionInfo info(0.0, motionState.get(), pusherCapsule.get());
    info.m_friction = desc.material.friction;
    info.m_restitution = desc.material.restitution;
    body = std::make_unique<btRigidBody>(info);
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body->setActivationState(DISABLE_DEACTIVATION);
    body->setContactStiffnessAndDamping(pushStiffness, pushDamping);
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
    perch = 0.0;
    mayOverlap = true;
    pendingMotion = glm::dvec3(0.0);
    pendingElapsed = 0.0;
    // A jump, not a motion: the body arrives at rest and shoves nothing on the way.
    pusherPosition = position;
    pusherTimeLeft = 0.0;
    motionState->setWorldTransform(at(position));
    body->setWorldTransform(at(position));
    body->setInterpolationWorldTransform(at(position));
}

void CharacterController::pushOutOfOverlaps(const QueryFilter& filters)
{
    recoverFromOverlaps(filters);
    mayOverlap = false;
    seenGeneration = scene.getQueryGeneration();
    seenFilters = filters;
}

void CharacterController::forgetActor(const Actor* actor)
{
    if (groundActor == actor)
        groundActor = nullptr;
}

void CharacterController::followInSimulation(double dt)
{
    // Spread over the frame the move was made for, so loose bodies are pushed at the
    // walking speed whatever the frame and step rates are. The simulation reads the
    // pose from the motion state and turns the change since its last step into the
    // body's velocity.
    if (pusherTimeLeft > dt) {
        pusherPosition += (position - pusherPosition) * (dt / pusherTimeLeft);
        pusherTimeLeft -= dt;
    } else {
        pusherPosition = position;
        pusherTimeLeft = 0.0;
    }
    motionState->setWorldTransform(at(pusherPosition));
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
bool CharacterController::slide(glm::dvec3& pos, const glm::dvec3& motion, const QueryFilter& filters,
                                Attempt& attempt) const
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
        if (hit.point.y > pos.y) {
            const double top = pos.y + 0.5 * desc.height + desc.radius + desc.contactOffset;
            attempt.headroomShortfall = std::max(attempt.headroomShortfall, top - hit.point.y);
        }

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
        // However short, what is left along the wall is kept: at a high frame rate the
        // whole of a frame's slide is a few millimetres, and dropping it would glue the
        // player to every wall met at an angle.
        if (glm::dot(remaining, motion) <= 0.0)
            break;
    }
    return touched;
}

CharacterController::Attempt CharacterController::tryMove(const glm::dvec3& displacement, double lift,
                                                          double climbBase, const QueryFilter& filters) const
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
    attempt.liftMade = std::max(0.0, risen - std::max(displacement.y, 0.0));

    // Sideways.
    const glm::dvec3 sideways(displacement.x, 0.0, displacement.z);
    if (glm::dot(sideways, sideways) > 0.0 && slide(pos, sideways, filters, attempt))
        attempt.flags |= CollisionSides;

    // Down: the user's fall plus whatever the step lifted.
    descend(pos, fall + attempt.liftMade, lift > 0.0, climbBase, filters, attempt);
    attempt.position = pos;
    return attempt;
}

// The downward pass, which may turn aside: off the edge of a riser too high to climb
// (lifted over the step it climbs, the capsule can come down leaning on the next
// riser's edge; it steps back onto the tread in front of it instead of hanging there),
// and, with forced sliding, down ground too steep to stand on.
void CharacterController::descend(glm::dvec3& pos, double drop, bool climbing, double climbBase,
                                  const QueryFilter& filters, Attempt& attempt) const
{
    glm::dvec3 remaining(0.0, -drop, 0.0);
    for (int i = 0; i < maxSlideIterations; ++i) {
        const double length = glm::length(remaining);
        if (length < 1e-9)
            return;
        Sweep hit;
        if (!sweep(pos, pos + remaining, filters, hit)) {
            pos += remaining;
            return;
        }
        const glm::dvec3 direction = remaining / length;
        const double travel =
            std::max(0.0, hit.fraction * length - backOff(desc.contactOffset, direction, hit.normal));
        pos += direction * travel;
        remaining -= direction * travel;
        attempt.hits.push_back({nullptr, const_cast<Shape*>(hit.shape), hit.actor, hit.point, glm::vec3(hit.normal),
                                glm::vec3(direction), float(length)});

        const glm::dvec3 away(pos.x - hit.point.x, 0.0, pos.z - hit.point.z);
        const double offAxis = glm::length(away);
        const double clearance = desc.radius + desc.contactOffset - offAxis;
        if (climbing && tooHighToClimb(hit, climbBase) && offAxis > 1e-6 && clearance > 0.0) {
            const glm::dvec3 back = pos + away / offAxis * (clearance + levelTolerance);
            Sweep behind;
            if (!sweep(pos, back, filters, behind)) {
                pos = back;
                remaining = glm::dvec3(0.0, remaining.y, 0.0);
                continue;
            }
        } else if (desc.nonWalkableMode == PreventClimbingAndForceSliding && hit.faceNormal.y < desc.slopeLimit &&
                   hit.faceNormal.y > 0.0 && glm::dot(hit.faceNormal, hit.normal) > 0.999) {
            // On the face of a slope too steep to stand on: slide down along it.
            remaining -= hit.faceNormal * glm::dot(remaining, hit.faceNormal);
            continue;
        }
        attempt.flags |= CollisionDown;
        attempt.onGround = true;
        attempt.ground = hit;
        return;
    }
}

bool CharacterController::tooHighToClimb(const Sweep& ground, double climbBase) const
{
    return desc.climbingMode == ConstrainedClimbing && ground.point.y - climbBase > desc.stepOffset + levelTolerance;
}

// A move that ended higher than it started went up a step or a slope. It stands when
// the touched point was within the step offset of what the capsule stood on
// (constrained climbing) and the ground is walkable; a touch on an edge is judged by
// the ground under the capsule's axis.
bool CharacterController::climbAllowed(const glm::dvec3& start, double climbBase, const Attempt& attempt,
                                       const QueryFilter& filters) const
{
    if (attempt.position.y - start.y <= levelTolerance || !attempt.onGround)
        return true;
    const Sweep& ground = attempt.ground;
    if (tooHighToClimb(ground, climbBase))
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

// The lifted move was refused, or ran into something sideways: the lift itself may be
// what blocked it (a beam or a sloping ceiling the raised head meets), so the move is
// tried again without it, and lifted only as far as the overhead allows. The one that
// gets furthest along the wanted direction wins; the lifted one on a tie.
CharacterController::Attempt CharacterController::lowerAttempt(const glm::dvec3& motion, double climbBase,
                                                               const QueryFilter& filters, bool liftedAllowed,
                                                               Attempt lifted) const
{
    const glm::dvec3 wanted(motion.x, 0.0, motion.z);
    auto progress = [&](const Attempt& a) { return glm::dot(a.position - position, wanted); };
    std::vector<double> lifts{0.0};
    const double underOverhang = lifted.liftMade - lifted.headroomShortfall - levelTolerance;
    if (lifted.headroomShortfall > 0.0 && underOverhang > levelTolerance)
        lifts.push_back(underOverhang);

    std::optional<Attempt> best;
    if (liftedAllowed)
        best = std::move(lifted);
    for (const double lift : lifts) {
        Attempt other = tryMove(motion, lift, climbBase, filters);
        if (lift > 0.0 && !climbAllowed(position, climbBase, other, filters))
            continue;
        if (!best || progress(other) > progress(*best) + 1e-6 * glm::length(wanted))
            best = std::move(other);
    }
    return std::move(*best);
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

ControllerCollisionFlags CharacterController::move(const glm::vec3& displacement, float minDistance, float elapsed,
                                                   const QueryFilter& filters)
{
    rideWithGround();
    // A move ends clear of everything it collides with, so only a change since then
    // can have made the capsule overlap something.
    const bool sameFilters = filters.data == seenFilters.data && filters.includeStatic == seenFilters.includeStatic &&
                             filters.includeDynamic == seenFilters.includeDynamic;
    if (mayOverlap || !sameFilters || scene.getQueryGeneration() != seenGeneration)
        recoverFromOverlaps(filters);
    mayOverlap = false;
    seenGeneration = scene.getQueryGeneration();
    seenFilters = filters;

    // The minimum distance holds for the move as a whole: a shorter move is kept and
    // made together with the following ones once they add up to it, so no motion is
    // lost however many frames a second share it.
    if (isFinite(displacement))
        pendingMotion += glm::dvec3(displacement);
    if (std::isfinite(elapsed) && elapsed > 0.0f)
        pendingElapsed += double(elapsed);
    if (glm::length(pendingMotion) < double(minDistance))
        return 0;
    const glm::dvec3 motion = pendingMotion;
    pendingMotion = glm::dvec3(0.0);

    // A long frame is walked in pieces no longer than the capsule's radius, each with
    // its own step lift and landing, so a flight of stairs is climbed the same way at
    // ten frames a second as at a hundred.
    const double across = std::hypot(motion.x, motion.z);
    const int pieces = std::clamp(int(std::ceil(across / double(desc.radius))), 1, maxMovePieces);
    std::vector<ControllerShapeHit> hits;
    ControllerCollisionFlags flags = 0;
    for (int i = 0; i < pieces; ++i) {
        // Sides and up if any piece met them; down as the last piece ended.
        const ControllerCollisionFlags piece = movePiece(motion / double(pieces), filters, hits);
        flags = ControllerCollisionFlags(((flags | piece) & ~CollisionDown) | (piece & CollisionDown));
    }
    pusherTimeLeft = pendingElapsed;
    pendingElapsed = 0.0;
    seenGeneration = scene.getQueryGeneration();

    if (desc.reportCallback)
        for (ControllerShapeHit& hit : hits) {
            hit.controller = this;
            desc.reportCallback->onShapeHit(hit);
        }
    return flags;
}

ControllerCollisionFlags CharacterController::movePiece(const glm::dvec3& motion, const QueryFilter& filters,
                                                        std::vector<ControllerShapeHit>& hits)
{
    const bool walking = motion.x != 0.0 || motion.z != 0.0;
    // Resting on an edge, the capsule's lowest point hangs below what it stands on; steps
    // are measured from the point of support, and the lift reaches that much higher.
    const double support = grounded ? perch : 0.0;
    const double climbBase = position.y - footOffset() + support;
    const double lift = grounded && walking ? desc.stepOffset + support : 0.0;
    Attempt attempt = tryMove(motion, lift, climbBase, filters);
    if (lift > 0.0) {
        const bool climbed = climbAllowed(position, climbBase, attempt, filters);
        if (!climbed || (attempt.flags & CollisionSides))
            attempt = lowerAttempt(motion, climbBase, filters, climbed, std::move(attempt));
    }

    position = attempt.position;
    grounded = attempt.onGround;
    perch = grounded ? std::clamp(attempt.ground.point.y - (position.y - footOffset()), 0.0, double(desc.radius))
                     : 0.0;
    groundActor = nullptr;
    if (attempt.onGround && attempt.ground.actor && desc.behaviorCallback &&
        (desc.behaviorCallback->getBehaviorFlags(*attempt.ground.shape, *attempt.ground.actor) & CanRideOnObject)) {
        groundActor = attempt.ground.actor;
        groundPose = groundActor->getGlobalPose();
    }
    hits.insert(hits.end(), attempt.hits.begin(), attempt.hits.end());
    return attempt.flags;
}
