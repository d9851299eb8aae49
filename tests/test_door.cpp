// The locked door on the real physics scene, sound system, Camera and Gui, played with
// injected frame times: the rattle without the key, the key's turn, the swing that starts
// in the frame the key finishes, and the leaf's collider turning with it.

#include "physics/CharacterController.h"
#include "test_game_fixture.h"
#include "test_items_support.h"
#include "world/AnimationPath.h"
#include "world/Door3D.h"
#include "world/NoCollision3D.h"

#include <GLFW/glfw3.h>
#include <glm/geometric.hpp>

#include <cmath>

namespace {

constexpr float frame = 1.0f / 16.0f; // exact in binary, so keyframe ends fall on frame ends
constexpr int keyFrames = 28;         // 1.75 s
constexpr int swingFrames = 16;       // 1.0 s

class DoorTest : public ItemWorldTest {
protected:
    void SetUp() override
    {
        ItemWorldTest::SetUp();
        if (HasFatalFailure())
            return; // no display or context: the test reports it, nothing more runs
        door = new Door3D("assets/objects/door.obj", Pose{}, sceneShader);
        objects.push_back(door);
    }

    // The leaf's turn about y in degrees (the door starts unrotated).
    float leafDegrees() const
    {
        const Quat q = door->actor->getGlobalPose().q;
        return 2.0f * std::atan2(q.y, q.w) / 0.01745329f;
    }
    void drawFrames(int count, float dt = frame)
    {
        for (int i = 0; i < count; ++i)
            door->draw(dt);
    }
    // A floor of 10 m by 10 m at y = 0 under the door.
    void addGround()
    {
        const glm::vec3 c[4] = {{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}};
        Shape* floor = scene->createTriangleMeshShape(std::vector<glm::vec3>(c, c + 4), {0, 1, 2, 0, 2, 3},
                                                      sceneryMaterial);
        floor->setQueryFilterData(FilterData{1, 0, 0, 0});
        Actor* ground = scene->createStaticActor(Pose{});
        ground->attachShape(*floor);
        scene->addActor(*ground);
    }
    ALint state() const { return sourceInt(door->source, AL_SOURCE_STATE); }
    ALint attached() const { return sourceInt(door->source, AL_BUFFER); }

    Door3D* door = nullptr;
};

} // namespace

TEST_F(DoorTest, TheKeyStandsHiddenInTheLockAndTheLeafIsSolidAndUsable)
{
    const Pose turned(Quat{0.0f, 0.7071068f, 0.0f, 0.7071068f}, glm::vec3(-0.52f, 0.0f, -6.1f));
    Door3D* placed = new Door3D("assets/objects/door.obj", turned, sceneShader);
    objects.push_back(placed);
    const Pose key = placed->keyModel->actor->getGlobalPose();
    EXPECT_LT(glm::distance(key.p, turned.p + turned.q.rotate(glm::vec3(-0.2f, 1.015f, -0.9f))), 1e-5f);
    EXPECT_EQ(key.q.y, turned.q.y);
    EXPECT_FALSE(placed->keyModel->visible);
    EXPECT_TRUE(placed->keyModel->actor->getShapes().empty());
    EXPECT_EQ(placed->actor->userData, static_cast<Interactable3D*>(placed));
    ASSERT_NE(placed->shape, nullptr);
    EXPECT_EQ(placed->shape->getKind(), ShapeKind::TriangleMesh);
    EXPECT_EQ(placed->shape->getFlags(), 0x0B);
    EXPECT_EQ(placed->shape->getQueryFilterData(), (FilterData{1, 2, 0, 0}));
    ALfloat x = 0, y = 0, z = 0;
    alGetSource3f(placed->source, AL_POSITION, &x, &y, &z);
    EXPECT_EQ(glm::vec3(x, y, z), key.p);
    EXPECT_NE(placed->lockedBuffer, 0u);
    EXPECT_NE(placed->openBuffer, 0u);
    EXPECT_NE(placed->unlockBuffer, 0u);
}

TEST_F(DoorTest, WithoutTheKeyEveryClickRattlesAndNothingElseChanges)
{
    EXPECT_EQ(door->getInteractionText(*gui), "It doesn't move one bit! I will need the key to get through here.");
    // Clicks come faster than the rattle ends: each starts it again.
    for (int click = 0; click < 3; ++click) {
        door->interact(*gui);
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
        EXPECT_EQ(attached(), ALint(door->lockedBuffer));
        EXPECT_EQ(state(), AL_PLAYING);
        drawFrames(10);
    }
    EXPECT_FALSE(door->unlocked);
    EXPECT_FALSE(door->keyTurning);
    EXPECT_FALSE(door->doorOpening);
    EXPECT_FALSE(door->keyModel->visible);
    EXPECT_EQ(leafDegrees(), 0.0f);
    EXPECT_EQ(door->actor->getGlobalPose().p, glm::vec3(0.0f));
}

TEST_F(DoorTest, WithTheKeyTheKeyTurnsForOnePointSevenFiveSecondsThenTheLeafSwings)
{
    gui->hasKey = true;
    EXPECT_EQ(door->getInteractionText(*gui), "I'm lucky! The key fits the lock perfectly.");
    const Pose keyStart = door->keyModel->actor->getGlobalPose();

    door->interact(*gui);
    EXPECT_EQ(attached(), ALint(door->unlockBuffer));
    EXPECT_EQ(state(), AL_PLAYING);
    EXPECT_TRUE(door->keyModel->visible);
    EXPECT_TRUE(door->unlocked);
    EXPECT_TRUE(door->keyTurning);
    EXPECT_EQ(door->getInteractionText(*gui), "");
    EXPECT_TRUE(gui->hasKey); // the key is not used up

    // Further clicks, during the turn or later, do nothing.
    alSourceRewind(door->source);
    door->interact(*gui);
    EXPECT_EQ(state(), AL_INITIAL);

    drawFrames(8); // pushed in along its own x axis
    const Pose keyIn = door->keyModel->actor->getGlobalPose();
    EXPECT_LT(glm::distance(keyIn.p, keyStart.p + keyStart.q.rotate(glm::vec3(0.15f, 0.0f, 0.0f))), 1e-5f);
    drawFrames(keyFrames - 9);
    EXPECT_TRUE(door->keyTurning);
    EXPECT_TRUE(door->keyModel->visible);
    EXPECT_FALSE(door->doorOpening);
    EXPECT_EQ(leafDegrees(), 0.0f);

    // The frame that ends the key's path starts the swing with its whole time.
    drawFrames(1);
    EXPECT_FALSE(door->keyTurning);
    EXPECT_FALSE(door->keyModel->visible);
    EXPECT_TRUE(door->doorOpening);
    EXPECT_EQ(attached(), ALint(door->openBuffer));
    EXPECT_EQ(state(), AL_PLAYING);
    EXPECT_NEAR(leafDegrees(), -110.0f / swingFrames, 1e-3f);
    const Pose keyOut = door->keyModel->actor->getGlobalPose();
    EXPECT_LT(glm::distance(keyOut.p, keyStart.p), 1e-5f);

    drawFrames(swingFrames - 2);
    EXPECT_TRUE(door->doorOpening);
    drawFrames(1);
    EXPECT_FALSE(door->doorOpening);
    EXPECT_NEAR(leafDegrees(), -110.0f, 1e-3f);
    EXPECT_EQ(door->actor->getGlobalPose().p, glm::vec3(0.0f));

    drawFrames(5); // open for good
    EXPECT_NEAR(leafDegrees(), -110.0f, 1e-3f);
    alSourceRewind(door->source);
    door->interact(*gui);
    EXPECT_EQ(state(), AL_INITIAL);
    EXPECT_EQ(door->getInteractionText(*gui), "");
}

TEST_F(DoorTest, ALongFrameEndsTheKeyAndSwingsByItsWholeTimeNotTheSurplus)
{
    gui->hasKey = true;
    door->interact(*gui);
    drawFrames(keyFrames - 1);
    drawFrames(1, 0.25f); // 0.0625 s of key path left
    // The unlock sound outlasts the turn; the open sound replaces it.
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(attached(), ALint(door->openBuffer));
    EXPECT_EQ(state(), AL_PLAYING);
    EXPECT_FALSE(door->keyTurning);
    EXPECT_TRUE(door->doorOpening);
    EXPECT_NEAR(leafDegrees(), -110.0f * 0.25f, 1e-3f);
}

TEST_F(DoorTest, ThePlayerPassesWhereTheClosedLeafStoodOnlyAfterTheSwing)
{
    addGround();

    // Walks 1.5 s along +x through the middle of the closed leaf's place (the leaf spans
    // z from -0.96 to 0 at x = 0 and swings towards +x); returns where the player ends.
    CharacterController& body = *camera->controller;
    auto walkThrough = [&] {
        body.setFootPosition(glm::dvec3(-1.0, 0.0, -0.48));
        const float dt = 1.0f / 60.0f;
        for (int i = 0; i < 90; ++i)
            body.move(glm::vec3(2.0f * dt, -9.81f * dt, 0.0f), 0.01f, dt, camera->movementFilters);
        return float(body.getFootPosition().x);
    };

    EXPECT_LT(walkThrough(), 0.0f);
    gui->hasKey = true;
    door->interact(*gui);
    drawFrames(keyFrames - 1);
    EXPECT_LT(walkThrough(), 0.0f); // the key turns, the leaf still stands shut
    drawFrames(1 + swingFrames);
    ASSERT_FALSE(door->doorOpening);
    EXPECT_GT(walkThrough(), 1.5f);
}

TEST_F(DoorTest, TheSwingingLeafPushesThePlayerAsideAlikeAtEveryFrameRate)
{
    addGround();

    // The player stands in the leaf's way as it swings towards +x, near the hinge, in the
    // middle and near the edge; the frame loop's order: the player moves, then the frame
    // is drawn. Down to a stall of seconds, where the whole swing is one frame.
    CharacterController& body = *camera->controller;
    auto standThrough = [&](float dt, float z) {
        door->actor->setGlobalPose(Pose{});
        door->keyPath->reset();
        door->doorPath->reset();
        door->unlocked = false;
        body.setFootPosition(glm::dvec3(0.35, 0.0, z));
        body.move(glm::vec3(0.0f, -0.1f, 0.0f), 0.01f, frame, camera->movementFilters);
        gui->hasKey = true;
        door->interact(*gui);
        double lowest = 0.0, highest = 0.0;
        for (float t = 0.0f; t < 3.5f; t += dt) {
            body.move(glm::vec3(0.0f, -9.81f * dt, 0.0f), 0.01f, dt, camera->movementFilters);
            door->draw(dt);
            lowest = std::min(lowest, body.getFootPosition().y);
            highest = std::max(highest, body.getFootPosition().y);
        }
        body.move(glm::vec3(0.0f, -9.81f * dt, 0.0f), 0.01f, dt, camera->movementFilters);
        EXPECT_NEAR(leafDegrees(), -110.0f, 1e-3f);
        EXPECT_GT(lowest, -0.01);
        EXPECT_LT(highest, 0.01) << "never lifted onto the leaf";
        return glm::dvec3(body.getFootPosition());
    };
    for (const float z : {-0.3f, -0.6f, -0.9f}) {
        const glm::dvec3 reference = standThrough(frame, z);
        SCOPED_TRACE(testing::Message() << "standing at z " << z << ", pushed to " << reference.x << " "
                                        << reference.z << " at 1/60 s");
        EXPECT_GT(reference.x, 0.35) << "pushed along the swing";
        for (const float dt : {1.0f / 360.0f, 1.0f / 10.0f, 1.0f / 4.0f, 1.0f / 2.0f, 3.0f}) {
            const glm::dvec3 end = standThrough(dt, z);
            EXPECT_LT(glm::distance(glm::dvec2(end.x, end.z), glm::dvec2(reference.x, reference.z)), 0.05)
                << "frame " << dt << " s: " << end.x << " " << end.z;
        }
    }
}

namespace {

class DoorGameTest : public GameTest {};

} // namespace

// The whole game through its own passes and input callbacks: the mouse turns the view
// onto the key and the door, clicks take and unlock, and the render pass plays the
// unlocking and the swing with the frame times it is given.
TEST_F(DoorGameTest, TakeTheKeyThenUnlockTheDoorWithTheMouse)
{
    // The puzzle's fixed parts stand far off; the key hangs ahead of the eye, the door
    // to the right of it.
    const std::string far = " = 40 0 40 1 0 0 0\n";
    const std::string level = writeFixture(
        "door_game.ini", "[ElevatorDoors]\n0" + far + "[ElectricBox]\n0" + far + "[ButtonPanel]\n0" + far +
                             "[Resistance]\nshown" + far + "hidden" + far + "[Button]\nshown" + far + "hidden" + far +
                             "[Key]\ntype = 7\npath = assets/objects/key.obj\nsize = 1\nload = 1\n"
                             "0 = 0 1.1 -1 1 0 0 0\n"
                             "[Door]\ntype = 4\npath = assets/objects/door.obj\nsize = 1\nload = 1\n"
                             "0 = 1.2 -0.5 0.48 1 0 0 0\n");
    game->firstPass(level);
    addFloor();
    game->play(0.5f, step);

    Door3D* door = nullptr;
    for (Object3D* object : objects)
        if (auto* found = dynamic_cast<Door3D*>(object))
            door = found;
    ASSERT_NE(door, nullptr);

    game->sendCursor(100.0, 100.0); // the first event only aims
    ASSERT_NE(focusedInteractable, nullptr);
    EXPECT_EQ(gui->messageText.text, "Take Key");
    game->sendMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    game->sendMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
    EXPECT_TRUE(gui->hasKey);
    EXPECT_EQ(gui->messageText.text, "");

    game->sendCursor(1000.0, 100.0); // 90 degrees to the right: along +x
    EXPECT_EQ(focusedInteractable, door);
    EXPECT_EQ(gui->messageText.text, "I'm lucky! The key fits the lock perfectly.");
    game->sendMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    EXPECT_TRUE(door->keyTurning);
    EXPECT_EQ(gui->messageText.text, "");

    game->play(1.75f, 0.125f);
    EXPECT_FALSE(door->keyTurning);
    EXPECT_TRUE(door->doorOpening);
    game->play(1.0f, 0.125f);
    EXPECT_FALSE(door->doorOpening);
    const Quat q = door->actor->getGlobalPose().q;
    EXPECT_NEAR(2.0f * std::atan2(q.y, q.w) / 0.01745329f, -110.0f, 1e-3f);
}
