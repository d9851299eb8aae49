// Particle systems on a real GL context: bursts, the simulation step, the spawn ranges
// and the instanced draw.

#include "render/ParticleSystem.h"
#include "render/Shader.h"
#include "support/GlContext.h"
#include "test_render_fixtures.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

class ParticleTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        if (HasFatalFailure())
            return; // no display or context: the test reports it, nothing more runs
        directory = makeTempDirectory();
        picture = writeSolidPng(directory + "spark.png", 8, 255, 200, 120, 255);
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    // A stopped system whose particles live 50 s or more, made with one burst of
    // `burst` particles.
    ParticleSystem makeSystem(int burst, bool glowing = false, bool endless = false)
    {
        return ParticleSystem(burst, 0.45f, glm::vec3(1, 2, 3), glm::vec3(0.55f, 0.3f, 0.0f), 2.0f, 3.0f, 100.0f,
                              5.0f, glowing, endless, picture);
    }

    std::string directory;
    std::string picture;
    CameraMatrices camera;
};

// Counts calls through GLEW's entry points while installed.
int glCalls = 0;
PFNGLUSEPROGRAMPROC realUseProgram = nullptr;
PFNGLBINDVERTEXARRAYPROC realBindVertexArray = nullptr;
PFNGLBUFFERSUBDATAPROC realBufferSubData = nullptr;
PFNGLDRAWARRAYSINSTANCEDPROC realDrawArraysInstanced = nullptr;
PFNGLACTIVETEXTUREPROC realActiveTexture = nullptr;
PFNGLUNIFORM1FPROC realUniform1f = nullptr;

void GLAPIENTRY countUseProgram(GLuint program)
{
    ++glCalls;
    realUseProgram(program);
}
void GLAPIENTRY countBindVertexArray(GLuint array)
{
    ++glCalls;
    realBindVertexArray(array);
}
void GLAPIENTRY countBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    ++glCalls;
    realBufferSubData(target, offset, size, data);
}
void GLAPIENTRY countDrawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instances)
{
    ++glCalls;
    realDrawArraysInstanced(mode, first, count, instances);
}
void GLAPIENTRY countActiveTexture(GLenum unit)
{
    ++glCalls;
    realActiveTexture(unit);
}
void GLAPIENTRY countUniform1f(GLint location, GLfloat value)
{
    ++glCalls;
    realUniform1f(location, value);
}

struct CountGlCalls {
    CountGlCalls()
    {
        glCalls = 0;
        realUseProgram = std::exchange(__glewUseProgram, countUseProgram);
        realBindVertexArray = std::exchange(__glewBindVertexArray, countBindVertexArray);
        realBufferSubData = std::exchange(__glewBufferSubData, countBufferSubData);
        realDrawArraysInstanced = std::exchange(__glewDrawArraysInstanced, countDrawArraysInstanced);
        realActiveTexture = std::exchange(__glewActiveTexture, countActiveTexture);
        realUniform1f = std::exchange(__glewUniform1f, countUniform1f);
    }
    ~CountGlCalls()
    {
        __glewUseProgram = realUseProgram;
        __glewBindVertexArray = realBindVertexArray;
        __glewBufferSubData = realBufferSubData;
        __glewDrawArraysInstanced = realDrawArraysInstanced;
        __glewActiveTexture = realActiveTexture;
        __glewUniform1f = realUniform1f;
    }
};

Particle particleAt(float x, float life, float gravity = 0.0f)
{
    Particle p;
    p.position = glm::vec3(x, 0.0f, 0.0f);
    p.velocity = glm::vec3(1.0f, 2.0f, 0.0f);
    p.size = x;
    p.gravity = gravity;
    p.life = life;
    return p;
}

} // namespace

TEST_F(ParticleTest, ShortEmissionGivesExactlyOneBurst)
{
    ParticleSystem system = makeSystem(3);
    ASSERT_EQ(system.particles.size(), 3u) << "the construction burst";
    system.emissionTimeLeft = 0.5f;
    // 1/32 s frames add up exactly: 0.4375 s after frame 14, 0.46875 s after frame 15,
    // when 0.03125 s of emission are still left. The emission runs out at frame 16.
    for (int frame = 1; frame <= 40; ++frame) {
        system.draw(0.03125f, 1.0f, camera);
        EXPECT_EQ(system.particles.size(), frame < 15 ? 3u : 6u) << "frame " << frame;
    }
    EXPECT_LE(system.emissionTimeLeft, 0.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ParticleTest, LongFrameEndsAShortEmissionInsteadOfMakingItEndless)
{
    // 0.5 s of emission and a 1.5 s frame: counting on past zero would land exactly on
    // the endless marker -1 and burst for ever. The half second it was given still
    // makes its one burst inside the frame.
    ParticleSystem system = makeSystem(3);
    system.emissionTimeLeft = 0.5f;
    system.draw(1.5f, 1.0f, camera);
    for (int frame = 1; frame <= 6; ++frame)
        system.draw(0.5f, 1.0f, camera);
    EXPECT_EQ(system.emissionTimeLeft, 0.0f);
    EXPECT_EQ(system.particles.size(), 6u) << "the construction burst and one timed burst";
}

// The pick-up effect and the sparks burst at the same rate whatever the frame time,
// from 360 frames a second down to a stall.
TEST_F(ParticleTest, BurstsKeepTheirRateAtEveryFrameTime)
{
    for (const float frameTime : {1.0f / 360.0f, 1.0f / 60.0f, 0.1f, 0.3f, 0.5f}) {
        SCOPED_TRACE(frameTime);
        const int frames = static_cast<int>(std::lround(9.0f / frameTime));

        ParticleSystem endless = makeSystem(1, false, true);
        for (int frame = 0; frame < frames; ++frame)
            endless.draw(frameTime, 1.0f, camera);
        // One burst per 0.45 s over 9 s, and the construction burst; the last may fall
        // either side of the end by rounding.
        EXPECT_NEAR(static_cast<double>(endless.particles.size()), 21.0, 1.0);

        ParticleSystem pickUp = makeSystem(3);
        pickUp.emissionTimeLeft = 0.5f;
        for (int frame = 0; frame < frames; ++frame)
            pickUp.draw(frameTime, 1.0f, camera);
        EXPECT_EQ(pickUp.particles.size(), 6u) << "exactly one burst in the half second";
    }
}

TEST_F(ParticleTest, AStallMakesOnlyTheBurstsThatWouldStillBeAlive)
{
    // Particles of lifetime factor 1 live at most 2 s; with a burst every 0.45 s no more
    // than six bursts can be alive at once, however long the frame.
    ParticleSystem system(10, 0.45f, glm::vec3(0.0f), glm::vec3(0.0f), 1.0f, 0.0f, 1.0f, 5.0f, true, true, picture);
    system.particles.clear();
    system.draw(60.0f, 1.0f, camera);
    EXPECT_LE(system.particles.size(), 60u);
    EXPECT_GT(system.particles.size(), 0u) << "the latest bursts are still alive";
    for (const Particle& particle : system.particles) {
        EXPECT_GT(particle.life, 0.0f);
        EXPECT_LE(particle.life, 1.9f) << "aged by the time since its burst was due";
    }

    // The same survivors would come from making every burst and dropping the dead ones;
    // the work is what differs: only the bursts due within the last 2 s are made.
    // (due, interval, lifetime factor, fewest, most)
    struct Case {
        double due;
        float interval, lifetime;
        int64_t fewest, most;
    };
    const Case cases[] = {
        {133.0, 0.45f, 1.0f, 5, 6},          // the minute's stall above
        {2.0, 0.45f, 1.0f, 2, 2},            // an ordinary long frame: both alive
        {1e12, 0.001f, 1.0f, 2000, 2001},    // a burst every millisecond
        {1e12, 0.45f, 1e6f, 10000, 10000},   // long lives: a full system's worth
        {1e12, 0.45f, std::nanf(""), 1, 1},  // a nonsense factor: one burst
    };
    for (const Case& c : cases) {
        const int64_t made = burstsStillAlive(c.due, c.interval, c.lifetime);
        EXPECT_GE(made, c.fewest) << c.due << " due every " << c.interval << " s, lifetime " << c.lifetime;
        EXPECT_LE(made, c.most) << c.due << " due every " << c.interval << " s, lifetime " << c.lifetime;
    }
}

TEST_F(ParticleTest, UpdateRemovesEveryDeadNeighbourAndMovesSurvivorsOnce)
{
    ParticleSystem system = makeSystem(1);
    // Lives that reach exactly 0 count as dead; three of the dead stand side by side.
    system.particles = {particleAt(0, 1.0f), particleAt(1, 0.1f), particleAt(2, 0.1f), particleAt(3, 0.05f),
                        particleAt(4, 1.0f, 1.0f), particleAt(5, 0.1f)};
    system.update(0.1f);
    ASSERT_EQ(system.particles.size(), 2u);
    EXPECT_FLOAT_EQ(system.particles[0].life, 0.9f);
    EXPECT_EQ(system.particles[0].position, glm::vec3(0.1f, 0.2f, 0.0f));
    // Gravity changes the velocity first, then the position moves by the new velocity.
    const float vy = 2.0f - 9.81f * 1.0f * 0.1f;
    EXPECT_FLOAT_EQ(system.particles[1].velocity.y, vy);
    EXPECT_FLOAT_EQ(system.particles[1].position.x, 4.1f);
    EXPECT_FLOAT_EQ(system.particles[1].position.y, vy * 0.1f);
    const std::vector<float> instances = {0.1f, 0.2f, 0.0f, 0.0f, 4.1f, vy * 0.1f, 0.0f, 4.0f};
    ASSERT_EQ(system.instanceData.size(), instances.size());
    for (size_t i = 0; i < instances.size(); ++i)
        EXPECT_FLOAT_EQ(system.instanceData[i], instances[i]) << i;
}

TEST_F(ParticleTest, SpawnRangesAndTheCap)
{
    ParticleSystem system = makeSystem(0);
    system.spawn(-5);
    EXPECT_TRUE(system.particles.empty());
    system.spawn(9995);
    system.spawn(50);
    ASSERT_EQ(system.particles.size(), ParticleSystem::maxParticles);

    // Base velocity (0.55, 0.3, 0) and spread divisor 5: each component within 0.15.
    glm::vec3 low(1e9f), high(-1e9f);
    float sizeLow = 1e9f, sizeHigh = -1e9f, gravityLow = 1e9f, gravityHigh = -1e9f, lifeLow = 1e9f, lifeHigh = -1e9f;
    for (const Particle& p : system.particles) {
        EXPECT_EQ(p.position, glm::vec3(1, 2, 3));
        low = glm::min(low, p.velocity);
        high = glm::max(high, p.velocity);
        sizeLow = std::min(sizeLow, p.size), sizeHigh = std::max(sizeHigh, p.size);
        gravityLow = std::min(gravityLow, p.gravity), gravityHigh = std::max(gravityHigh, p.gravity);
        lifeLow = std::min(lifeLow, p.life), lifeHigh = std::max(lifeHigh, p.life);
    }
    const glm::vec3 lowest(0.4f, 0.15f, -0.15f), highest(0.7f, 0.45f, 0.15f);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_GE(low[axis], lowest[axis] - 1e-6f) << axis;
        EXPECT_LT(high[axis], highest[axis] + 1e-6f) << axis;
        // Ten thousand draws come close to both ends; a narrower or shifted range would not.
        EXPECT_LT(low[axis], lowest[axis] + 0.01f) << axis;
        EXPECT_GT(high[axis], highest[axis] - 0.01f) << axis;
    }
    // Size, gravity and life are the factors 2, 3 and 100 times [0.5, 2).
    EXPECT_GE(sizeLow, 1.0f);
    EXPECT_LT(sizeHigh, 4.0f);
    EXPECT_LT(sizeLow, 1.05f);
    EXPECT_GT(sizeHigh, 3.95f);
    EXPECT_GE(gravityLow, 1.5f);
    EXPECT_LT(gravityHigh, 6.0f);
    EXPECT_GE(lifeLow, 50.0f);
    EXPECT_LT(lifeHigh, 200.0f);
}

TEST_F(ParticleTest, StoppedAndEmptySystemMakesNoGlCall)
{
    ParticleSystem system = makeSystem(1);
    system.particles.clear();
    system.instanceData = {7.0f};
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glEnable(GL_BLEND);
    glActiveTexture(GL_TEXTURE3);
    {
        const CountGlCalls counting;
        system.draw(0.1f, 1.0f, camera);
        EXPECT_EQ(glCalls, 0);
    }
    EXPECT_EQ(system.instanceData, std::vector<float>{7.0f}) << "no simulation step either";
    GLint binding = 0, active = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &binding);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(binding, static_cast<GLint>(vao));
    EXPECT_EQ(active, GL_TEXTURE3);
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_TRUE);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glActiveTexture(GL_TEXTURE0);

    // The same system draws again as soon as it has something to show.
    system.spawn(1);
    {
        const CountGlCalls counting;
        system.draw(0.1f, 1.0f, camera);
        EXPECT_GT(glCalls, 0);
    }
}

TEST_F(ParticleTest, TwoThousandLiveParticlesDrawInOneInstancedCall)
{
    ParticleSystem system = makeSystem(2000);
    ASSERT_EQ(system.particles.size(), 2000u);
    camera.view = glm::lookAt(glm::vec3(1, 2, 8), glm::vec3(1, 2, 3), glm::vec3(0, 1, 0));
    camera.projection = glm::perspective(glm::radians(50.0f), 16.0f / 9.0f, 0.1f, 100.0f);

    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    system.draw(0.016f, 1.0f, camera);
    glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint primitives = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &primitives);
    glDeleteQueries(1, &query);

    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(system.instanceData.size(), 2000u * 4u);
    EXPECT_EQ(primitives, 2000u * 2u) << "two triangles for every live particle";
    GLint bytes = 0;
    glBindBuffer(GL_ARRAY_BUFFER, system.instanceBuffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(bytes, 16 * 10000);
}

TEST_F(ParticleTest, DrawSetsItsUniformsAndBlending)
{
    camera.view = glm::lookAt(glm::vec3(4, 3, 5), glm::vec3(0, 1, 0), glm::vec3(0, 1, 0));
    camera.projection = glm::perspective(glm::radians(60.0f), 1.5f, 0.1f, 50.0f);
    for (const bool glowing : {false, true}) {
        SCOPED_TRACE(glowing ? "glowing" : "plain");
        ParticleSystem system = makeSystem(10, glowing);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
        system.draw(0.016f, 0.7f, camera);

        const GLuint program = system.shader->programId;
        auto uniform = [&](const char* name, int count) {
            std::vector<float> values(16, 0.0f);
            const GLint location = glGetUniformLocation(program, name);
            EXPECT_NE(location, -1) << name;
            glGetUniformfv(program, location, values.data());
            values.resize(static_cast<size_t>(count));
            return values;
        };
        EXPECT_EQ(uniform("particleBrightness", 1)[0], glowing ? 2.5f : 1.0f);
        EXPECT_EQ(uniform("sceneBrightness", 1)[0], 0.7f);
        const glm::mat4& v = camera.view;
        EXPECT_EQ(uniform("cameraRightWorldspace", 3), (std::vector<float>{v[0][0], v[1][0], v[2][0]}));
        EXPECT_EQ(uniform("cameraUpWorldspace", 3), (std::vector<float>{v[0][1], v[1][1], v[2][1]}));
        const glm::mat4 viewProjection = camera.projection * v;
        EXPECT_EQ(uniform("viewProjectionMatrix", 16), std::vector<float>(&viewProjection[0][0], &viewProjection[0][0] + 16));
        GLint unit = -1;
        glGetUniformiv(program, glGetUniformLocation(program, "textureUnit"), &unit);
        EXPECT_EQ(unit, 0);

        // A plain system blends additively and turns blending off after itself; a
        // glowing one leaves blending as it found it.
        EXPECT_EQ(glIsEnabled(GL_BLEND), glowing ? GL_TRUE : GL_FALSE);
        GLint source = 0, destination = 0, current = -1, vao = -1;
        glGetIntegerv(GL_BLEND_SRC_RGB, &source);
        glGetIntegerv(GL_BLEND_DST_RGB, &destination);
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
        EXPECT_EQ(source, glowing ? GL_ONE : GL_SRC_ALPHA);
        EXPECT_EQ(destination, glowing ? GL_ZERO : GL_ONE);
        EXPECT_EQ(current, 0);
        EXPECT_EQ(vao, 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    glDisable(GL_BLEND);
}
