/*
 * Checks the physics layer from the outside: stepping, resting and waking of bodies, ray casts
 * through filters, shapes shared by several actors, refusal of bad geometry, and pose arithmetic.
 * The tests that need a scene build their own world on the stack, place static geometry or loose
 * bodies in it, then either step it and read poses and velocities, or cast rays and read the hit.
 * No state passes from one such world to the next. Only the start-up test touches the global
 * scene, and it does so in a child process. The ray tests largely share one layout, a solid wall
 * with a usable sphere behind it.
 */
#include "app/Physics.h"
#include "support/ChildProcess.h"
#include "test_physics_fixtures.h"

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include <cmath>
#include <random>

using namespace physics_test;

TEST(PhysicsWorld, InitPhysicsMakesTheOneSceneAndReleaseFreesIt)
{
    // The global scene is made and freed in a child process, so this process keeps its own globals
    // and a crash in the release shows up as a wrong exit code. Code 2 means no scene or the wrong
    // gravity, 3 means the scene pointer was still set after the release.
    const ChildResult child = runInChild([] {
        initPhysics();
        if (!scene || scene->getGravity() != glm::vec3(0.0f, -9.81f, 0.0f))
            std::_Exit(2);
        releasePhysics();
        // _Exit skips static destructors and exit handlers, so the result speaks for
        // releasePhysics alone and not for later clean-up.
        std::_Exit(scene ? 3 : 0);
    });
    EXPECT_EQ(child.exitCode, 0);
    // A release that succeeds but prints a complaint fails here.
    EXPECT_EQ(child.output, "");
}

TEST(PhysicsWorld, OneStepAdvancesExactlyItsLength)
{
    PhysicsWorld world;
    // There is no floor, so gravity is the only thing that changes the velocity.
    Actor* body = world.addLooseBox({0.0f, 10.0f, 0.0f}, glm::vec3(0.25f));
    world.scene->step(1.0f / 60.0f);
    EXPECT_NEAR(body->getLinearVelocity().y, -9.81f / 60.0f, 1e-5f);
    // A long step must count in full, neither capped nor shortened: the total is 1/60 + 0.5 =
    // 0.5167 s, which gives about -5.07 m/s.
    world.scene->step(0.5f);
    EXPECT_NEAR(body->getLinearVelocity().y, -9.81f * (1.0f / 60.0f + 0.5f), 1e-4f);
    // Nothing happens for a step that is not a positive time.
    for (const float dt : {0.0f, -1.0f, NAN}) {
        // NAN is the case a plain dt <= 0 test would let through, as it compares false with
        // everything. One such step would turn the velocity into NAN for good.
        world.scene->step(dt);
        EXPECT_NEAR(body->getLinearVelocity().y, -9.81f * (1.0f / 60.0f + 0.5f), 1e-4f);
    }
}

TEST(PhysicsWorld, UnsupportedBodiesFallWithGravity)
{
    PhysicsWorld world;
    Actor* body = world.addLooseBox({0.0f, 0.0f, 0.0f}, glm::vec3(0.25f));
    // Sixty frames make one second. The velocity is updated before the position, so the body falls
    // 9.81 * 1830 / 3600 = 4.987 m rather than the exact 4.905 m. The gap is far wider than the
    // tolerance, so swapping the two updates fails the test.
    for (int i = 0; i < 60; ++i)
        world.scene->step(frame);
    EXPECT_NEAR(body->getLinearVelocity().y, -9.81f, 1e-3f);
    // Semi-implicit Euler: y = -g dt² n(n+1)/2.
    EXPECT_NEAR(body->getGlobalPose().p.y, -9.81f * frame * frame * 60 * 61 / 2, 1e-3f);
    EXPECT_NEAR(body->getGlobalPose().p.x, 0.0f, 1e-6f);
}

TEST(PhysicsWorld, ConvexBoxDroppedOnTheFloorComesToRest)
{
    PhysicsWorld world;
    world.addFloor();
    // A quaternion holds half the angle, so this is a turn of 0.4 rad about z. The box lands on an
    // edge and has to rock down onto a face, which a level drop would not test.
    const Quat tilted = Quat{0.0f, 0.0f, std::sin(0.2f), std::cos(0.2f)};
    Actor* box = world.scene->createDynamicActor(Pose(tilted, {0.0f, 2.0f, 0.0f}));
    Shape* hull = world.scene->createConvexShape(boxCorners(glm::vec3(0.3f)), looseMaterial, SimulationShape);
    box->setMass(10.0f);
    box->attachShape(*hull);
    world.scene->addActor(*box);

    // Eight seconds leave time for the bounces of the loose material to die out.
    for (int i = 0; i < 8 * 60; ++i)
        world.scene->step(frame);
    // At rest the centre lies one half extent, 0.3, above the floor.
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.3f, 0.01f);
    EXPECT_LT(glm::length(box->getLinearVelocity()), 0.05f);
    // Flat on a face: the up axis of the box is one of its own axes.
    const glm::vec3 up = box->getGlobalPose().q.rotate({0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(std::max({std::abs(up.x), std::abs(up.y), std::abs(up.z)}), 1.0f, 0.01f);
}

TEST(PhysicsWorld, ActorsRefuseBrokenPoses)
{
    PhysicsWorld world;
    const Pose broken[] = {
        Pose(Quat{0, 0, 0, 0}, glm::vec3(0.0f)),          // fewer than seven numbers read
        Pose(Quat{0, 0, 0, 2}, glm::vec3(0.0f)),          // far from unit length
        Pose(Quat{0, 0, 0, 1}, glm::vec3(NAN, 0.0f, 0.0f)),
        Pose(Quat{INFINITY, 0, 0, 1}, glm::vec3(0.0f)),
    };
    for (const Pose& pose : broken) {
        // A broken pose is refused with a null actor, for static and dynamic actors alike, so
        // callers have to check the result.
        EXPECT_EQ(world.scene->createStaticActor(pose), nullptr);
        EXPECT_EQ(world.scene->createDynamicActor(pose), nullptr);
    }
    // Components rounded to seven decimals must still count as unit length; the check needs some
    // tolerance.
    Actor* actor = world.scene->createStaticActor(Pose(Quat{0.0f, 0.7071068f, 0.0f, 0.7071068f}, {1, 2, 3}));
    ASSERT_NE(actor, nullptr);
    // On a living actor the broken pose is ignored as a whole. Its position is the origin, so
    // finding (1, 2, 3) afterwards shows that nothing of it was taken over.
    actor->setGlobalPose(broken[1]);
    EXPECT_EQ(actor->getGlobalPose().p, glm::vec3(1, 2, 3));
}

TEST(QueryFilter, DefaultRule)
{
    struct Case {
        FilterData shape, query;
        bool passes;
    };
    // A query of all zeros passes every shape. Otherwise one shared bit in the same word is
    // enough: 12 and 4 share bit 4 in the last word and pass, while a 2 in word0 and a 2 in word1
    // do not meet.
    const Case cases[] = {
        {{1, 0, 0, 0}, {1, 0, 0, 0}, true},  {{1, 2, 0, 0}, {0, 2, 0, 0}, true},
        {{1, 0, 0, 0}, {0, 2, 0, 0}, false}, {{0, 2, 0, 0}, {1, 0, 0, 0}, false},
        {{0, 0, 0, 0}, {1, 0, 0, 0}, false}, {{0, 0, 0, 0}, {0, 0, 0, 0}, true},
        {{7, 0, 0, 0}, {0, 0, 0, 0}, true},  {{2, 0, 0, 0}, {0, 2, 0, 0}, false}, // word by word
        {{0, 0, 0, 12}, {0, 0, 0, 4}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passesQueryFilter(c.shape, c.query), c.passes)
            << c.shape.word0 << c.shape.word1 << c.shape.word3 << " vs " << c.query.word0 << c.query.word1;
}

namespace {

// The flags after the filter data choose the kinds of actor a ray may hit; with the first one off,
// the static sphere below is missed.
const QueryFilter aimFilter{usable, true, true};

// A solid wall at x = 1 and a usable sphere behind it at x = 2, on the ray from the
// origin along +x.
struct AimingRange : PhysicsWorld {
    Actor* wall = nullptr;
    Actor* item = nullptr;
    // Only the address is used, as the item's userData, so a test can see that a hit leads back to
    // its owner.
    int itemObject = 0;
    AimingRange()
    {
        Mesh mesh;
        mesh.box({1.0f, -1.0f, -1.0f}, {1.1f, 1.0f, 1.0f});
        wall = addStatic(mesh, solid);
        // The near side of the sphere is at x = 2 - 0.3 = 1.7, the distance the ray tests expect
        // from the origin.
        item = addSphere({2.0f, 0.0f, 0.0f}, 0.3f);
        item->userData = &itemObject;
    }
};

} // namespace

TEST(Raycast, AimingRayPassesSolidWallsAndHitsUsableShapes)
{
    AimingRange range;
    RaycastHit hit;
    // The wall is solid but not usable, so its filter data shares no bit with the query and the
    // ray goes on to the sphere.
    ASSERT_TRUE(range.scene->raycast({0, 0, 0}, {1, 0, 0}, 5.0f, hit, aimFilter));
    EXPECT_EQ(hit.actor, range.item);
    EXPECT_EQ(hit.actor->userData, &range.itemObject);
    EXPECT_EQ(hit.shape, range.item->getShapes().front());
    EXPECT_NEAR(hit.position.x, 1.7f, 1e-4f);
    EXPECT_NEAR(hit.distance, 1.7f, 1e-4f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);

    // The movement filter sees the wall instead; an all-zero filter sees everything.
    ASSERT_TRUE(range.scene->raycast({0, 0, 0}, {2, 0, 0}, 5.0f, hit, movementFilters()));
    EXPECT_EQ(hit.actor, range.wall);
    EXPECT_NEAR(hit.distance, 1.0f, 1e-4f);
    ASSERT_TRUE(range.scene->raycast({0, 0, 0}, {1, 0, 0}, 5.0f, hit));
    EXPECT_EQ(hit.actor, range.wall);
}

TEST(Raycast, RespectsDistanceFlagsAndActorKinds)
{
    AimingRange range;
    RaycastHit hit;
    // The sphere begins at 1.7, out of reach for 1.5. Half a unit nearer it is 1.2 away and is
    // hit.
    EXPECT_FALSE(range.scene->raycast({0, 0, 0}, {1, 0, 0}, 1.5f, hit, aimFilter)); // the game's reach
    EXPECT_TRUE(range.scene->raycast({0.5f, 0, 0}, {1, 0, 0}, 1.5f, hit, aimFilter));
    EXPECT_FALSE(range.scene->raycast({0, 0, 0}, {-1, 0, 0}, 5.0f, hit, aimFilter));
    // A direction without length and a reach of zero both count as a miss.
    EXPECT_FALSE(range.scene->raycast({0, 0, 0}, {0, 0, 0}, 5.0f, hit, aimFilter));
    EXPECT_FALSE(range.scene->raycast({0, 0, 0}, {1, 0, 0}, 0.0f, hit, aimFilter));
    EXPECT_FALSE(range.scene->raycast({0, 0, 0}, {1, 0, 0}, 5.0f, hit, QueryFilter{usable, false, true}));

    // Without the scene-query flag a shape is never hit, whatever the filter.
    range.item->getShapes().front()->setFlags(SimulationShape);
    EXPECT_FALSE(range.scene->raycast({0, 0, 0}, {1, 0, 0}, 5.0f, hit, aimFilter));
    // Starting at x = 1.5, past the wall, leaves the sphere as the only thing in the way, so the
    // miss must come from its flags.
    EXPECT_FALSE(range.scene->raycast({1.5f, 0, 0}, {1, 0, 0}, 5.0f, hit, QueryFilter{}));
    range.item->getShapes().front()->setFlags(SceneQueryShape);
    EXPECT_TRUE(range.scene->raycast({0, 0, 0}, {1, 0, 0}, 5.0f, hit, aimFilter));

    // Loose bodies are simulation-only and never stop a ray.
    range.addLooseBox({0.5f, 0.0f, 0.0f}, glm::vec3(0.2f));
    // The box spans x from 0.3 to 0.7, in front of the wall, and even the filter that passes
    // everything ignores it.
    ASSERT_TRUE(range.scene->raycast({0, 0, 0}, {1, 0, 0}, 5.0f, hit));
    EXPECT_EQ(hit.actor, range.wall);
}

TEST(Raycast, StartingInsideASolidShapeHitsAtOnce)
{
    PhysicsWorld world;
    Actor* key = world.addSphere({0.0f, 0.0f, 0.0f}, 0.7f);
    RaycastHit hit;
    // The start is about 0.36 from the centre, well inside the radius of 0.7. The hit is then the
    // start point itself at distance 0.
    ASSERT_TRUE(world.scene->raycast({0.3f, 0.2f, 0.0f}, {0, 0, -1}, 1.5f, hit, aimFilter));
    EXPECT_EQ(hit.actor, key);
    EXPECT_EQ(hit.distance, 0.0f);
    EXPECT_EQ(hit.position, glm::vec3(0.3f, 0.2f, 0.0f));

    // Inside a hull too, but a mesh is only a surface.
    Actor* hullActor = world.scene->createStaticActor(Pose(glm::vec3(5.0f, 0.0f, 0.0f)));
    Shape* hull = world.scene->createConvexShape(boxCorners(glm::vec3(0.5f)), staticMaterial, SceneQueryShape);
    hullActor->attachShape(*hull);
    world.scene->addActor(*hullActor);
    ASSERT_TRUE(world.scene->raycast({5.2f, 0.1f, 0.0f}, {1, 0, 0}, 1.0f, hit));
    EXPECT_EQ(hit.actor, hullActor);
    EXPECT_EQ(hit.distance, 0.0f);

    Mesh box;
    box.box({9.0f, -1.0f, -1.0f}, {11.0f, 1.0f, 1.0f});
    Actor* meshActor = world.addStatic(box);
    // From the middle of the mesh box the ray meets the face at x = 11 from behind, so triangles
    // must be hit from both sides.
    ASSERT_TRUE(world.scene->raycast({10.0f, 0.0f, 0.0f}, {1, 0, 0}, 5.0f, hit));
    EXPECT_EQ(hit.actor, meshActor);
    EXPECT_NEAR(hit.distance, 1.0f, 1e-4f);
}

TEST(Raycast, FollowsAStaticActorMovedOrTurned)
{
    AimingRange range;
    RaycastHit hit;
    // No step runs between the move and the rays, so queries have to see the new pose at once.
    range.item->setGlobalPose(Pose(glm::vec3(0.0f, 0.0f, 1.0f)));
    EXPECT_FALSE(range.scene->raycast({0, 0, 0}, {1, 0, 0}, 5.0f, hit, aimFilter));
    ASSERT_TRUE(range.scene->raycast({0, 0, 0}, {0, 0, 1}, 5.0f, hit, aimFilter));
    EXPECT_NEAR(hit.distance, 0.7f, 1e-4f);

    // A quarter turn about y swings a leaf lying along z (z from 2 to 4) onto the x axis.
    Mesh slab;
    slab.box({-0.05f, -1.0f, 2.0f}, {0.05f, 1.0f, 4.0f});
    Actor* door = range.addStatic(slab, solidUsable);
    EXPECT_TRUE(range.scene->raycast({0, 5, 3}, {0, -1, 0}, 10.0f, hit, movementFilters()));
    EXPECT_FALSE(range.scene->raycast({3, 5, 0}, {0, -1, 0}, 10.0f, hit, movementFilters()));
    // The sine and cosine of 45 degrees, half of the quarter turn.
    const float s = std::sqrt(0.5f);
    door->setGlobalPose(Pose(Quat{0.0f, s, 0.0f, s}, glm::vec3(0.0f)));
    EXPECT_FALSE(range.scene->raycast({0, 5, 3}, {0, -1, 0}, 10.0f, hit, movementFilters()));
    ASSERT_TRUE(range.scene->raycast({3, 5, 0}, {0, -1, 0}, 10.0f, hit, movementFilters()));
    EXPECT_EQ(hit.actor, door);
    EXPECT_NEAR(hit.position.y, 1.0f, 1e-4f);
}

TEST(SharedShape, DetachingFromOneActorLeavesTheOthers)
{
    PhysicsWorld world;
    Shape* sphere = world.scene->createSphereShape(0.3f, staticMaterial, SceneQueryShape);
    sphere->setQueryFilterData(usable);
    Actor* first = world.addActorWith(*sphere, Pose(glm::vec3(1.0f, 0.0f, 0.0f)));
    Actor* second = world.addActorWith(*sphere, Pose(glm::vec3(-1.0f, 0.0f, 0.0f)));
    // The shape lists its actors in the order they were attached.
    EXPECT_EQ(sphere->getActors(), (std::vector<Actor*>{first, second}));

    EXPECT_TRUE(first->detachShape(*sphere));
    // Detaching a shape that is no longer attached returns false and changes nothing.
    EXPECT_FALSE(first->detachShape(*sphere));
    RaycastHit hit;
    EXPECT_FALSE(world.scene->raycast({0, 0, 0}, {1, 0, 0}, 5.0f, hit, aimFilter));
    ASSERT_TRUE(world.scene->raycast({0, 0, 0}, {-1, 0, 0}, 5.0f, hit, aimFilter));
    EXPECT_EQ(hit.actor, second);
    EXPECT_EQ(sphere->getActors(), std::vector<Actor*>{second});
    EXPECT_TRUE(first->getShapes().empty());
    EXPECT_EQ(second->getShapes(), std::vector<Shape*>{sphere});

    // Released actors let go of the shape too.
    world.scene->releaseActor(second);
    // The shape outlives its actors: releasing the last one empties the list, but the shape can
    // still be read.
    EXPECT_TRUE(sphere->getActors().empty());
    EXPECT_FALSE(world.scene->raycast({0, 0, 0}, {-1, 0, 0}, 5.0f, hit, aimFilter));
}

TEST(SharedShape, OneMeshStandsAtEveryActorsPose)
{
    PhysicsWorld world;
    Mesh mesh;
    mesh.box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    // The mesh is built once around the origin; its place in the world comes only from each
    // actor's pose.
    Shape* shape = world.scene->createTriangleMeshShape(mesh.positions, mesh.indices, staticMaterial);
    shape->setQueryFilterData(solid);
    for (float x : {-4.0f, 0.0f, 4.0f})
        world.addActorWith(*shape, Pose(glm::vec3(x, 0.0f, 0.0f)));
    RaycastHit hit;
    for (float x : {-4.0f, 0.0f, 4.0f}) {
        ASSERT_TRUE(world.scene->raycast({x, 5.0f, 0.0f}, {0, -1, 0}, 10.0f, hit, movementFilters()));
        EXPECT_NEAR(hit.position.y, 0.5f, 1e-4f);
        // The shape is the same in all three hits, so only the actor tells which copy was struck.
        EXPECT_NEAR(hit.actor->getGlobalPose().p.x, x, 1e-6f);
    }
}

TEST(Cooking, ConvexHullKeepsOnlyTheCorners)
{
    PhysicsWorld world;
    std::vector<glm::vec3> points = boxCorners({0.5f, 0.25f, 1.0f});
    std::mt19937 random(7);
    // The limit stays below the smallest half extent, 0.25, so these fifty points lie strictly
    // inside the box and none may become a corner.
    std::uniform_real_distribution<float> inside(-0.24f, 0.24f);
    for (int i = 0; i < 50; ++i)
        points.push_back({inside(random), inside(random), inside(random)});
    points.push_back({0.5f, 0.0f, 0.0f}); // on a face
    points.push_back(points[3]);          // twice the same corner

    Shape* hull = world.scene->createConvexShape(points, looseMaterial);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->getKind(), ShapeKind::ConvexMesh);
    // Sixty points go in and eight come out.
    EXPECT_EQ(hull->getHullVertices().size(), 8u);
    // No flags were passed, so this is the default for convex shapes: simulated, but not seen by
    // rays.
    EXPECT_EQ(hull->getFlags(), SimulationShape);
    EXPECT_EQ(hull->getMaterial().restitution, 0.7f);
}

TEST(Cooking, LargeHullsAreReducedTo255Vertices)
{
    PhysicsWorld world;
    std::vector<glm::vec3> sphere;
    for (int i = 0; i < 2000; ++i) { // a Fibonacci sphere: every point is on the hull
        // The half keeps y short of the poles, from 0.9995 down to -0.9995, so the square root
        // below never gets a negative number.
        const float y = 1.0f - 2.0f * (float(i) + 0.5f) / 2000.0f;
        const float r = std::sqrt(1.0f - y * y);
        const float a = float(i) * 2.3999632f;
        sphere.push_back({r * std::cos(a), y, r * std::sin(a)});
    }
    Shape* hull = world.scene->createConvexShape(sphere, looseMaterial);
    ASSERT_NE(hull, nullptr);
    EXPECT_LE(hull->getHullVertices().size(), size_t(maxHullVertices));
    // The lower bound keeps the reduction from throwing away much more than the limit demands.
    EXPECT_GE(hull->getHullVertices().size(), 200u);
    for (const glm::vec3& v : hull->getHullVertices())
        EXPECT_NEAR(glm::length(v), 1.0f, 1e-3f); // reduced by choosing points, not by moving them
}

TEST(Cooking, RefusesGeometryWithoutVolumeOrArea)
{
    PhysicsWorld world;
    const std::vector<glm::vec3> flat{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0.5f, 0, 0.5f}};
    const std::vector<glm::vec3> line{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    const std::vector<glm::vec3> nan{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, NAN}};
    // In turn: no points, one point three times, a plane, a line, and a corner that is not a
    // number.
    for (const auto& points : {std::vector<glm::vec3>{}, std::vector<glm::vec3>(3, glm::vec3(1.0f)), flat, line, nan})
        EXPECT_EQ(world.scene->createConvexShape(points, looseMaterial), nullptr);

    const std::vector<glm::vec3> corners{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    // Refused in turn: no indices, too few for one triangle, and an index of 3 where only corners
    // 0 to 2 exist.
    EXPECT_EQ(world.scene->createTriangleMeshShape(corners, {}, staticMaterial), nullptr);
    EXPECT_EQ(world.scene->createTriangleMeshShape(corners, {0, 1}, staticMaterial), nullptr);
    EXPECT_EQ(world.scene->createTriangleMeshShape(corners, {0, 1, 3}, staticMaterial), nullptr);
    EXPECT_EQ(world.scene->createTriangleMeshShape({{0, 0, 0}, {1, 0, 0}, {0, 0, INFINITY}}, {0, 1, 2},
                                                   staticMaterial),
              nullptr);
    Shape* mesh = world.scene->createTriangleMeshShape(corners, {0, 1, 2, 2, 1}, staticMaterial);
    ASSERT_NE(mesh, nullptr); // the incomplete last triangle is left out
    EXPECT_EQ(mesh->getTriangleCount(), 1u);

    for (const float radius : {0.0f, -1.0f, NAN})
        EXPECT_EQ(world.scene->createSphereShape(radius, staticMaterial), nullptr);
}

TEST(PhysicsWorld, MovingStaticGeometryWakesBodiesOnIt)
{
    PhysicsWorld world;
    Mesh slab;
    slab.box({-2.0f, -0.2f, -2.0f}, {2.0f, 0.0f, 2.0f});
    Actor* platform = world.addStatic(slab);
    Actor* box = world.addLooseBox({0.0f, 0.25f, 0.0f}, glm::vec3(0.25f));
    // The box starts at its resting height, so it should fall asleep soon; five seconds is the
    // limit, and the assertion below catches a box that never does.
    for (int i = 0; i < 5 * 60 && !box->isSleeping(); ++i)
        world.scene->step(frame);
    ASSERT_TRUE(box->isSleeping());

    platform->setGlobalPose(Pose(glm::vec3(0.0f, -1.0f, 0.0f)));
    // The move itself wakes the box, before any step. A sleeping body left alone would hang in the
    // air where the platform used to be.
    EXPECT_FALSE(box->isSleeping());
    for (int i = 0; i < 4 * 60; ++i)
        world.scene->step(frame);
    // The top of the platform is now at -1, and the box rests its half extent of 0.25 above it.
    EXPECT_NEAR(box->getGlobalPose().p.y, -0.75f, 0.02f);

    world.scene->removeActor(*platform);
    // Half a second of free fall is about 1.27 m, from -0.75 to roughly -2.0, clearly past the
    // bound. A box that had gone back to sleep must be woken by the removal for this to hold.
    for (int i = 0; i < 30; ++i)
        world.scene->step(frame);
    EXPECT_LT(box->getGlobalPose().p.y, -1.5f);
}

TEST(Pose, CompositionTransformInverseAndMatrixAgree)
{
    const float s = std::sqrt(0.5f);
    const Pose poses[] = {
        Pose{},
        Pose(glm::vec3(1.0f, -2.0f, 3.5f)),
        Pose(Quat{0.0f, s, 0.0f, s}, {0.0f, 1.0f, 0.0f}),             // quarter turn about y
        Pose(Quat{0.5f, 0.5f, 0.5f, 0.5f}, {-4.0f, 0.25f, 2.0f}),      // axes cycled
        Pose(Quat{0.1f, -0.3f, 0.2f, 0.9f}.normalized(), {7.0f, 0.0f, -1.0f}),
    };
    const glm::vec3 points[] = {{0, 0, 0}, {1, 0, 0}, {0.3f, -2.0f, 5.0f}};
    for (const Pose& a : poses)
        for (const Pose& b : poses)
            for (const glm::vec3& p : points) {
                // The order matters: a * b applies b first and then a, as the nested calls do. The
                // pairs include turns about different axes, so a swapped product would show.
                const glm::vec3 composed = (a * b).transform(p);
                const glm::vec3 nested = a.transform(b.transform(p));
                EXPECT_NEAR(glm::length(composed - nested), 0.0f, 1e-5f);
                EXPECT_NEAR(glm::length(a.inverse().transform(a.transform(p)) - p), 0.0f, 1e-5f);
                // The fourth component is 1 so that the matrix applies its translation too.
                const glm::vec4 byMatrix = a.toMatrix() * glm::vec4(p, 1.0f);
                EXPECT_NEAR(glm::length(glm::vec3(byMatrix) - a.transform(p)), 0.0f, 1e-5f);
            }
    // The quarter turn about y takes +x to -z.
    const glm::vec3 turned = poses[2].q.rotate({1, 0, 0});
    // Only the rotation is applied here, so the pose's offset of 1 in y plays no part. This fixes
    // the sense of the turn, which the comparisons above would not notice if it were reversed
    // throughout.
    EXPECT_NEAR(turned.z, -1.0f, 1e-6f);
}
