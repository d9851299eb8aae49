#include "app/FixedStep.h"
#include "test_physics_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace physics_test;

namespace {

constexpr float walkSpeed = 3.0f;
constexpr float runSpeed = 6.0f;
// Sweeps stop within about a millimetre of a surface, on top of the contact offset.
constexpr double footTolerance = 0.003;

struct RideEverything : CharacterBehaviorCallback {
    CharacterBehaviorFlags getBehaviorFlags(const Shape&, const Actor&) override { return CanRideOnObject; }
};

struct HitRecorder : CharacterHitReport {
    std::vector<uint32_t> word3s;
    std::vector<const Shape*> shapes;
    void onShapeHit(const ControllerShapeHit& hit) override
    {
        word3s.push_back(hit.shape->getSimulationFilterData().word3);
        shapes.push_back(hit.shape);
    }
};

// The frame times the controller must cope with: a machine without a GPU, a slow one,
// the usual monitor and fast ones.
constexpr float frameTimes[] = {1.0f / 10.0f, 1.0f / 30.0f, 1.0f / 60.0f, 1.0f / 144.0f, 1.0f / 240.0f, 1.0f / 360.0f};

std::string frameName(float dt)
{
    return "frame 1/" + std::to_string(std::lround(1.0f / dt)) + " s";
}

// A floor with a long wall whose face stands at z = -2.
void addFloorAndWall(PhysicsWorld& world)
{
    world.addFloor();
    Mesh wall;
    wall.box({-10.0f, 0.0f, -2.2f}, {10.0f, 3.0f, -2.0f});
    world.addStatic(wall);
}

} // namespace

TEST(CharacterController, WalksThreeMetresInOneSecondWithFeetOnTheFloor)
{
    // Down to two thousand frames a second, where each frame's move is shorter than the
    // minimum distance and is made together with the next one.
    std::vector<float> dts(std::begin(frameTimes), std::end(frameTimes));
    dts.push_back(1.0f / 2000.0f);
    for (const float dt : dts)
        for (const float floorHeight : {0.0f, 2.5f, -1.25f}) {
            SCOPED_TRACE(testing::Message() << frameName(dt) << ", floor " << floorHeight);
            PhysicsWorld world;
            world.addFloor(floorHeight);
            CharacterController* player = standingPlayer(*world.scene, {0.0, floorHeight, 0.0});
            EXPECT_NEAR(player->getFootPosition().y, floorHeight, footTolerance);

            const glm::dvec3 start = player->getFootPosition();
            double lowest = start.y, highest = start.y;
            for (int i = 0; i < int(std::lround(1.0f / dt)); ++i) {
                moveFrame(*player, {0.0f, 0.0f, -walkSpeed}, dt);
                lowest = std::min(lowest, player->getFootPosition().y);
                highest = std::max(highest, player->getFootPosition().y);
            }
            const glm::dvec3 end = player->getFootPosition();
            // Within one held-back move of the minimum distance.
            EXPECT_NEAR(start.z - end.z, 3.0, 0.03);
            EXPECT_NEAR(end.x, start.x, 1e-6);
            EXPECT_NEAR(lowest, floorHeight, footTolerance);
            EXPECT_NEAR(highest, floorHeight, footTolerance);
        }
}

TEST(CharacterController, StopsAtWallAndSlidesAlongIt)
{
    for (const float dt : frameTimes) {
        SCOPED_TRACE(frameName(dt));
        PhysicsWorld world;
        addFloorAndWall(world);
        CharacterController* player = standingPlayer(*world.scene, {0.0, 0.0, 0.0});

        const float diagonal = walkSpeed / std::sqrt(2.0f);
        ControllerCollisionFlags flags = 0;
        for (int i = 0; i < int(std::lround(2.0f / dt)); ++i)
            flags = moveFrame(*player, {diagonal, 0.0f, -diagonal}, dt);
        const glm::dvec3 centre = player->getPosition();
        // Held off the wall by the radius and the contact offset.
        EXPECT_NEAR(centre.z, -2.0 + 0.205, 0.003);
        // Reaches the wall after about 0.85 s; afterwards slides on at the speed along it.
        EXPECT_GT(centre.x, 3.5);
        EXPECT_LT(centre.x, 2.0 * diagonal + 0.01);
        EXPECT_TRUE(flags & CollisionSides);
        EXPECT_TRUE(flags & CollisionDown);
    }
}

TEST(CharacterController, SlidesAlongAWallAtTheSameSpeedAtEveryFrameRate)
{
    // Walking into the wall at an angle to it, from a standing start right at it: the
    // speed along the wall is what the walk has along it (3 m/s times the cosine),
    // whatever the frame rate, down to a steep 75 degrees where a frame's slide is
    // only a few millimetres.
    for (const float degrees : {20.0f, 45.0f, 60.0f, 75.0f}) {
        const float radians = degrees * 0.01745329f;
        const glm::vec3 velocity = walkSpeed * glm::vec3(std::cos(radians), 0.0f, -std::sin(radians));
        auto alongWall = [&](float dt) {
            PhysicsWorld world;
            addFloorAndWall(world);
            CharacterController* player = standingPlayer(*world.scene, {0.0, 0.0, -2.0 + 0.21});
            const double startX = player->getPosition().x;
            moveFor(*player, velocity, 2.0f, dt);
            // Clear of the wall by about the contact offset, never in it.
            EXPECT_GT(player->getPosition().z, -2.0 + 0.2);
            EXPECT_LT(player->getPosition().z, -2.0 + 0.21);
            return (player->getPosition().x - startX) / 2.0;
        };
        const double reference = alongWall(1.0f / 60.0f);
        SCOPED_TRACE(testing::Message() << degrees << " degrees, " << reference << " m/s at 1/60 s");
        EXPECT_NEAR(reference, velocity.x, 0.05 * velocity.x);
        for (const float dt : frameTimes) {
            const double speed = alongWall(dt);
            EXPECT_GE(speed, 0.9 * reference) << frameName(dt);
            EXPECT_LE(speed, 1.05 * reference) << frameName(dt);
        }
    }
}

TEST(CharacterController, ClimbsStepsUpToTheStepOffset)
{
    struct Case {
        float height;
        bool climbs;
    };
    for (const float dt : frameTimes)
        for (const Case& c : {Case{0.2f, true}, Case{0.24f, true}, Case{0.3f, false}, Case{0.5f, false}}) {
            SCOPED_TRACE(testing::Message() << frameName(dt) << ", step " << c.height);
            PhysicsWorld world;
            world.addFloor();
            Mesh step;
            step.box({1.0f, 0.0f, -5.0f}, {6.0f, c.height, 5.0f});
            world.addStatic(step);
            CharacterController* player = standingPlayer(*world.scene, {0.0, 0.0, 0.0});

            moveFor(*player, {walkSpeed, 0.0f, 0.0f}, 2.0f, dt);
            const glm::dvec3 foot = player->getFootPosition();
            if (c.climbs) {
                EXPECT_NEAR(foot.y, c.height, footTolerance);
                EXPECT_GT(foot.x, 4.0);
            } else {
                EXPECT_NEAR(foot.y, 0.0, footTolerance);
                EXPECT_NEAR(foot.x, 1.0 - 0.205, 0.003);
            }
        }
}

TEST(CharacterController, WalksUpGentleRampsButNotSteepOnes)
{
    struct Case {
        float degrees;
        bool climbs;
    };
    for (const float dt : frameTimes)
        for (const Case& c : {Case{30.0f, true}, Case{40.0f, true}, Case{50.0f, false}, Case{70.0f, false}}) {
            SCOPED_TRACE(testing::Message() << frameName(dt) << ", " << c.degrees << " degrees");
            PhysicsWorld world;
            world.addFloor();
            const float top = 4.0f * std::tan(c.degrees * 0.01745329f); // the ramp rises over 4 m
            Mesh ramp;
            ramp.quad({1.0f, 0.0f, -3.0f}, {1.0f, 0.0f, 3.0f}, {5.0f, top, 3.0f}, {5.0f, top, -3.0f});
            world.addStatic(ramp);
            CharacterController* player = standingPlayer(*world.scene, {0.0, 0.0, 0.0});

            moveFor(*player, {walkSpeed, 0.0f, 0.0f}, 1.5f, dt);
            const glm::dvec3 foot = player->getFootPosition();
            if (c.climbs) {
                EXPECT_GT(foot.x, 4.0);
                EXPECT_GT(foot.y, (foot.x - 1.0 - 0.2) * std::tan(c.degrees * 0.01745329));
            } else {
                EXPECT_LT(foot.x, 1.0);
                EXPECT_LT(foot.y, 0.01);
            }
        }
}

TEST(CharacterController, FallsAtConstantSpeedAndLandsWithoutBounce)
{
    PhysicsWorld world;
    world.addFloor();
    CharacterController* player = world.scene->createController(playerDesc({0.0, 3.0 + 0.85, 0.0}));

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(moveFrame(*player, glm::vec3(0.0f)), 0);
    EXPECT_NEAR(player->getFootPosition().y, 3.0 - 6 * fallSpeed * frame, 1e-5);

    int landedFrame = -1;
    for (int i = 0; i < 120; ++i) {
        const ControllerCollisionFlags flags = moveFrame(*player, glm::vec3(0.0f));
        if (landedFrame < 0 && (flags & CollisionDown))
            landedFrame = i;
        if (landedFrame >= 0) {
            EXPECT_EQ(flags, CollisionDown);
            EXPECT_NEAR(player->getFootPosition().y, 0.0, footTolerance) << "frame " << i;
        }
    }
    // The remaining 2.02 m take 13 frames at 0.1635 m each.
    EXPECT_EQ(landedFrame, 12);
}

TEST(CharacterController, NeverRunsThroughAThinWall)
{
    PhysicsWorld world;
    world.addFloor();
    Mesh wall;
    wall.box({2.0f, 0.0f, -5.0f}, {2.05f, 3.0f, 5.0f});
    world.addStatic(wall);
    CharacterController* player = standingPlayer(*world.scene, {0.0, 0.0, 0.0});

    for (int i = 0; i < 20; ++i) {
        moveFrame(*player, {runSpeed, 0.0f, 0.0f}, 0.1f);
        ASSERT_LT(player->getPosition().x, 2.0 - 0.2) << "frame " << i;
    }
    EXPECT_NEAR(player->getPosition().x, 2.0 - 0.205, 0.003);
}

TEST(CharacterController, ReportsTheWaterMarkOfTheGround)
{
    for (const uint32_t word3 : {0u, 4u}) {
        SCOPED_TRACE(word3);
        PhysicsWorld world;
        world.addFloor(0.0f, 20.0f, {0, 0, 0, word3});
        HitRecorder hits;
        CharacterController* player = standingPlayer(*world.scene, {0.0, 0.0, 0.0}, &hits);
        hits.word3s.clear();
        moveFrame(*player, {walkSpeed, 0.0f, 0.0f});
        ASSERT_FALSE(hits.word3s.empty());
        for (const uint32_t reported : hits.word3s)
            EXPECT_EQ(reported, word3);
    }
}

TEST(CharacterController, RidesOnThePlatformItStandsOn)
{
    struct Case {
        const char* name;
        glm::vec3 offset;
        int frames; // the platform moves offset / frames per frame
    };
    const Case cases[] = {{"jump sideways", {1.0f, 0.0f, 0.0f}, 1},
                          {"glide sideways", {1.0f, 0.0f, 0.0f}, 60},
                          {"lift up", {0.0f, 2.0f, 0.0f}, 60},
                          {"lower", {0.0f, -2.0f, 0.0f}, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld world;
        Mesh slab;
        slab.box({-2.0f, -0.2f, -2.0f}, {2.0f, 0.0f, 2.0f});
        Actor* platform = world.addStatic(slab, solid, Pose(glm::vec3(0.0f, 5.0f, 0.0f)));
        RideEverything ride;
        CharacterController* player = standingPlayer(*world.scene, {0.0, 5.0, 0.0}, nullptr, &ride);
        ASSERT_EQ(player->getGroundActor(), platform);
        const glm::dvec3 before = player->getFootPosition();

        for (int i = 1; i <= c.frames; ++i) {
            platform->setGlobalPose(Pose(glm::vec3(0.0f, 5.0f, 0.0f) + c.offset * (float(i) / float(c.frames))));
            moveFrame(*player, glm::vec3(0.0f));
        }
        const glm::dvec3 moved = player->getFootPosition() - before;
        EXPECT_NEAR(moved.x, c.offset.x, footTolerance);
        EXPECT_NEAR(moved.y, c.offset.y, footTolerance);
        EXPECT_NEAR(moved.z, c.offset.z, footTolerance);
    }
}

TEST(CharacterController, DoesNotRideWithoutTheBehaviourAnswer)
{
    PhysicsWorld world;
    world.addFloor(-1.0f);
    Mesh slab;
    slab.box({-2.0f, -0.2f, -2.0f}, {2.0f, 0.0f, 2.0f});
    Actor* platform = world.addStatic(slab);
    CharacterController* player = standingPlayer(*world.scene, {0.0, 0.0, 0.0});
    EXPECT_EQ(player->getGroundActor(), nullptr);
    platform->setGlobalPose(Pose(glm::vec3(3.0f, 0.0f, 0.0f)));
    moveFrame(*player, glm::vec3(0.0f));
    EXPECT_NEAR(player->getPosition().x, 0.0, 1e-9);
}

TEST(CharacterController, IsPushedOutOfAWallMovedIntoIt)
{
    PhysicsWorld world;
    world.addFloor();
    Mesh leaf;
    leaf.box({0.0f, 0.0f, -1.0f}, {0.05f, 2.0f, 1.0f});
    Actor* door = world.addStatic(leaf, solidUsable, Pose(glm::vec3(1.0f, 0.0f, 0.0f)));
    CharacterController* player = standingPlayer(*world.scene, {0.0, 0.0, 0.0});

    // The leaf's face swings to x = 0.1, half the capsule's radius inside it.
    door->setGlobalPose(Pose(glm::vec3(0.1f, 0.0f, 0.0f)));
    moveFrame(*player, glm::vec3(0.0f));
    EXPECT_NEAR(player->getPosition().x, 0.1 - 0.205, 0.003);
    EXPECT_NEAR(player->getFootPosition().y, 0.0, footTolerance);

    // And it can walk away, and back only up to the leaf.
    moveFor(*player, {-walkSpeed, 0.0f, 0.0f}, 0.5f);
    EXPECT_NEAR(player->getPosition().x, 0.1 - 0.205 - 1.5, 0.02);
    moveFor(*player, {walkSpeed, 0.0f, 0.0f}, 1.0f);
    EXPECT_NEAR(player->getPosition().x, 0.1 - 0.205, 0.003);
}

TEST(CharacterController, StandsOnTheFloorItStartsInside)
{
    // The game's start: centre 0.5 above the floor, the capsule's lower 0.35 below it.
    PhysicsWorld world;
    world.addFloor();
    CharacterController* player = world.scene->createController(playerDesc({0.0, 0.5, 0.0}));
    EXPECT_NEAR(player->getFootPosition().y, -0.35, 1e-6);
    EXPECT_EQ(moveFrame(*player, glm::vec3(0.0f)), CollisionDown);
    EXPECT_NEAR(player->getFootPosition().y, 0.0, footTolerance);
    EXPECT_NEAR(player->getPosition().x, 0.0, 1e-6);
    EXPECT_NEAR(player->getPosition().z, 0.0, 1e-6);
}

TEST(CharacterController, CollidesOnlyWithShapesPassingItsFilter)
{
    PhysicsWorld world;
    world.addFloor();
    world.addSphere({2.0f, 1.0f, 0.0f}, 0.7f, usable); // an item's query sphere
    Mesh wall;
    wall.box({4.0f, 0.0f, -5.0f}, {4.2f, 3.0f, 5.0f});
    world.addStatic(wall, solid);
    Mesh panel; // usable but not solid, like the button panel
    panel.box({1.0f, 0.0f, 2.0f}, {1.2f, 3.0f, 3.0f});
    world.addStatic(panel, usable);
    CharacterController* player = standingPlayer(*world.scene, {0.0, 0.0, 0.0});

    moveFor(*player, {walkSpeed, 0.0f, 0.0f}, 2.0f);
    EXPECT_NEAR(player->getPosition().x, 4.0 - 0.205, 0.003);
    player->setFootPosition({0.0, 0.0, 2.5});
    moveFor(*player, {walkSpeed, 0.0f, 0.0f}, 1.0f);
    EXPECT_NEAR(player->getPosition().x, 3.0, 0.05);
}

TEST(CharacterController, PushesLooseBoxesItDoesNotSee)
{
    PhysicsWorld world;
    world.addFloor();
    Actor* box = world.addLooseBox({1.5f, 0.25f, 0.0f}, glm::vec3(0.25f));
    CharacterController* player = standingPlayer(*world.scene, {0.0, 0.0, 0.0});
    for (int i = 0; i < 30; ++i)
        world.scene->step(frame);
    const float restX = box->getGlobalPose().p.x;

    for (int i = 0; i < 60; ++i) {
        moveFrame(*player, {walkSpeed, 0.0f, 0.0f});
        world.scene->step(frame);
    }
    // The capsule walks on unhindered and the box has been shoved ahead of it.
    EXPECT_NEAR(player->getPosition().x, 3.0, 0.03);
    EXPECT_GT(box->getGlobalPose().p.x, restX + 1.0f);
    EXPECT_GT(box->getGlobalPose().p.y, 0.0f);
}

TEST(CharacterController, CreationRefusesDescriptionsItCannotHonour)
{
    struct Case {
        const char* name;
        void (*spoil)(CharacterControllerDesc&);
    };
    const Case cases[] = {
        {"tilted up direction", [](CharacterControllerDesc& d) { d.upDirection = {0.0f, 1.0f, 0.1f}; }},
        {"up direction along x", [](CharacterControllerDesc& d) { d.upDirection = {1.0f, 0.0f, 0.0f}; }},
        {"upside down", [](CharacterControllerDesc& d) { d.upDirection = {0.0f, -1.0f, 0.0f}; }},
        {"zero radius", [](CharacterControllerDesc& d) { d.radius = 0.0f; }},
        {"negative height", [](CharacterControllerDesc& d) { d.height = -0.1f; }},
        {"negative step offset", [](CharacterControllerDesc& d) { d.stepOffset = -0.1f; }},
        {"position not finite", [](CharacterControllerDesc& d) { d.position.y = NAN; }},
    };
    PhysicsWorld world;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CharacterControllerDesc desc = playerDesc({0.0, 1.0, 0.0});
        c.spoil(desc);
        EXPECT_EQ(world.scene->createController(desc), nullptr);
    }
    // Any length of +y is upright.
    CharacterControllerDesc desc = playerDesc({0.0, 1.0, 0.0});
    desc.upDirection = {0.0f, 2.0f, 0.0f};
    EXPECT_NE(world.scene->createController(desc), nullptr);
}

namespace {

// A flight of steps rising along +x from x = start, each riser high and tread deep,
// with a landing at the top.
Mesh stairs(int steps, float riser, float tread, float start = 1.0f)
{
    Mesh mesh;
    for (int i = 0; i < steps; ++i)
        mesh.box({start + float(i) * tread, 0.0f, -2.0f}, {start + float(steps) * tread + 3.0f, float(i + 1) * riser, 2.0f});
    return mesh;
}

} // namespace

TEST(CharacterController, PassesUnderOverhangsItsHeadClears)
{
    // The capsule stands 1.70 m with its skin; each case is a thing across the way.
    struct Case {
        const char* name;
        Mesh (*build)();
        bool passes;
    };
    const Case cases[] = {
        {"beam at 1.75 m",
         [] {
             Mesh m;
             m.box({2.0f, 1.75f, -3.0f}, {2.2f, 2.0f, 3.0f});
             return m;
         },
         true},
        {"pipe at 1.85 m, diamond section",
         [] {
             Mesh m;
             m.quad({1.9f, 1.95f, -3.0f}, {1.9f, 1.95f, 3.0f}, {2.0f, 1.85f, 3.0f}, {2.0f, 1.85f, -3.0f});
             m.quad({2.0f, 1.85f, -3.0f}, {2.0f, 1.85f, 3.0f}, {2.1f, 1.95f, 3.0f}, {2.1f, 1.95f, -3.0f});
             return m;
         },
         true},
        {"ceiling sloping down to 1.78 m",
         [] {
             Mesh m;
             m.quad({1.0f, 2.6f, -3.0f}, {1.0f, 2.6f, 3.0f}, {2.0f, 1.78f, 3.0f}, {2.0f, 1.78f, -3.0f});
             m.quad({2.0f, 1.78f, -3.0f}, {2.0f, 1.78f, 3.0f}, {6.0f, 1.78f, 3.0f}, {6.0f, 1.78f, -3.0f});
             return m;
         },
         true},
        {"10 cm step under a beam at 1.9 m",
         [] {
             Mesh m;
             m.box({2.0f, 0.0f, -3.0f}, {6.0f, 0.1f, 3.0f});
             m.box({2.0f, 1.9f, -3.0f}, {2.2f, 2.1f, 3.0f});
             return m;
         },
         true},
        {"beam at 1.65 m",
         [] {
             Mesh m;
             m.box({2.0f, 1.65f, -3.0f}, {2.2f, 2.0f, 3.0f});
             return m;
         },
         false},
    };
    for (const Case& c : cases)
        for (const float dt : frameTimes)
            for (const float speed : {walkSpeed, runSpeed}) {
                SCOPED_TRACE(testing::Message() << c.name << ", frame 1/" << std::lround(1.0f / dt) << " s, "
                                                << speed << " m/s");
                PhysicsWorld world;
                world.addFloor();
                world.addStatic(c.build());
                CharacterController* player = standingPlayer(*world.scene, {0.0, 0.0, 0.0});
                moveFor(*player, {speed, 0.0f, 0.0f}, 1.5f, dt);
                const glm::dvec3 foot = player->getFootPosition();
                if (c.passes) {
                    EXPECT_GT(foot.x, 3.0);
                } else { // the rounded head stops under the beam's edge
                    EXPECT_GT(player->getPosition().x, 1.7);
                    EXPECT_LT(player->getPosition().x, 2.0);
                }
                EXPECT_GT(foot.y, -footTolerance);
                EXPECT_LT(foot.y, 0.1 + footTolerance);
            }
}

TEST(CharacterController, RunsAndWalksUpStairsWithoutHanging)
{
    struct Flight {
        float riser, tread;
    };
    constexpr int steps = 8;
    // Slow frames are where a climb used to hang on a riser edge: 20 frames a second too.
    std::vector<float> dts(std::begin(frameTimes), std::end(frameTimes));
    dts.push_back(1.0f / 20.0f);
    for (const Flight flight : {Flight{0.18f, 0.28f}, Flight{0.2f, 0.25f}, Flight{0.22f, 0.3f}, Flight{0.25f, 0.25f}})
        for (const float dt : dts)
            for (const float speed : {walkSpeed, runSpeed})
                for (const double start : {0.0, 0.05, 0.1, 0.15}) { // where the frames fall on the treads
                    SCOPED_TRACE(testing::Message() << "riser " << flight.riser << ", tread " << flight.tread
                                                    << ", frame 1/" << std::lround(1.0f / dt) << " s, " << speed
                                                    << " m/s, start " << start);
                    PhysicsWorld world;
                    world.addFloor();
                    world.addStatic(stairs(steps, flight.riser, flight.tread));
                    CharacterController* player = standingPlayer(*world.scene, {start, 0.0, 0.0});
                    const double top = steps * flight.riser;
                    const double landing = 1.0 + steps * flight.tread;

                    // The flight is climbed at nearly the speed of walking on the flat.
                    const float allowed = float(landing + 0.5 - start) / speed * 1.15f;
                    double previousX = player->getPosition().x;
                    int stalled = 0, worstStall = 0;
                    // Whole frames: at 20 a second, rounding down would cut a twentieth of
                    // a second from the allowance.
                    for (int frame = 0; frame < int(std::ceil(allowed / dt)); ++frame) {
                        moveFrame(*player, {speed, 0.0f, 0.0f}, dt);
                        const glm::dvec3 foot = player->getFootPosition();
                        stalled = foot.x - previousX < 0.25 * speed * dt ? stalled + 1 : 0;
                        worstStall = std::max(worstStall, stalled);
                        previousX = foot.x;
                        // Never below the tread under the capsule's axis, never above the top.
                        const int below = std::clamp(int(std::floor((foot.x - 1.0) / flight.tread)) + 1, 0, steps);
                        ASSERT_GT(foot.y, below * flight.riser - footTolerance) << "frame " << frame;
                        ASSERT_LT(foot.y, top + footTolerance) << "frame " << frame;
                    }
                    EXPECT_LE(worstStall, 1);
                    EXPECT_GT(player->getFootPosition().x, landing + 0.5);
                    EXPECT_NEAR(player->getFootPosition().y, top, footTolerance);
                }
}

TEST(CharacterController, AStallOfSecondsOnTheStairsIsClimbedLikeShortFrames)
{
    // A window drag or a slow disk: one frame of 2 s while walking or running up a long
    // flight. The whole way is still walked up the steps, tread by tread, to where the
    // same time in short frames would bring the player.
    constexpr int steps = 40;
    constexpr float riser = 0.18f, tread = 0.28f;
    for (const float speed : {walkSpeed, runSpeed}) {
        SCOPED_TRACE(testing::Message() << speed << " m/s");
        PhysicsWorld world;
        world.addFloor();
        world.addStatic(stairs(steps, riser, tread));
        CharacterController* player = standingPlayer(*world.scene, {0.0, 0.0, 0.0});
        moveFrame(*player, {speed, 0.0f, 0.0f}, 2.0f);
        const glm::dvec3 foot = player->getFootPosition();
        // Climbing costs a little headway at each riser; 2 s of walking on the flat.
        EXPECT_GT(foot.x, 0.85 * 2.0 * speed);
        EXPECT_LT(foot.x, 2.0 * speed + 0.01);
        const int below = std::clamp(int(std::floor((foot.x - 1.0) / tread)) + 1, 0, steps);
        // Standing on the tread under its axis, or on the next edge ahead of it.
        EXPECT_GT(foot.y, below * riser - footTolerance) << "x " << foot.x;
        EXPECT_LT(foot.y, (below + 1) * riser + footTolerance) << "x " << foot.x;
    }
}

TEST(CharacterController, SlidesDownSteepGroundOnlyWhenForcedTo)
{
    struct Case {
        float degrees;
        NonWalkableMode mode;
        bool slides;
    };
    const Case cases[] = {{55.0f, PreventClimbing, false},
                          {55.0f, PreventClimbingAndForceSliding, true},
                          {30.0f, PreventClimbingAndForceSliding, false}}; // walkable: stands
    for (const float dt : frameTimes)
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << frameName(dt) << ", " << c.degrees << " degrees, mode " << c.mode);
        PhysicsWorld world;
        world.addFloor();
        const float rise = 4.0f * std::tan(c.degrees * 0.01745329f); // rising along +x over 4 m
        Mesh slope;
        slope.quad({0.0f, 0.0f, -3.0f}, {0.0f, 0.0f, 3.0f}, {4.0f, rise, 3.0f}, {4.0f, rise, -3.0f});
        world.addStatic(slope);
        CharacterControllerDesc desc = playerDesc({2.0, 0.0, 0.0});
        desc.nonWalkableMode = c.mode;
        CharacterController* player = world.scene->createController(desc);
        // Dropped onto the middle of the slope, then left standing for a second.
        player->setFootPosition({2.0, 0.5 * rise + 0.3, 0.0});
        moveFor(*player, glm::vec3(0.0f), 0.05f, dt);
        const glm::dvec3 landed = player->getFootPosition();
        moveFor(*player, glm::vec3(0.0f), 1.0f, dt);
        const glm::dvec3 after = player->getFootPosition();
        if (c.slides) {
            EXPECT_LT(after.x, landed.x - 0.5);
            EXPECT_LT(after.y, landed.y - 0.5);
        } else {
            EXPECT_NEAR(after.x, landed.x, 1e-3);
            EXPECT_NEAR(after.y, landed.y, 1e-3);
        }
    }
}

namespace {

// A frame rate and the physics step the game would pair with it (the step is the
// monitor's refresh time; a slow frame takes several steps).
struct FrameRate {
    float frame, step;
};
constexpr FrameRate frameRates[] = {{1.0f / 10.0f, 1.0f / 60.0f},   {1.0f / 30.0f, 1.0f / 60.0f},
                                    {1.0f / 60.0f, 1.0f / 60.0f},   {1.0f / 144.0f, 1.0f / 144.0f},
                                    {1.0f / 240.0f, 1.0f / 60.0f},  {1.0f / 360.0f, 1.0f / 60.0f}};

// The game's frame order: the player moves, then the simulation catches up in steps.
struct FrameLoop {
    PhysicsWorld& world;
    CharacterController& player;
    FrameRate rate;
    FixedStepClock clock{rate.step};

    void frame(const glm::vec3& velocity)
    {
        moveFrame(player, velocity, rate.frame);
        for (int steps = clock.advance(rate.frame); steps > 0; --steps)
            world.scene->step(rate.step);
    }
    template <typename Watch>
    void run(const glm::vec3& velocity, float seconds, Watch watch)
    {
        for (int i = 0; i < int(std::lround(seconds / rate.frame)); ++i) {
            frame(velocity);
            watch();
        }
    }
};

} // namespace

TEST(CharacterController, PushesACrateIntoAWallWithoutThrowingIt)
{
    for (const FrameRate rate : frameRates)
        for (const float speed : {walkSpeed, runSpeed}) {
            SCOPED_TRACE(testing::Message() << "frame 1/" << std::lround(1.0f / rate.frame) << " s, " << speed << " m/s");
            PhysicsWorld world;
            world.addFloor();
            Mesh wall;
            wall.box({3.0f, 0.0f, -5.0f}, {3.3f, 3.0f, 5.0f});
            world.addStatic(wall);
            Actor* crate = world.addLooseBox({1.0f, 0.25f, 0.0f}, glm::vec3(0.25f));
            CharacterController* player = standingPlayer(*world.scene, {0.0, 0.0, 0.0});
            FrameLoop loop{world, *player, rate};
            loop.run(glm::vec3(0.0f), 0.5f, [] {}); // the crate settles

            float fastest = 0.0f, deepest = 0.0f, widest = 0.0f, lowest = 1.0f, highest = 0.0f;
            auto watch = [&] {
                const glm::vec3 p = crate->getGlobalPose().p;
                fastest = std::max(fastest, glm::length(crate->getLinearVelocity()));
                deepest = std::max(deepest, p.x - (3.0f - 0.25f));
                widest = std::max(widest, std::abs(p.z));
                lowest = std::min(lowest, p.y);
                highest = std::max(highest, p.y);
            };
            // Into the wall and on against it for two seconds, then back off and stand.
            loop.run({speed, 0.0f, 0.0f}, 2.5f, watch);
            EXPECT_LT(fastest, speed + 0.5f);
            loop.run({-walkSpeed, 0.0f, 0.0f}, 1.0f, watch);
            loop.run(glm::vec3(0.0f), 1.5f, watch);
            // Pressed a few centimetres into the wall at most, never squeezed out sideways,
            // up or down.
            // At ten frames a second a running push still ends in a harder knock (6.2 cm
            // against 2.7 at 60): the crate leaves the slowing body and meets the wall
            // alone.
            EXPECT_LT(deepest, rate.frame > 0.05f ? 0.07f : 0.05f);
            EXPECT_LT(widest, 1.0f);
            EXPECT_GT(lowest, 0.18f);
            EXPECT_LT(highest, 0.5f);
            EXPECT_LT(glm::length(crate->getLinearVelocity()), 0.05f);
            EXPECT_NEAR(crate->getGlobalPose().p.y, 0.25f, 0.02f);
        }
}

TEST(CharacterController, WalksOverThinLooseBoxesWithoutDrivingThemThroughTheFloor)
{
    for (const FrameRate rate : frameRates)
        for (const float height : {0.1f, 0.2f, 0.3f})
            for (const float speed : {walkSpeed, runSpeed}) {
                SCOPED_TRACE(testing::Message() << "frame 1/" << std::lround(1.0f / rate.frame) << " s, box "
                                                << height << " m, " << speed << " m/s");
                PhysicsWorld world;
                world.addFloor();
                const glm::vec3 half(0.3f, 0.5f * height, 0.3f);
                Actor* box = world.addLooseBox({1.5f, half.y, 0.0f}, half);
                CharacterController* player = standingPlayer(*world.scene, {0.0, 0.0, 0.0});
                FrameLoop loop{world, *player, rate};
                loop.run(glm::vec3(0.0f), 0.5f, [] {});

                float fastest = 0.0f, lowest = half.y;
                loop.run({speed, 0.0f, 0.0f}, 1.5f, [&] {
                    fastest = std::max(fastest, glm::length(box->getLinearVelocity()));
                    lowest = std::min(lowest, box->getGlobalPose().p.y);
                });
                EXPECT_LT(fastest, speed + 0.5f);
                // A few centimetres of contact give are fine; sinking in is not.
                EXPECT_GT(lowest, half.y - 0.04f);
                // The player walked on unhindered.
                EXPECT_NEAR(player->getPosition().x, speed * 1.5, 0.05);
            }
}

TEST(CharacterController, PlacedNextToACrateLeavesItAtRest)
{
    // Put somewhere new (a respawn), the body arrives there without having moved: the
    // crate it ends up touching is nudged aside, not struck at the speed of the jump.
    PhysicsWorld world;
    world.addFloor();
    Actor* crate = world.addLooseBox({5.0f, 0.25f, 0.0f}, glm::vec3(0.25f));
    CharacterController* player = standingPlayer(*world.scene, {0.0, 0.0, 0.0});
    FrameLoop loop{world, *player, frameRates[2]};
    loop.run(glm::vec3(0.0f), 0.5f, [] {});

    // The pushing body (radius 0.16) overlaps the crate's side by a centimetre.
    player->setFootPosition({5.0 + 0.25 + 0.16 - 0.01, 0.0, 0.0});
    float fastest = 0.0f;
    loop.run(glm::vec3(0.0f), 1.0f, [&] { fastest = std::max(fastest, glm::length(crate->getLinearVelocity())); });
    EXPECT_LT(fastest, 0.5f);
    EXPECT_NEAR(crate->getGlobalPose().p.x, 5.0f, 0.05f);
}
