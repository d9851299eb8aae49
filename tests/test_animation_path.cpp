#include "world/AnimationPath.h"

#include "physics/Scene.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <vector>

namespace {

constexpr float degreesPerRadian = 57.2957795f;

struct PathWorld {
    std::unique_ptr<Scene> scene = Scene::create();

    Actor* addActor(const Pose& pose = Pose{})
    {
        Actor* actor = scene->createStaticActor(pose);
        scene->addActor(*actor);
        return actor;
    }
};

// Angle (degrees) and unit axis of the turn that takes `from` to `to` in from's frame.
struct Turn {
    float degrees;
    glm::vec3 axis;
};
Turn relativeTurn(const Quat& from, const Quat& to)
{
    Quat d = from.conjugate() * to;
    if (d.w < 0.0f)
        d = {-d.x, -d.y, -d.z, -d.w};
    const glm::vec3 v(d.x, d.y, d.z);
    const float s = glm::length(v);
    const float degrees = 2.0f * std::atan2(s, d.w) * degreesPerRadian;
    return {degrees, s > 0.0f ? v / s : glm::vec3(0.0f)};
}

Quat axisAngle(const glm::vec3& axis, float degrees)
{
    const float h = degrees / degreesPerRadian * 0.5f;
    const glm::vec3 a = glm::normalize(axis) * std::sin(h);
    return {a.x, a.y, a.z, std::cos(h)};
}

// Quaternions q and -q are the same rotation.
void expectSameRotation(const Quat& a, const Quat& b, float tolerance)
{
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, tolerance) << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w
                                                 << ") vs (" << b.x << ", " << b.y << ", " << b.z << ", " << b.w
                                                 << ")";
}

void expectNear(const glm::vec3& a, const glm::vec3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The door's key: in, a full turn in three steps, out.
const std::vector<Keyframe> keyTurn = {
    {0.5f, {0.15f, 0, 0}, {0, 0, 0}},
    {0.25f, {0, 0, 0}, {120, 0, 0}},
    {0.25f, {0, 0, 0}, {120, 0, 0}},
    {0.25f, {0, 0, 0}, {120, 0, 0}},
    {0.5f, {-0.15f, 0, 0}, {0, 0, 0}},
};

const Pose tiltedStart(axisAngle({0.3f, 1.0f, -0.2f}, 37.0f), {1.5f, 0.2f, -3.0f});

} // namespace

TEST(AnimationPath, FramesOfOneTurningKeyframeTurnInProportion)
{
    PathWorld world;
    Actor* actor = world.addActor(tiltedStart);
    AnimationPath path(actor, {{0.25f, {0, 0, 0}, {120, 0, 0}}});

    const struct {
        float dt;
        float degrees;
        bool running;
    } frames[] = {{0.1f, 48.0f, true}, {0.1f, 48.0f, true}, {0.05f, 24.0f, false}};
    for (const auto& frame : frames) {
        const Pose before = actor->getGlobalPose();
        EXPECT_EQ(path.stepForward(frame.dt), frame.running);
        const Turn turn = relativeTurn(before.q, actor->getGlobalPose().q);
        EXPECT_NEAR(turn.degrees, frame.degrees, 1e-3f);
        expectNear(turn.axis, {1, 0, 0}, 1e-4f); // about the object's own x axis
        expectNear(actor->getGlobalPose().p, tiltedStart.p, 1e-6f);
    }
}

TEST(AnimationPath, TurnAngleAndAxisFollowTheLargestOrSmallestComponent)
{
    const struct {
        glm::vec3 rotation;
        glm::vec3 axis;
        float degrees;
    } cases[] = {
        {{0, -110, 0}, {0, 1, 0}, -110.0f},              // only negative: the minimum is used
        {{90, -90, 0}, {0.70710678f, 0.70710678f, 0}, 90.0f}, // mixed signs lose the axis signs
        {{0, 0, 45}, {0, 0, 1}, 45.0f},
        {{30, 40, 0}, {0.6f, 0.8f, 0}, 40.0f},             // same sign: the largest component
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rotation.x << " " << c.rotation.y << " " << c.rotation.z);
        for (const Pose& start : {Pose{}, tiltedStart}) {
            PathWorld world;
            Actor* actor = world.addActor(start);
            AnimationPath path(actor, {{1.0f, {0, 0, 0}, c.rotation}});
            for (int frame = 0; frame < 9; ++frame)
                EXPECT_TRUE(path.stepForward(0.1f));
            EXPECT_FALSE(path.stepForward(0.1f));
            expectSameRotation(actor->getGlobalPose().q, start.q * axisAngle(c.axis, c.degrees), 1e-5f);
        }
    }
}

TEST(AnimationPath, DisplacementIsInTheObjectsFrameBeforeTheStepsTurn)
{
    PathWorld world;
    // Turned 90 degrees about y, the object's x axis points along world -z.
    Actor* actor = world.addActor(Pose(axisAngle({0, 1, 0}, 90.0f), {1, 0, 0}));
    AnimationPath path(actor, {{0.5f, {0.15f, 0, 0}, {0, 0, 0}}, {1.0f, {0, 0, 2}, {0, 90, 0}}});
    EXPECT_TRUE(path.stepForward(0.5f));
    expectNear(actor->getGlobalPose().p, {1, 0, -0.15f}, 1e-6f);
    // One step over the whole second keyframe: the displacement uses the frame before
    // the turn (local z is world x here).
    EXPECT_FALSE(path.stepForward(1.0f));
    expectNear(actor->getGlobalPose().p, {3, 0, -0.15f}, 1e-5f);
    expectSameRotation(actor->getGlobalPose().q, axisAngle({0, 1, 0}, 180.0f), 1e-6f);
}

TEST(AnimationPath, StepEndingOnABoundaryStartsTheNextKeyframeAfresh)
{
    PathWorld world;
    Actor* actor = world.addActor();
    AnimationPath path(actor, {{0.5f, {1, 0, 0}, {0, 0, 0}}, {0.5f, {0, 1, 0}, {0, 0, 0}}});
    EXPECT_TRUE(path.stepForward(0.5f));
    EXPECT_EQ(path.segment, 1);
    EXPECT_EQ(path.elapsed, 0.0f);
    expectNear(actor->getGlobalPose().p, {1, 0, 0}, 1e-6f);
    // A step crossing a boundary completes the first part exactly and carries the rest.
    AnimationPath crossing(world.addActor(), path.keys);
    EXPECT_TRUE(crossing.stepForward(0.75f));
    EXPECT_EQ(crossing.segment, 1);
    EXPECT_NEAR(crossing.elapsed, 0.25f, 1e-6f);
    expectNear(crossing.actor->getGlobalPose().p, {1, 0.5f, 0}, 1e-6f);
}

TEST(AnimationPath, LongStepCompletesEveryKeyframeAndDropsTheSurplus)
{
    PathWorld world;
    Actor* stepped = world.addActor(tiltedStart);
    Actor* jumped = world.addActor(tiltedStart);
    AnimationPath reference(stepped, keyTurn);
    while (reference.stepForward(1.0f / 60.0f)) {
    }
    AnimationPath path(jumped, keyTurn);
    path.stepForward(0.3f); // part of the first keyframe, then one step over the rest
    EXPECT_FALSE(path.stepForward(10.0f));
    EXPECT_EQ(path.segment, 5);
    const Pose end = jumped->getGlobalPose();
    // Key pushed in and pulled out, turned a full 360 degrees: back where it began.
    expectNear(end.p, tiltedStart.p, 1e-5f);
    expectSameRotation(end.q, tiltedStart.q, 1e-5f);
    expectNear(end.p, stepped->getGlobalPose().p, 1e-5f);
    expectSameRotation(end.q, stepped->getGlobalPose().q, 1e-5f);

    // An ended path neither moves nor reads past its keyframes until it is reset.
    for (bool backward : {false, true}) {
        EXPECT_FALSE(backward ? path.stepBackward(0.1f) : path.stepForward(0.1f));
        expectNear(jumped->getGlobalPose().p, end.p, 0.0f);
        EXPECT_EQ(path.segment, 5);
    }
    path.reset();
    EXPECT_TRUE(path.stepForward(0.25f));
    expectNear(jumped->getGlobalPose().p, end.p + end.q.rotate({0.075f, 0, 0}), 1e-5f);
}

TEST(AnimationPath, ForwardThenBackwardReturnsToTheStart)
{
    const std::vector<std::vector<Keyframe>> paths = {
        keyTurn,
        {{1.0f, {0, 0, 0}, {0, -110, 0}}},   // the door leaf
        {{2.2f, {0, 0, 0.95f}, {0, 0, 0}}},  // an elevator leaf
        {{0.5f, {0, 0, -0.015f}, {0, 0, 0}}, {0.5f, {0, 0, 0.015f}, {0, 0, 0}}},
        {{0.7f, {0.2f, -0.1f, 0.4f}, {0, 0, 0}}, {0.2f, {0, 0, 0}, {0, 0, 70}}, {0.3f, {0, 1, 0}, {0, 0, 0}},
         {0.3f, {0, 0, 0}, {-25, 0, 0}}},
    };
    // A keyframe that both moves and turns depends on how its time is cut into steps,
    // so it is left out here: the game's keyframes each do one or the other.
    // Uneven frame times that never line up with the keyframe boundaries.
    const float frameTimes[] = {1.0f / 60.0f, 0.037f, 0.11f, 1.0f / 144.0f};
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(i);
        PathWorld world;
        Actor* actor = world.addActor(tiltedStart);
        AnimationPath path(actor, paths[i]);
        int frame = 0;
        while (path.stepForward(frameTimes[frame++ % 4])) {
        }
        const Pose opened = actor->getGlobalPose();
        path.reset();
        while (path.stepBackward(frameTimes[frame++ % 4])) {
        }
        expectNear(actor->getGlobalPose().p, tiltedStart.p, 1e-5f);
        expectSameRotation(actor->getGlobalPose().q, tiltedStart.q, 1e-5f);
        // Replaying forward after the reset reaches the same end pose again.
        path.reset();
        while (path.stepForward(0.05f)) {
        }
        expectNear(actor->getGlobalPose().p, opened.p, 1e-5f);
        expectSameRotation(actor->getGlobalPose().q, opened.q, 1e-5f);
    }
}

TEST(AnimationPath, BackwardHalfwayUndoesTheLastKeyframeFirst)
{
    PathWorld world;
    Actor* actor = world.addActor();
    AnimationPath path(actor, {{1.0f, {1, 0, 0}, {0, 0, 0}}, {1.0f, {0, 2, 0}, {0, 0, 0}}});
    EXPECT_TRUE(path.stepBackward(0.5f));
    expectNear(actor->getGlobalPose().p, {0, -1, 0}, 1e-6f);
    EXPECT_TRUE(path.stepBackward(1.0f));
    expectNear(actor->getGlobalPose().p, {-0.5f, -2, 0}, 1e-6f);
}

TEST(AnimationPath, EmptyPathEndsAtOnce)
{
    PathWorld world;
    Actor* actor = world.addActor(tiltedStart);
    AnimationPath path(actor, {});
    EXPECT_FALSE(path.stepForward(0.1f));
    EXPECT_FALSE(path.stepBackward(0.1f));
    expectNear(actor->getGlobalPose().p, tiltedStart.p, 0.0f);
}
