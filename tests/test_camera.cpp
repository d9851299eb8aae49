// The player's Camera on real Bullet and real OpenAL (null back end): construction,
// walking speeds and directions, step timing and the alternating footstep sources, the
// water samples, listener and head bob, riding, the neon flicker and the light uniforms
// read back from the real scene program.

#include "app/Globals.h"
#include "app/Physics.h"
#include "player/Camera.h"
#include "player/Flicker.h"
#include "render/Shader.h"
#include "support/ChildProcess.h"
#include "support/GlContext.h"
#include "test_physics_fixtures.h"

#include <AL/alut.h>
#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

constexpr float frame = 1.0f / 60.0f;
constexpr float floorTop = -0.5f; // the start position's capsule (centre 0.5) settles on it
const FilterData solid{1, 0, 0, 0};
const FilterData waterMark{0, 0, 0, 4};

glm::vec3 listenerPosition()
{
    glm::vec3 p;
    alGetListener3f(AL_POSITION, &p.x, &p.y, &p.z);
    return p;
}

ALint sourceInt(ALuint source, ALenum what)
{
    ALint value = 0;
    alGetSourcei(source, what, &value);
    return value;
}

bool holds(const ALuint (&set)[5], ALint buffer)
{
    return std::find(std::begin(set), std::end(set), ALuint(buffer)) != std::end(set);
}

// Sound and physics come up and go down with every test, so a test can also fork
// cleanly (no sound mixer thread alive in the parent).
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(alutInit(nullptr, nullptr)) << alutGetErrorString(alutGetError());
        initPhysics();
        deltaTime = frame;
    }
    void TearDown() override
    {
        player.reset();
        camera = nullptr;
        releasePhysics();
        alutExit();
    }

    // A closed box from lo to hi in the global scene, solid, with the given simulation words.
    Actor* addSlab(const glm::vec3& lo, const glm::vec3& hi, const FilterData& simulation = {})
    {
        physics_test::Mesh mesh;
        mesh.box(lo, hi);
        Shape* shape = scene->createTriangleMeshShape(mesh.positions, mesh.indices, {0.5f, 0.6f});
        shape->setQueryFilterData(solid);
        shape->setSimulationFilterData(simulation);
        Actor* actor = scene->createStaticActor(Pose{});
        actor->attachShape(*shape);
        scene->addActor(*actor);
        return actor;
    }
    void addFloor() { addSlab({-50.0f, floorTop - 0.5f, -50.0f}, {50.0f, floorTop, 50.0f}); }

    // The camera as the start-up makes it, settled on whatever lies below.
    Camera& makeCamera()
    {
        player.reset(createCamera());
        camera = player.get();
        for (int i = 0; i < 30; ++i)
            player->update(frame);
        return *player;
    }

    // Frames of the game's walking: walk, then the body's update.
    void walkFrames(int frames, uint8_t flags, bool run = false)
    {
        for (int i = 0; i < frames; ++i) {
            player->walk(flags, run);
            player->update(frame);
        }
    }

    glm::dvec3 foot() const { return player->controller->getFootPosition(); }

    std::unique_ptr<Camera> player;
};

TEST_F(CameraTest, ConstructionSetsViewSoundsAndBody)
{
    Camera& c = makeCamera();

    const float t = std::tan(50.0f * 0.01745329f / 2.0f);
    const float aspect = 1280.0f / 720.0f;
    glm::mat4 expected(0.0f);
    expected[0][0] = 1.0f / (aspect * t);
    expected[1][1] = 1.0f / t;
    expected[2][2] = -1.002002f;
    expected[2][3] = -1.0f;
    expected[3][2] = -0.2002002f;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            EXPECT_FLOAT_EQ(c.projection[column][row], expected[column][row]) << column << "," << row;

    EXPECT_NEAR(glm::distance(c.front, glm::vec3(0.0f, 0.0f, -1.0f)), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::distance(c.right, glm::vec3(1.0f, 0.0f, 0.0f)), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::distance(c.up, glm::vec3(0.0f, 1.0f, 0.0f)), 0.0f, 1e-6f);
    EXPECT_EQ(c.yaw, -90.0f);
    EXPECT_EQ(c.pitch, 0.0f);
    EXPECT_TRUE(c.flashlightOn);
    EXPECT_TRUE(c.neonTubeOff);
    EXPECT_EQ(c.neonFlickerTimer, 1.0f);
    // The start-up's flashlight values.
    EXPECT_EQ(c.brightness, 1.0f);
    EXPECT_EQ(c.flashlightIntensity, glm::vec3(1.0f, 1.0f, 0.95f));
    EXPECT_EQ(c.innerCutOffDegrees, 0.0f);
    EXPECT_EQ(c.outerCutOffDegrees, 25.0f);
    EXPECT_EQ(c.flashlightAttenuation, glm::vec3(1.0f, 0.045f, 0.0075f));

    // Every sample loaded, none twice.
    std::vector<ALuint> buffers(std::begin(c.concreteStepBuffers), std::end(c.concreteStepBuffers));
    buffers.insert(buffers.end(), std::begin(c.waterStepBuffers), std::end(c.waterStepBuffers));
    buffers.push_back(c.humBuffer);
    for (ALuint buffer : buffers)
        EXPECT_TRUE(alIsBuffer(buffer) && buffer != 0);
    std::sort(buffers.begin(), buffers.end());
    EXPECT_EQ(std::adjacent_find(buffers.begin(), buffers.end()), buffers.end());

    for (ALuint source : c.footstepSources) {
        glm::vec3 p;
        alGetSource3f(source, AL_POSITION, &p.x, &p.y, &p.z);
        EXPECT_EQ(p, glm::vec3(0.0f, -1.6f, 0.0f));
        EXPECT_EQ(sourceInt(source, AL_SOURCE_RELATIVE), AL_TRUE);
        EXPECT_EQ(sourceInt(source, AL_SOURCE_STATE), AL_INITIAL);
    }

    glm::vec3 hum;
    alGetSource3f(c.humSource, AL_POSITION, &hum.x, &hum.y, &hum.z);
    EXPECT_EQ(hum, glm::vec3(-6.0f, 1.8f, 0.0f));
    EXPECT_EQ(sourceInt(c.humSource, AL_SOURCE_RELATIVE), AL_FALSE);
    EXPECT_EQ(sourceInt(c.humSource, AL_LOOPING), AL_TRUE);
    EXPECT_EQ(sourceInt(c.humSource, AL_BUFFER), ALint(c.humBuffer));
    EXPECT_EQ(sourceInt(c.humSource, AL_SOURCE_STATE), AL_INITIAL);

    const CharacterControllerDesc& desc = c.controller->getDesc();
    EXPECT_EQ(desc.radius, 0.2f);
    EXPECT_EQ(desc.height, 1.29f);
    EXPECT_EQ(desc.stepOffset, 0.25f);
    EXPECT_EQ(desc.contactOffset, 0.005f);
    EXPECT_EQ(desc.climbingMode, ConstrainedClimbing);
    EXPECT_EQ(desc.material.friction, 1.0f);
    EXPECT_EQ(desc.material.restitution, 0.05f);
    EXPECT_EQ(desc.reportCallback, &c);
    EXPECT_EQ(desc.behaviorCallback, c.characterCallback.get());
    EXPECT_EQ(c.movementFilters.data, (FilterData{1, 0, 0, 0}));
    EXPECT_TRUE(c.movementFilters.includeStatic && c.movementFilters.includeDynamic);
    // Nothing below: the body has fallen freely at 9.81 m/s for the 30 settling frames.
    EXPECT_NEAR(c.controller->getPosition().y, 0.5 - 30 * 9.81 * frame, 1e-3);
}

TEST_F(CameraTest, FirstFootstepSampleComesFromTheFixedSeed)
{
    // Without ground nothing reports a hit, so source 0 still waits with the constructor's
    // draw and source 1 with nothing.
    player.reset(createCamera());
    std::mt19937 reference(5489u);
    const int firstChoice = std::uniform_int_distribution<int>(0, 4)(reference);
    EXPECT_EQ(player->stepSamples[0], player->concreteStepBuffers[firstChoice]);
    EXPECT_EQ(player->stepSamples[1], 0u);
    EXPECT_EQ(listenerPosition(), glm::vec3(0.0f, 0.5f, 0.0f)); // the start position
}

TEST_F(CameraTest, WalkingSpeedsAndDirections)
{
    const float d = std::sqrt(0.5f);
    struct Case {
        const char* name;
        uint8_t flags;
        bool run;
        float pitch;
        glm::vec2 velocity; // expected x, z in m/s at yaw -90 (front -z, right +x)
    };
    const Case cases[] = {
        {"forward", WalkForward, false, 0.0f, {0.0f, -3.0f}},
        {"forward running", WalkForward, true, 0.0f, {0.0f, -6.0f}},
        {"backward", WalkBackward, false, 0.0f, {0.0f, 2.1f}},
        {"backward running", WalkBackward, true, 0.0f, {0.0f, 4.2f}},
        {"left", WalkLeft, false, 0.0f, {-2.1f, 0.0f}},
        {"right", WalkRight, false, 0.0f, {2.1f, 0.0f}},
        {"forward right", WalkForward | WalkRight, false, 0.0f, {2.1f * d, -2.1f * d}},
        {"backward left running", WalkBackward | WalkLeft, true, 0.0f, {-4.2f * d, 4.2f * d}},
        {"forward and backward cancel", WalkForward | WalkBackward, false, 0.0f, {0.0f, 0.0f}},
        {"left and right cancel", WalkLeft | WalkRight, false, 0.0f, {0.0f, 0.0f}},
        {"forward looking down", WalkForward, false, -89.0f, {0.0f, -3.0f}},
        {"right looking up", WalkRight, false, 89.0f, {2.1f, 0.0f}},
    };
    addFloor();
    Camera& c = makeCamera();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c.pitch = k.pitch;
        c.updateVectors();
        const glm::dvec3 before = foot();
        const float phaseBefore = c.bobPhase;
        walkFrames(60, k.flags, k.run);
        const glm::dvec3 moved = foot() - before;
        EXPECT_NEAR(moved.x, k.velocity.x, 0.02);
        EXPECT_NEAR(moved.z, k.velocity.y, 0.02);
        EXPECT_NEAR(moved.y, 0.0, 1e-3);
        // The phase goes on even when the keys cancel.
        EXPECT_NE(c.bobPhase, phaseBefore);
    }
}

TEST_F(CameraTest, StepsFallDueAtEachSignChangeOfThePhase)
{
    struct Case {
        const char* name;
        uint8_t flags;
        bool run;
        double interval; // seconds between steps
    };
    const double pi = std::numbers::pi;
    const Case cases[] = {
        {"walking forward", WalkForward, false, pi / 4.5},
        {"running forward", WalkForward, true, pi / 9.0},
        {"walking sideways", WalkLeft, false, pi / (4.5 * 0.7)},
        {"forward and backward held", WalkForward | WalkBackward, false, pi / (4.5 * 0.7)},
    };
    addFloor();
    // Ten seconds at each frame time; a frame plays one step at most, so the slowest
    // frames (a step every 0.35 s running) stop at 1/5 s.
    for (const float dt : {frame, 1.0f / 5.0f, 1.0f / 10.0f, 1.0f / 144.0f, 1.0f / 360.0f})
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << k.name << ", frame " << dt << " s");
            Camera& c = makeCamera();
            std::vector<int> stepFrames;
            const int frames = int(std::lround(10.0f / dt));
            for (int i = 1; i <= frames; ++i) {
                deltaTime = dt;
                c.walk(k.flags, k.run);
                const int before = c.nextStepSource;
                c.update(dt);
                if (c.nextStepSource != before)
                    stepFrames.push_back(i);
                EXPECT_FALSE(c.stepDue); // every due step is played in the same frame
            }
            const auto expectedSteps = size_t(frames * dt / k.interval);
            EXPECT_NEAR(double(stepFrames.size()), double(expectedSteps), 1.0);
            for (size_t s = 0; s < stepFrames.size(); ++s)
                EXPECT_NEAR(stepFrames[s] * dt, (s + 1) * k.interval, dt + 1e-4) << "step " << s;
        }
}

TEST_F(CameraTest, RunningAtTwoFramesASecondSoundsAStepInEveryFrame)
{
    // Each half-second frame runs the phase on by 4.5 radians, past one or two sign
    // changes: two in one frame are still a step, not none.
    addFloor();
    Camera& c = makeCamera();
    for (int i = 0; i < 20; ++i) {
        deltaTime = 0.5f;
        c.walk(WalkForward, true);
        const int before = c.nextStepSource;
        c.update(0.5f);
        EXPECT_NE(c.nextStepSource, before) << "frame " << i;
    }
}

TEST_F(CameraTest, NoStepsAndNoBobWithoutWalking)
{
    addFloor();
    Camera& c = makeCamera();
    walkFrames(20, WalkForward);
    const float phase = c.bobPhase;
    const glm::mat4 view = c.getViewMatrix();
    for (int i = 0; i < 120; ++i)
        c.update(frame);
    EXPECT_EQ(c.bobPhase, phase);
    EXPECT_EQ(c.nextStepSource, 0);
    EXPECT_EQ(c.getViewMatrix(), view); // the head keeps its last sideways offset
}

TEST_F(CameraTest, TheTwoSourcesAlternate)
{
    addFloor();
    Camera& c = makeCamera();
    const ALuint* s = c.footstepSources;
    // One step: source 0 plays, source 1 waits with a sample for the next one. (Every
    // touch of the ground draws both waiting samples anew.)
    walkFrames(43, WalkForward);
    ASSERT_EQ(c.nextStepSource, 1);
    EXPECT_NE(sourceInt(s[0], AL_SOURCE_STATE), AL_INITIAL);
    EXPECT_TRUE(holds(c.concreteStepBuffers, sourceInt(s[0], AL_BUFFER)));
    EXPECT_EQ(sourceInt(s[1], AL_SOURCE_STATE), AL_INITIAL);
    EXPECT_TRUE(holds(c.concreteStepBuffers, ALint(c.stepSamples[1])));
    // The second step plays source 1.
    walkFrames(42, WalkForward);
    ASSERT_EQ(c.nextStepSource, 0);
    EXPECT_NE(sourceInt(s[1], AL_SOURCE_STATE), AL_INITIAL);
    EXPECT_TRUE(holds(c.concreteStepBuffers, sourceInt(s[1], AL_BUFFER)));
    // Steps change no OpenAL state they may not: a buffer swap on a sounding source
    // would be refused with an error.
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(CameraTest, WaterMarkedGroundPicksTheWaterSamples)
{
    // Concrete up to x = 1, water beyond, the same height.
    addSlab({-5.0f, floorTop - 0.5f, -5.0f}, {1.0f, floorTop, 5.0f});
    addSlab({1.0f, floorTop - 0.5f, -5.0f}, {8.0f, floorTop, 5.0f}, waterMark);
    Camera& c = makeCamera();
    EXPECT_TRUE(c.onConcrete);
    for (ALuint sample : c.stepSamples)
        EXPECT_TRUE(holds(c.concreteStepBuffers, ALint(sample)));

    walkFrames(90, WalkRight); // 2.1 m/s for 1.5 s: well onto the water
    ASSERT_GT(foot().x, 2.0);
    EXPECT_FALSE(c.onConcrete);
    for (ALuint sample : c.stepSamples)
        EXPECT_TRUE(holds(c.waterStepBuffers, ALint(sample)));
    // The steps played on the water sounded water.
    const int played = 1 - c.nextStepSource;
    EXPECT_TRUE(holds(c.waterStepBuffers, sourceInt(c.footstepSources[played], AL_BUFFER)));

    walkFrames(120, WalkLeft);
    ASSERT_LT(foot().x, 0.0);
    EXPECT_TRUE(c.onConcrete);
    for (ALuint sample : c.stepSamples)
        EXPECT_TRUE(holds(c.concreteStepBuffers, ALint(sample)));
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(CameraTest, ListenerAtTheEyeWithoutBobAndViewSwaysSideways)
{
    addFloor();
    Camera& c = makeCamera();
    c.yaw = 30.0f;
    c.pitch = -20.0f;
    c.updateVectors();
    walkFrames(10, WalkForward); // the phase is now well away from 0 and pi
    ASSERT_GT(std::abs(std::sin(c.bobPhase)), 0.5f);

    const glm::vec3 eye = glm::vec3(foot()) + glm::vec3(0.0f, 1.6f, 0.0f);
    EXPECT_NEAR(glm::distance(listenerPosition(), eye), 0.0f, 1e-5f);
    float orientation[6];
    alGetListenerfv(AL_ORIENTATION, orientation);
    EXPECT_NEAR(glm::distance(glm::vec3(orientation[0], orientation[1], orientation[2]), c.front), 0.0f, 1e-6f);
    EXPECT_EQ(glm::vec3(orientation[3], orientation[4], orientation[5]), glm::vec3(0.0f, 1.0f, 0.0f));

    const glm::mat4 view = c.getViewMatrix();
    const glm::vec3 viewEye = glm::vec3(glm::inverse(view)[3]);
    const glm::vec3 sway = viewEye - eye;
    EXPECT_NEAR(sway.y, 0.0f, 1e-5f); // never up and down
    EXPECT_NEAR(glm::length(sway), std::abs(std::sin(c.bobPhase)) / 12.0f, 1e-5f);
    EXPECT_NEAR(glm::length(glm::cross(sway, c.right)), 0.0f, 1e-5f); // along right
    // It looks along front with up as up.
    EXPECT_NEAR(glm::distance(-glm::vec3(view[0][2], view[1][2], view[2][2]), c.front), 0.0f, 1e-5f);
}

TEST_F(CameraTest, UpdateVectorsFollowsYawAndPitch)
{
    struct Case {
        float yaw, pitch;
        glm::vec3 front;
    };
    const float h = std::sqrt(0.5f);
    const Case cases[] = {{-90.0f, 0.0f, {0.0f, 0.0f, -1.0f}}, {0.0f, 0.0f, {1.0f, 0.0f, 0.0f}},
                          {90.0f, 45.0f, {0.0f, h, h}},       {180.0f, -45.0f, {-h, -h, 0.0f}},
                          {-90.0f + 720.0f, 0.0f, {0.0f, 0.0f, -1.0f}}};
    player.reset(createCamera());
    Camera& c = *player;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.yaw << " " << k.pitch);
        c.yaw = k.yaw;
        c.pitch = k.pitch;
        c.updateVectors();
        EXPECT_NEAR(glm::distance(c.front, k.front), 0.0f, 1e-5f);
        EXPECT_NEAR(c.right.y, 0.0f, 1e-6f); // always horizontal
        EXPECT_NEAR(glm::length(c.right), 1.0f, 1e-6f);
        EXPECT_NEAR(glm::dot(c.up, c.front), 0.0f, 1e-6f);
        EXPECT_NEAR(glm::dot(c.up, c.right), 0.0f, 1e-6f);
        EXPECT_GT(c.up.y, 0.0f);
    }
}

TEST_F(CameraTest, RidesOnAMovingPlatform)
{
    Actor* platform = addSlab({-2.0f, -0.2f, -2.0f}, {2.0f, 0.0f, 2.0f});
    platform->setGlobalPose(Pose(glm::vec3(0.0f, floorTop, 0.0f)));
    Camera& c = makeCamera();
    const glm::dvec3 before = foot();
    for (int i = 1; i <= 60; ++i) {
        platform->setGlobalPose(Pose(glm::vec3(0.0f, floorTop + 2.0f * float(i) / 60.0f, 0.0f)));
        c.update(frame);
    }
    EXPECT_NEAR(foot().y - before.y, 2.0, 0.02);
}

TEST_F(CameraTest, NeonFlickerStandsStillUntilPowerReturns)
{
    player.reset(createCamera());
    Camera& c = *player;
    for (int i = 0; i < 200; ++i)
        c.updateNeonFlicker(0.1f);
    EXPECT_EQ(c.neonFlickerTimer, 1.0f);

    c.neonTubeOff = false;
    struct Case {
        float timer, dt;
        float lo, hi; // the timer afterwards lies in [lo, hi); lo == hi means exactly lo
    };
    const Case cases[] = {
        {0.5f, 0.1f, 0.4f, 0.4f},   // lit phase runs down
        {0.0f, 0.0f, 0.0f, 0.0f},   // zero is lit and stays
        {0.05f, 0.1f, -0.1f, 0.3f}, // lit phase ends: next phase up to 0.3 s
        {-0.5f, 0.1f, -0.4f, -0.4f}, // dark phase runs down
        {-0.05f, 0.1f, -0.1f, 0.9f}, // dark phase ends: next phase up to 0.9 s
        {-0.1f, 0.1f, -0.1f, 0.9f},  // reaching exactly zero ends it too
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.timer << " " << k.dt);
        for (int draw = 0; draw < 50; ++draw) {
            c.neonFlickerTimer = k.timer;
            c.updateNeonFlicker(k.dt);
            if (k.lo == k.hi) {
                EXPECT_FLOAT_EQ(c.neonFlickerTimer, k.lo);
            } else {
                EXPECT_GE(c.neonFlickerTimer, k.lo);
                EXPECT_LT(c.neonFlickerTimer, k.hi);
            }
        }
    }
}

TEST(CameraFailure, AControllerThatCannotBeMadeEndsTheGame)
{
    const ChildResult r = runInChild([] {
        alutInit(nullptr, nullptr);
        initPhysics();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        Camera broken(50.0f, 1.0f, glm::vec3(nan, 0.5f, 0.0f));
    });
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.output, "createController failed!\nPress ENTER to close this window.\n");
}

// The light uniforms as the real scene program receives them.
class CameraUniformsTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        if (HasFatalFailure())
            return; // no display or context: the test reports it, nothing more runs
        ASSERT_TRUE(alutInit(nullptr, nullptr));
        initPhysics();
        player.reset(createCamera());
        camera = player.get();
        shader = std::make_shared<Shader>("assets/shaders/phong.vert", "assets/shaders/phong.frag");
        glUseProgram(shader->programId);
    }
    void TearDown() override
    {
        glUseProgram(0);
        shader.reset();
        player.reset();
        camera = nullptr;
        releasePhysics();
        alutExit();
    }

    glm::vec3 vec3Uniform(const char* name)
    {
        const GLint location = glGetUniformLocation(shader->programId, name);
        EXPECT_GE(location, 0) << name;
        glm::vec3 v(std::numeric_limits<float>::quiet_NaN());
        glGetUniformfv(shader->programId, location, &v.x);
        return v;
    }
    float floatUniform(const char* name)
    {
        const GLint location = glGetUniformLocation(shader->programId, name);
        EXPECT_GE(location, 0) << name;
        float v = std::numeric_limits<float>::quiet_NaN();
        glGetUniformfv(shader->programId, location, &v);
        return v;
    }
    glm::mat4 matrixUniform(const char* name)
    {
        const GLint location = glGetUniformLocation(shader->programId, name);
        EXPECT_GE(location, 0) << name;
        glm::mat4 m(0.0f);
        glGetUniformfv(shader->programId, location, &m[0][0]);
        return m;
    }

    static void expectNear(const glm::vec3& actual, const glm::vec3& expected)
    {
        EXPECT_NEAR(glm::distance(actual, expected), 0.0f, 1e-5f) << actual.x << " " << actual.y << " " << actual.z;
    }

    std::unique_ptr<Camera> player;
    std::shared_ptr<Shader> shader;
};

TEST_F(CameraUniformsTest, EveryValueBeforeAndAfterPowerReturnsAndWithTheFlashlightOff)
{
    struct Case {
        const char* name;
        bool neonTubeOff;
        float neonTimer;
        bool flashlightOn;
        float pitch;
        glm::vec3 pointColor, pointPosition;
        float modifier;
        glm::vec3 intensity;
    };
    const glm::vec3 lampColor(0.5f, 0.125f, 0.0f), lampPosition(-3.95f, 1.2f, -1.75f);
    const glm::vec3 neonColor(0.7f, 0.9f, 1.0f), neonPosition(-6.0f, 1.8f, 0.0f);
    const glm::vec3 lit(1.0f, 1.0f, 0.95f), dark(0.0f);
    const Case cases[] = {
        {"no power", true, 1.0f, true, 0.0f, lampColor, lampPosition, 1.0f, lit},
        {"neon lit", false, 0.2f, true, 30.0f, neonColor, neonPosition, 1.0f, lit},
        {"neon dark", false, -0.05f, true, -89.0f, neonColor, neonPosition, 0.0f, lit},
        {"flashlight off", true, 1.0f, false, 89.0f, lampColor, lampPosition, 1.0f, dark},
    };
    Camera& c = *player;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c.neonTubeOff = k.neonTubeOff;
        c.neonFlickerTimer = k.neonTimer;
        c.flashlightOn = k.flashlightOn;
        c.pitch = k.pitch;
        c.yaw += 17.0f;
        c.updateVectors();
        c.setCameraUniforms(shader);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        expectNear(vec3Uniform("pointLights[0].color"), k.pointColor);
        expectNear(vec3Uniform("pointLights[0].position"), k.pointPosition);
        expectNear(vec3Uniform("pointLights[0].attenuation"), glm::vec3(1.0f, 0.7f, 1.8f));
        GLint count = -1;
        glGetUniformiv(shader->programId, glGetUniformLocation(shader->programId, "amountOfPointLights"), &count);
        EXPECT_EQ(count, 1);

        EXPECT_EQ(matrixUniform("viewMatrix"), c.getViewMatrix());
        EXPECT_EQ(matrixUniform("projectionMatrix"), c.projection);
        expectNear(vec3Uniform("camera.position"), glm::vec3(c.controller->getFootPosition()) + glm::vec3(0, 1.75f, 0));
        EXPECT_EQ(floatUniform("camera.brightnessModifier"), k.modifier);
        expectNear(vec3Uniform("camera.direction"), -c.front);
        EXPECT_EQ(floatUniform("camera.brightness"), 1.0f);
        expectNear(vec3Uniform("camera.intensity"), k.intensity);
        EXPECT_FLOAT_EQ(floatUniform("camera.innerCutOff"), 1.0f);
        EXPECT_NEAR(floatUniform("camera.outerCutOff"), 0.9063078f, 1e-6f);
        expectNear(vec3Uniform("camera.attenuation"), glm::vec3(1.0f, 0.045f, 0.0075f));
    }

    // With reduce_flashing the neon's dark phase and the flashlight's dim the lights to
    // half instead of putting them out; their lit phases are whole.
    settings.reduceFlashing = true;
    c.neonTubeOff = false;
    c.flashlightOn = true;
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark phases, dimmed" : "lit phases");
        c.neonFlickerTimer = dark ? -0.05f : 0.2f;
        c.flashlightDimmed = dark;
        c.setCameraUniforms(shader);
        EXPECT_EQ(floatUniform("camera.brightnessModifier"), dark ? dimmedShare : 1.0f);
        expectNear(vec3Uniform("camera.intensity"), dark ? lit * dimmedShare : lit);
    }
    settings.reduceFlashing = false;
}

} // namespace
