/*
 * Wraps a Bullet world: factory functions check their input and return null on bad data, otherwise
 * they store the object in the scene and hand out a plain pointer that the scene still owns.
 * Bullet objects and shapes carry user pointers back to Actor and Shape, which is how query
 * results become scene objects. An actor takes part only between addActor and removeActor. Each
 * step copies the results back to the actors, and changes that can affect queries raise a shared
 * generation counter. Ray casts first look for a solid around the origin, then trace through the
 * world, applying the same filter in both stages.
 */
#include "physics/Scene.h"

#include "physics/BulletAccess.h"
#include "physics/BulletMath.h"
#include "physics/CharacterController.h"
#include "physics/Finite.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btConvexHullComputer.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Touching materials mix by their average, as the game's tables were tuned for; Bullet
// would multiply them.
btScalar averageFriction(const btCollisionObject* a, const btCollisionObject* b)
{
    // Friction 0.2 against 0.8 gives 0.5 here, where a product would give 0.16.
    return 0.5 * (a->getFriction() + b->getFriction());
}

btScalar averageRestitution(const btCollisionObject* a, const btCollisionObject* b)
{
    return 0.5 * (a->getRestitution() + b->getRestitution());
}

// Below this closing speed contacts do not bounce, so dropped things settle.
constexpr double bounceThresholdVelocity = 2.0;
// How much of a hull's skin Bullet rounds; the hull is shrunk by the same amount so the
// surface stays where the points put it.
constexpr double hullMargin = 0.02;

// isFinite is overloaded, so its name alone cannot be passed to std::all_of; this wrapper picks
// the float version.
bool finitePoint(const glm::vec3& p)
{
    return isFinite(p);
}

struct HullPolygon {
    std::vector<btVector3> corners;
};

// Lists the corners of each face by following the face's ring of edges until it returns to the
// first one. Corners keep ring order, which the volume and normal sums rely on.
std::vector<HullPolygon> hullFaces(const btConvexHullComputer& hull)
{
    std::vector<HullPolygon> faces;
    for (int f = 0; f < hull.faces.size(); ++f) {
        HullPolygon polygon;
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const btConvexHullComputer::Edge* edge = first;
        // A face has at most as many edges as the hull; the bound guards a broken ring.
        for (int guard = 0; guard < hull.edges.size(); ++guard) {
            polygon.corners.push_back(hull.vertices[edge->getSourceVertex()]);
            edge = edge->getNextEdgeOfFace();
            if (edge == first)
                break;
        }
        faces.push_back(std::move(polygon));
    }
    return faces;
}

// Splits each face into a fan of triangles and adds the signed volume of the tetrahedron each
// forms with the origin. Parts outside the hull cancel, so the origin need not lie inside it. For
// the corners (0,0,0), (1,0,0), (0,1,0), (0,0,1) only the slanted face counts, giving 1/6. The
// absolute value makes the winding direction irrelevant.
double hullVolume(const std::vector<HullPolygon>& faces)
{
    double volume = 0.0;
    for (const HullPolygon& face : faces)
        for (size_t i = 1; i + 1 < face.corners.size(); ++i)
            volume += face.corners[0].dot(face.corners[i].cross(face.corners[i + 1])) / 6.0;
    return std::abs(volume);
}

// Picks at most count points spread over the hull: each next one the farthest from all
// picked so far.
std::vector<btVector3> spreadPoints(const btAlignedObjectArray<btVector3>& points, int count)
{
    // Needs at least one point, since the first is taken as the seed.
    std::vector<btVector3> picked{points[0]};
    // Squared distance from each point to its closest pick. Only the latest pick can lower it, so
    // one comparison per point and round is enough. With points at 0, 1, 5 and 10 on a line and a
    // count of 3, the picks are 0, then 10, then 5, whose nearest pick is 25 away in squared
    // terms.
    std::vector<double> nearest(points.size(), SIMD_INFINITY);
    while (int(picked.size()) < count) {
        int farthest = 0;
        for (int i = 0; i < points.size(); ++i) {
            nearest[i] = std::min(nearest[i], double(points[i].distance2(picked.back())));
            if (nearest[i] > nearest[farthest])
                farthest = i;
        }
        picked.push_back(points[farthest]);
    }
    return picked;
}

} // namespace

bool passesQueryFilter(const FilterData& shapeData, const FilterData& queryData)
{
    if (queryData.isZero())
        return true;
    // Bits match only within the same word: shape words {1, 2, 0, 0} pass a query of {0, 2, 0, 0},
    // but {2, 0, 0, 0} do not.
    return ((shapeData.word0 & queryData.word0) | (shapeData.word1 & queryData.word1) |
            (shapeData.word2 & queryData.word2) | (shapeData.word3 & queryData.word3)) != 0;
}

bool isValidPose(const Pose& pose)
{
    const Quat& q = pose.q;
    if (!isFinite(pose.p) || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) ||
        !std::isfinite(q.w))
        return false;
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Compares the squared length, which avoids a square root. Near 1 the square drifts twice as
    // fast as the length, so 2e-3 here means about 1e-3 in length: 1.0009 squares to about 1.0018
    // and passes, 1.002 squares to about 1.004 and fails.
    return std::abs(lengthSquared - 1.0f) < 2e-3f;
}

std::unique_ptr<Scene> Scene::create()
{
    // The constructor is private, so std::make_unique cannot call it.
    std::unique_ptr<Scene> scene(new Scene());
    // The dispatcher keeps a pointer to the configuration, and the world keeps pointers to all
    // four helpers, so they must exist first and outlive it. The members are declared in this same
    // order, which makes the world go before its helpers on destruction.
    scene->configuration = std::make_unique<btDefaultCollisionConfiguration>();
    scene->dispatcher = std::make_unique<btCollisionDispatcher>(scene->configuration.get());
    scene->broadphase = std::make_unique<btDbvtBroadphase>();
    scene->solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    scene->world = std::make_unique<btDiscreteDynamicsWorld>(scene->dispatcher.get(), scene->broadphase.get(),
                                                             scene->solver.get(), scene->configuration.get());
    scene->world->setGravity(toBt(scene->gravity));
    scene->world->getSolverInfo().m_restitutionVelocityThreshold = bounceThresholdVelocity;
    // These two hooks are Bullet globals, so the averaging rule applies to every Bullet world in
    // the process, not just this one.
    gCalculateCombinedFrictionCallback = averageFriction;
    gCalculateCombinedRestitutionCallback = averageRestitution;
    return scene;
}

Scene::~Scene()
{
    // Controllers and actors take their objects out of the world and off their shapes,
    // so they go first; the world goes after everything in it.
    controllers.clear();
    actors.clear();
    shapes.clear();
}

Actor* Scene::createStaticActor(const Pose& pose)
{
    if (!isValidPose(pose))
        return nullptr;
    actors.push_back(std::unique_ptr<Actor>(new Actor(*this, pose, false)));
    return actors.back().get();
}

Actor* Scene::createDynamicActor(const Pose& pose)
{
    if (!isValidPose(pose))
        return nullptr;
    actors.push_back(std::unique_ptr<Actor>(new Actor(*this, pose, true)));
    // Linear motion is not damped, so falling bodies keep their speed; spin loses about 5% per
    // second.
    actors.back()->body->setDamping(0.0, 0.05);
    return actors.back().get();
}

void Scene::addActor(Actor& actor)
{
    // Adding twice has no effect, so the actor cannot enter the world a second time.
    if (actor.inScene)
        return;
    actor.inScene = true;
    actor.addToWorld();
    queryShapesChanged();
}

void Scene::removeActor(Actor& actor)
{
    if (!actor.inScene)
        return;
    // Waking comes before removal, while the actor still has its place in the world. A sleeping
    // body that rested on it would otherwise stay asleep and hang in the air.
    actor.wakeTouchingBodies();
    actor.removeFromWorld();
    actor.inScene = false;
    queryShapesChanged();
}

// Accepts null, and an actor that was never added. The pointer dangles afterwards, so callers must
// drop their copies.
void Scene::releaseActor(Actor* actor)
{
    if (!actor)
        return;
    removeActor(*actor);
    // Controllers are told before the actor is destroyed, so that none goes on holding a pointer
    // to it.
    for (const std::unique_ptr<CharacterController>& controller : controllers)
        controller->forgetActor(actor);
    std::erase_if(actors, [actor](const std::unique_ptr<Actor>& a) { return a.get() == actor; });
}

Shape* Scene::keep(std::unique_ptr<Shape> shape)
{
    // shapeOfHit reads this pointer to get from a Bullet shape back to its Shape. It stays valid
    // when the vector grows, because only the unique_ptr moves, not the Shape it owns.
    shape->collisionShape->setUserPointer(shape.get());
    shapes.push_back(std::move(shape));
    return shapes.back().get();
}

Shape* Scene::createTriangleMeshShape(const std::vector<glm::vec3>& positions, const std::vector<uint32_t>& indices,
                                      const PhysicsMaterial& material, ShapeFlags flags)
{
    // Bullet takes the counts as int, hence the upper limits.
    if (indices.size() < 3 || positions.empty() || positions.size() > size_t(INT32_MAX) ||
        indices.size() / 3 > size_t(INT32_MAX))
        return nullptr;
    if (!std::all_of(positions.begin(), positions.end(), finitePoint))
        return nullptr;
    // Bullet reads vertices through these indices without a range check of ours later on. The test
    // also makes the conversion to int lossless, as the vertex count already fits.
    if (std::any_of(indices.begin(), indices.end(), [&](uint32_t i) { return i >= positions.size(); }))
        return nullptr;

    std::unique_ptr<Shape> shape(new Shape(ShapeKind::TriangleMesh, flags, material));
    // Both vectors must be complete before meshArrays is built, because it stores pointers into
    // them; any later growth would leave Bullet reading freed memory.
    shape->meshVertices.reserve(positions.size() * 3);
    for (const glm::vec3& p : positions)
        shape->meshVertices.insert(shape->meshVertices.end(), {double(p.x), double(p.y), double(p.z)});
    const size_t triangleCount = indices.size() / 3; // a trailing partial triangle is ignored
    // With 8 indices, for example, two triangles are formed and the first 6 indices are kept.
    shape->triangleIndices.assign(indices.begin(), indices.begin() + ptrdiff_t(triangleCount * 3));
    shape->meshArrays = std::make_unique<btTriangleIndexVertexArray>(
        int(triangleCount), shape->triangleIndices.data(), int(3 * sizeof(int)), int(positions.size()),
        shape->meshVertices.data(), int(3 * sizeof(double)));
    // The flags ask for compressed bounding boxes and for the search tree to be built right away,
    // so that cost falls here and not in the first query.
    auto mesh = std::make_unique<btBvhTriangleMeshShape>(shape->meshArrays.get(), true, true);
    mesh->setMargin(0.0); // sweeps and contacts meet the surface itself
    shape->collisionShape = std::move(mesh);
    return keep(std::move(shape));
}

Shape* Scene::createConvexShape(const std::vector<glm::vec3>& points, const PhysicsMaterial& material,
                                ShapeFlags flags)
{
    // Fewer than four points cannot enclose a volume.
    if (points.size() < 4 || !std::all_of(points.begin(), points.end(), finitePoint))
        return nullptr;
    std::vector<double> coordinates;
    coordinates.reserve(points.size() * 3);
    for (const glm::vec3& p : points)
        coordinates.insert(coordinates.end(), {double(p.x), double(p.y), double(p.z)});

    btConvexHullComputer hull;
    if (hull.compute(coordinates.data(), int(3 * sizeof(double)), int(points.size()), 0.0, 0.0) < 0.0 ||
        hull.vertices.size() < 4)
        return nullptr;
    // The picks are copies, which matters because compute overwrites hull.vertices. The second
    // hull uses only original corners, so it lies within the first one and may cut off some of its
    // detail.
    if (hull.vertices.size() > maxHullVertices) {
        const std::vector<btVector3> kept = spreadPoints(hull.vertices, maxHullVertices);
        if (hull.compute(kept.front().m_floats, int(sizeof(btVector3)), int(kept.size()), 0.0, 0.0) < 0.0)
            return nullptr;
    }
    const std::vector<HullPolygon> faces = hullFaces(hull);
    // Flat clouds can still have four or more corners, so the vertex count does not catch them.
    // The limit is about the volume of a cube with sides of 0.001.
    if (hullVolume(faces) < 1e-9)
        return nullptr;

    std::unique_ptr<Shape> shape(new Shape(ShapeKind::ConvexMesh, flags, material));
    std::vector<double> hullCoordinates;
    for (int i = 0; i < hull.vertices.size(); ++i) {
        const btVector3& v = hull.vertices[i];
        // The stored vertices and planes describe the full-size hull; only the Bullet shape gets
        // the shrunken points.
        shape->hullVertices.push_back(toVec3(v));
        hullCoordinates.insert(hullCoordinates.end(), {v.x(), v.y(), v.z()});
    }
    for (const HullPolygon& face : faces) {
        // Newell's normal copes with faces of any corner count.
        btVector3 normal(0, 0, 0);
        for (size_t i = 0; i < face.corners.size(); ++i)
            normal += face.corners[i].cross(face.corners[(i + 1) % face.corners.size()]);
        // A face without area has no direction to normalize and would put NaN into the planes.
        if (normal.length2() <= 0.0)
            continue;
        normal.normalize();
        // The offset makes the plane equation zero on the face. A face at x = 2 with normal (1, 0,
        // 0) is stored as (1, 0, 0, -2); a point at x = 1 then gives -1, which counts as inside.
        shape->hullPlanes.push_back({normal.x(), normal.y(), normal.z(), -normal.dot(face.corners[0])});
    }

    // Bullet rounds a hull by its margin on the outside; shrinking the points by the
    // same amount keeps the faces in place.
    btConvexHullComputer shrunk;
    // The shrink is capped at a quarter of the hull's inner radius so that small hulls do not
    // collapse. A cube with half-width 0.04 shrinks by 0.01 instead of 0.02. The return value is
    // the amount really used, and the margin must equal it for the surface to stay put.
    const double shrink = shrunk.compute(hullCoordinates.data(), int(3 * sizeof(double)),
                                         int(shape->hullVertices.size()), hullMargin, 0.25);
    auto convex = std::make_unique<btConvexHullShape>();
    if (shrink > 0.0 && shrunk.vertices.size() >= 4) {
        for (int i = 0; i < shrunk.vertices.size(); ++i)
            convex->addPoint(shrunk.vertices[i], false);
        convex->setMargin(shrink);
    } else {
        // Without a usable shrunken hull, the full-size points go in with no margin, which also
        // leaves the faces in place.
        for (int i = 0; i < hull.vertices.size(); ++i)
            convex->addPoint(hull.vertices[i], false);
        convex->setMargin(0.0);
    }
    // The points were added without updating the bounds, so one recalculation here covers them
    // all.
    convex->recalcLocalAabb();
    shape->collisionShape = std::move(convex);
    return keep(std::move(shape));
}

Shape* Scene::createSphereShape(float radius, const PhysicsMaterial& material, ShapeFlags flags)
{
    // Written as a negated comparison so that NaN, which fails every comparison, is rejected too.
    if (!(radius > 0.0f) || !std::isfinite(radius))
        return nullptr;
    std::unique_ptr<Shape> shape(new Shape(ShapeKind::Sphere, flags, material));
    shape->sphereRadius = radius;
    shape->collisionShape = std::make_unique<btSphereShape>(radius);
    return keep(std::move(shape));
}

CharacterController* Scene::createController(const CharacterControllerDesc& desc)
{
    // Only the direction matters, not its length: (0, 2, 0) is accepted, while any sideways part
    // is refused.
    const bool upright = desc.upDirection.x == 0.0f && desc.upDirection.z == 0.0f && desc.upDirection.y > 0.0f &&
                         std::isfinite(desc.upDirection.y);
    if (!(desc.radius > 0.0f) || !(desc.height >= 0.0f) || !(desc.stepOffset >= 0.0f) || !isFinite(desc.position) ||
        !upright)
        return nullptr;
    controllers.push_back(std::unique_ptr<CharacterController>(new CharacterController(*this, desc)));
    return controllers.back().get();
}

void Scene::step(float dt)
{
    // A zero, negative or non-finite step leaves the world untouched.
    if (!(dt > 0.0f) || !std::isfinite(dt))
        return;
    // maxSubSteps 0: Bullet takes the whole dt as one step and interpolates nothing.
    world->stepSimulation(dt, 0, dt);
    for (const std::unique_ptr<Actor>& actor : actors) {
        if (!actor->dynamic || !actor->inScene)
            continue;
        actor->readBackFromBody();
        // Any dynamic actor in the world with a query shape raises the generation, even if it did
        // not move during this step. The counter therefore means that something may have changed,
        // not that it did.
        if (std::any_of(actor->shapes.begin(), actor->shapes.end(),
                        [](const Shape* s) { return s->hasFlag(SceneQueryShape); }))
            queryShapesChanged();
    }
}

btDiscreteDynamicsWorld& BulletAccess::world(const Scene& scene)
{
    return *scene.world;
}

btCollisionShape& BulletAccess::collisionShape(const Shape& shape)
{
    return *shape.collisionShape;
}

Actor* BulletAccess::actorOf(const btCollisionObject* object)
{
    return object ? static_cast<Actor*>(object->getUserPointer()) : nullptr;
}

// Finds the Shape behind a hit. The child index matters only for compound objects, where an index
// outside the children gives null; for a single shape it is ignored, so -1 will do.
const Shape* BulletAccess::shapeOfHit(const btCollisionObject* object, int childIndex)
{
    const btCollisionShape* shape = object->getCollisionShape();
    if (shape->isCompound()) {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        if (childIndex < 0 || childIndex >= compound->getNumChildShapes())
            return nullptr;
        shape = compound->getChildShape(childIndex);
    }
    return static_cast<const Shape*>(shape->getUserPointer());
}

bool BulletAccess::shapePassesFilter(const Shape& shape, const Actor& actor, const QueryFilter& filter)
{
    // The actor's kind selects which of the two include switches applies.
    if (actor.isDynamic() ? !filter.includeDynamic : !filter.includeStatic)
        return false;
    return shape.hasFlag(SceneQueryShape) && passesQueryFilter(shape.getQueryFilterData(), filter.data);
}

// A coarse test for the whole object: a compound passes as soon as one of its shapes does. Callers
// must therefore still check the individual shape they hit.
bool BulletAccess::objectPassesFilter(const btCollisionObject* object, const QueryFilter& filter)
{
    const Actor* actor = actorOf(object);
    if (!actor)
        return false;
    if (!object->getCollisionShape()->isCompound()) {
        const Shape* shape = shapeOfHit(object, -1);
        return shape && shapePassesFilter(*shape, *actor, filter);
    }
    return std::any_of(actor->getShapes().begin(), actor->getShapes().end(),
                       [&](const Shape* s) { return shapePassesFilter(*s, *actor, filter); });
}

// Compares bounding boxes, not exact contacts, so a body that is merely close may be woken as
// well.
void BulletAccess::wakeBodiesNear(const Scene& scene, const btCollisionObject& object)
{
    btVector3 low, high;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), low, high);
    // Resting bodies can sit slightly apart. With a top at 1.0, the slack reaches a body whose box
    // starts at 1.04.
    const btVector3 slack(0.05, 0.05, 0.05);
    low -= slack;
    high += slack;
    const btCollisionObjectArray& objects = scene.world->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        btRigidBody* body = btRigidBody::upcast(objects[i]);
        // Static and kinematic bodies do not fall asleep on a support, so there is nothing to
        // wake.
        if (!body || body->isStaticOrKinematicObject())
            continue;
        btVector3 bodyLow, bodyHigh;
        body->getAabb(bodyLow, bodyHigh);
        if (TestAabbAgainstAabb2(low, high, bodyLow, bodyHigh))
            body->activate(true);
    }
}

namespace {

struct FilteredRayCallback : btCollisionWorld::ClosestRayResultCallback {
    FilteredRayCallback(const btVector3& from, const btVector3& to, const QueryFilter& filter)
        : ClosestRayResultCallback(from, to), filter(filter)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        // Skips whole objects before their geometry is tested. This replaces Bullet's own group
        // and mask check, so only the query filter decides.
        return BulletAccess::objectPassesFilter(static_cast<const btCollisionObject*>(proxy->m_clientObject), filter);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        const int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        const Shape* shape = BulletAccess::shapeOfHit(result.m_collisionObject, child);
        const Actor* actor = BulletAccess::actorOf(result.m_collisionObject);
        // Returning the current closest fraction ignores the hit without shortening the ray, so
        // shapes behind a rejected one can still be found.
        if (!shape || !actor || !BulletAccess::shapePassesFilter(*shape, *actor, filter))
            return m_closestHitFraction;
        // Later hits are reported only if they are no farther than the closest so far, so the last
        // shape stored belongs to the final result.
        hitShape = shape;
        return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
    }

    // Held by reference, so the filter must outlive the callback.
    const QueryFilter& filter;
    const Shape* hitShape = nullptr;
};

// Finds a solid shape (sphere or hull) that contains a point.
struct ContainingShapeFinder : btBroadphaseAabbCallback {
    ContainingShapeFinder(const btVector3& point, const QueryFilter& filter) : point(point), filter(filter) {}

    // The broadphase offers objects whose boxes contain the point, and the exact test follows
    // here. If several solids overlap at the point, the one reported depends on the broadphase's
    // order.
    bool process(const btBroadphaseProxy* proxy) override
    {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        Actor* actor = BulletAccess::actorOf(object);
        if (!actor || !BulletAccess::objectPassesFilter(object, filter))
            return true;
        // One conversion serves all shapes of the actor, as their geometry is given in the actor's
        // own frame.
        const glm::dvec3 local = toDvec3(object->getWorldTransform().invXform(point));
        for (Shape* shape : actor->getShapes()) {
            if (BulletAccess::shapePassesFilter(*shape, *actor, filter) && shape->containsLocalPoint(local)) {
                found = shape;
                foundActor = actor;
                return false;
            }
        }
        return true;
    }

    btVector3 point;
    const QueryFilter& filter;
    Shape* found = nullptr;
    Actor* foundActor = nullptr;
};

} // namespace

bool Scene::raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit,
                    const QueryFilter& filter) const
{
    const float length = glm::length(direction);
    // Every failing path returns false without writing to hit.
    if (!(length > 0.0f) || !std::isfinite(length) || !isFinite(origin) || !(maxDistance > 0.0f) ||
        !std::isfinite(maxDistance))
        return false;
    // With unit length, maxDistance and the reported distance are in world units whatever the
    // length of the direction.
    const glm::vec3 unit = direction / length;

    ContainingShapeFinder inside(toBt(origin), filter);
    // The point serves as both corners of an empty box. The separate test is needed because the
    // trace below looks for surfaces being crossed, not for solids already around the origin.
    broadphase->aabbTest(inside.point, inside.point, inside);
    if (inside.found) {
        // No surface was crossed, so the normal simply points back along the ray.
        hit = {inside.foundActor, inside.found, origin, -unit, 0.0f};
        return true;
    }

    const btVector3 from = toBt(origin);
    const btVector3 to = toBt(origin + unit * maxDistance);
    FilteredRayCallback callback(from, to, filter);
    world->rayTest(from, to, callback);
    if (!callback.hasHit())
        return false;
    hit.actor = BulletAccess::actorOf(callback.m_collisionObject);
    // The scene owns its shapes as non-const objects; the const was only added on the way through
    // the callback.
    hit.shape = const_cast<Shape*>(callback.hitShape);
    hit.position = toVec3(callback.m_hitPointWorld);
    hit.normal = toVec3(callback.m_hitNormalWorld.normalized());
    // The fraction runs from 0 at the origin to 1 at maxDistance: 0.25 of a 40 unit ray is 10.
    hit.distance = float(callback.m_closestHitFraction) * maxDistance;
    return true;
}
