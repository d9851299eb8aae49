// The shipped level as the game builds it in its first pass, played through the game
// driver with a fixed frame time: the player walks with the movement keys and turns
// with the cursor, as a player would. The rooms, openings and obstacles named here are
// those of the building the asset generator makes (tools/assetgen/ModelBuilding.cpp).

#include "test_game_fixture.h"

#include "app/Globals.h"
#include "physics/Actor.h"
#include "player/Camera.h"
#include "render/Material.h"
#include "world/Dynamic3D.h"
#include "world/Object3D.h"

#include <AL/al.h>
#include <GLFW/glfw3.h>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <numbers>
#include <vector>

namespace {

// Floor plan of a room: its inside, walls excluded.
struct Room {
    const char* name;
    float x0, x1, z0, z1;
    bool contains(glm::vec3 p) const { return p.x > x0 && p.x < x1 && p.z > z0 && p.z < z1; }
};

constexpr Room corridor{"start corridor", -1.0f, 1.0f, -0.8f, 3.0f};
constexpr Room hall{"hall", -4.45f, 4.0f, -6.0f, -1.0f};
constexpr Room lobby{"elevator lobby", -7.85f, -4.65f, -4.6f, 2.2f};
constexpr Room flooded{"flooded room", 4.2f, 10.0f, -9.0f, -1.0f};
constexpr Room office{"office", 4.2f, 8.0f, -13.0f, -9.2f};

// The walkable heights: the tiled floors at 0, the water surface of the flooded room.
constexpr float floorHeight = 0.0f;
constexpr float waterHeight = -0.05f;

constexpr float degreesPerCursorUnit = 0.1f; // the cursor callback's turn rate

// Two physics steps per pass: the game at 30 frames a second. Few passes keep the tests
// quick, and the player still moves at most 0.2 m per pass.
constexpr float frameTime = 1.0f / 30.0f;
// While the player stands still, six physics steps per pass: the bodies see the same
// fixed steps, only fewer frames are drawn.
constexpr float idleFrameTime = 0.1f;

class ShippedLevelTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (HasFatalFailure())
            return;
        game->firstPass();
    }

    // Turns the view to this yaw (degrees; -90 looks along -z) with one cursor move.
    void turnTo(float yaw)
    {
        if (firstCursorEvent)
            game->sendCursor(lastCursorX, lastCursorY);
        const float turn = std::remainder(yaw - camera->yaw, 360.0f);
        game->sendCursor(lastCursorX + turn / degreesPerCursorUnit, lastCursorY);
    }

    // Walks (W, with Shift when running) towards a point of the floor, turning towards it
    // before every pass, until the feet are within one pass's way of it. Fails when the
    // way is blocked.
    void walkTo(glm::vec3 target, bool run = true)
    {
        const float arrived = run ? 0.25f : 0.15f;
        for (int i = 0; i < 300; ++i) {
            glm::vec3 way = target - foot();
            way.y = 0.0f;
            if (glm::length(way) < arrived)
                return;
            turnTo(glm::degrees(std::atan2(way.z, way.x)));
            game->pass(frameTime, WalkForward, run);
        }
        FAIL() << "stuck at " << foot().x << " " << foot().z << " on the way to " << target.x << " " << target.z;
    }

    // The sample of the footstep played last (the sources take turns).
    ALuint lastFootstepSample() const
    {
        ALint buffer = 0;
        alGetSourcei(camera->footstepSources[1 - camera->nextStepSource], AL_BUFFER, &buffer);
        return static_cast<ALuint>(buffer);
    }

    std::vector<Object3D*> crates() const
    {
        std::vector<Object3D*> found;
        for (Object3D* object : objects)
            if (dynamic_cast<Dynamic3D*>(object) != nullptr)
                found.push_back(object);
        return found;
    }
};

bool oneOf(ALuint sample, const ALuint (&set)[5])
{
    return std::find(std::begin(set), std::end(set), sample) != std::end(set);
}

// Every copy of a model reads its material library again, and many libraries name the
// same pictures; the level still holds one texture per picture file, not one per use.
TEST_F(ShippedLevelTest, EachPictureFileBecomesOneTexture)
{
    std::set<GLuint> textures;
    size_t uses = 0;
    for (const Object3D* object : objects)
        for (const Mesh& mesh : object->meshes)
            for (const auto& [has, name] : {std::pair{mesh.material->hasDiffuseTextureMap, mesh.material->diffuseTextureMap},
                                            std::pair{mesh.material->hasNormalTextureMap, mesh.material->normalTextureMap}})
                if (has) {
                    textures.insert(name);
                    ++uses;
                }
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator("assets/objects/textures"))
        files.insert(entry.path().filename().string());
    EXPECT_GT(uses, 2 * files.size()) << "the level names its pictures many times over";
    EXPECT_LE(textures.size(), files.size());
    for (GLuint texture : textures)
        EXPECT_TRUE(glIsTexture(texture)) << texture;
}

TEST_F(ShippedLevelTest, ThePlayerWalksFromTheStartIntoEveryRoomThatNeedsNoKey)
{
    game->play(0.5f, idleFrameTime); // land on the corridor floor
    ASSERT_TRUE(corridor.contains(foot()));
    EXPECT_NEAR(foot().y, floorHeight, 0.05f);

    // Each leg ends inside the next room; the corners keep clear of the furniture. The
    // last footstep of each leg sounds like the ground of that room.
    struct Leg {
        std::vector<glm::vec3> way;
        const Room& room;
        float ground;
    };
    const Leg tour[] = {
        {{{0.0f, 0, -2.5f}}, hall, floorHeight},
        {{{-3.8f, 0, -3.3f}, {-5.6f, 0, -3.3f}}, lobby, floorHeight},
        {{{-3.8f, 0, -3.4f}, {3.0f, 0, -3.4f}, {5.0f, 0, -3.4f}, {6.0f, 0, -5.0f}, {8.5f, 0, -5.0f}}, flooded,
         waterHeight},
        {{{6.2f, 0, -5.0f}, {6.2f, 0, -8.4f}, {6.2f, 0, -11.2f}}, office, floorHeight},
    };
    for (const Leg& leg : tour) {
        SCOPED_TRACE(leg.room.name);
        for (const glm::vec3& point : leg.way) {
            walkTo(point);
            ASSERT_FALSE(HasFatalFailure());
        }
        EXPECT_TRUE(leg.room.contains(foot())) << foot().x << " " << foot().z;
        EXPECT_NEAR(foot().y, leg.ground, 0.05f);
        const bool water = leg.ground == waterHeight;
        EXPECT_EQ(camera->onConcrete, !water);
        EXPECT_TRUE(oneOf(lastFootstepSample(), water ? camera->waterStepBuffers : camera->concreteStepBuffers));
    }
    EXPECT_FALSE(game->glErrorReported);
}

TEST_F(ShippedLevelTest, ALooseCrateFallsRestsAndIsPushedByTheWalkingPlayer)
{
    const std::vector<Object3D*> loose = crates();
    ASSERT_FALSE(loose.empty());

    // The crates as placed settle where they stand: none sinks, drifts or stays awake.
    std::vector<glm::vec3> placed;
    for (const Object3D* crate : loose)
        placed.push_back(crate->actor->getGlobalPose().p);
    game->play(2.0f, idleFrameTime);
    for (size_t i = 0; i < loose.size(); ++i) {
        const glm::vec3 now = loose[i]->actor->getGlobalPose().p;
        EXPECT_LT(glm::distance(now, placed[i]), 0.1f) << i;
        EXPECT_LT(glm::length(loose[i]->actor->getLinearVelocity()), 0.05f) << i;
    }

    // One crate held a hand's width over the middle of the hall falls onto the tiles and
    // comes to rest standing on them (the crate is half a metre high).
    Object3D& crate = *loose.front();
    const glm::vec3 drop(1.0f, 0.4f, -3.8f);
    crate.actor->setGlobalPose(Pose(drop));
    game->pass(frameTime);
    EXPECT_LT(crate.actor->getGlobalPose().p.y, drop.y);
    game->play(2.0f, idleFrameTime);
    const glm::vec3 rest = crate.actor->getGlobalPose().p;
    EXPECT_NEAR(rest.y, floorHeight + 0.25f, 0.02f);
    EXPECT_NEAR(rest.x, drop.x, 0.05f);
    EXPECT_NEAR(rest.z, drop.z, 0.05f);
    EXPECT_LT(glm::length(crate.actor->getLinearVelocity()), 0.05f);

    // The player walks up behind it and on along -z: the crate goes ahead of them, along
    // the floor.
    walkTo({1.0f, 0, -1.6f}, false);
    ASSERT_FALSE(HasFatalFailure());
    turnTo(-90.0f);
    for (int i = 0; i < 30; ++i)
        game->pass(frameTime, WalkForward);
    const glm::vec3 pushed = crate.actor->getGlobalPose().p;
    EXPECT_LT(pushed.z, rest.z - 0.3f);
    EXPECT_NEAR(pushed.x, rest.x, 0.3f);
    EXPECT_NEAR(pushed.y, rest.y, 0.05f);
    // The player stays behind it, never inside it.
    EXPECT_GT(foot().z, pushed.z + 0.2f);
}

} // namespace
