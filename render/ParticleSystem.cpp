#include "render/ParticleSystem.h"

#include "render/Material.h"
#include "render/Shader.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

constexpr float gravityAcceleration = 9.81f;

constexpr float corners[] = {-0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f, -0.5f};
constexpr float cornerUvs[] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f};

GLuint makeStaticBuffer(const float* data, GLsizeiptr bytes, GLuint location)
{
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, bytes, data, GL_STATIC_DRAW);
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    return buffer;
}

} // namespace

ParticleSystem::ParticleSystem(int32_t particlesPerBurst, float burstInterval, glm::vec3 emitterPosition,
                               glm::vec3 baseVelocity, float sizeFactor, float gravityFactor, float lifetimeFactor,
                               float spreadDivisor, bool glowing, bool endless, const std::string& texturePath)
    : glowing(glowing), emissionTimeLeft(endless ? -1.0f : 0.0f), particlesPerBurst(particlesPerBurst),
      burstInterval(burstInterval), emitterPosition(emitterPosition), baseVelocity(baseVelocity),
      sizeFactor(sizeFactor), gravityFactor(gravityFactor), lifetimeFactor(lifetimeFactor),
      spreadDivisor(spreadDivisor)
{
    shader = std::make_shared<Shader>("assets/shaders/particles.vert", "assets/shaders/particles.frag");
    texture = loadTextureFile(texturePath);

    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    cornerBuffer = makeStaticBuffer(corners, sizeof corners, 0);
    uvBuffer = makeStaticBuffer(cornerUvs, sizeof cornerUvs, 1);

    // Room for every particle the system may hold, so no live particle is ever dropped
    // from the draw.
    glGenBuffers(1, &instanceBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(maxParticles * floatsPerInstance * sizeof(float)), nullptr,
                 GL_STREAM_DRAW);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, floatsPerInstance * sizeof(float), nullptr);

    glVertexAttribDivisor(0, 0);
    glVertexAttribDivisor(1, 0);
    glVertexAttribDivisor(2, 1);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    spawn(particlesPerBurst);
}

void ParticleSystem::spawn(int32_t count)
{
    if (count <= 0)
        return;
    std::mt19937 engine(std::random_device{}());
    std::uniform_real_distribution<double> random(0.5, 2.0);
    auto draw = [&] { return static_cast<float>(random(engine)); };

    for (int32_t i = 0; i < count; ++i) {
        if (particles.size() >= maxParticles)
            return;
        Particle particle;
        particle.position = emitterPosition;
        const float r1 = draw();
        const float r2 = draw();
        const float r3 = draw();
        particle.velocity = baseVelocity + glm::vec3(r3 - 1.25f, r2 - 1.25f, r1 - 1.25f) / spreadDivisor;
        particle.size = draw() * sizeFactor;
        particle.gravity = draw() * gravityFactor;
        particle.life = draw() * lifetimeFactor;
        particles.push_back(particle);
    }
}

void ParticleSystem::update(float deltaTime)
{
    const bool emitting = emissionTimeLeft == -1.0f || emissionTimeLeft > 0.0f;
    update(deltaTime, emitting ? deltaTime : 0.0f);
}

void ParticleSystem::update(float deltaTime, float emittingTime)
{
    instanceData.clear();
    // One pass that keeps the survivors in order: the same result as removing each dead
    // particle where it stands, without shifting the tail once per death.
    size_t kept = 0;
    for (size_t i = 0; i < particles.size(); ++i) {
        Particle particle = particles[i];
        if (!advanceParticle(particle, deltaTime))
            continue;
        instanceData.insert(instanceData.end(),
                            {particle.position.x, particle.position.y, particle.position.z, particle.size});
        particles[kept++] = particle;
    }
    particles.resize(kept);

    if (emittingTime > 0.0f)
        burstFor(emittingTime, deltaTime - emittingTime);
}

bool ParticleSystem::advanceParticle(Particle& particle, float deltaTime) const
{
    particle.life -= deltaTime;
    if (particle.life <= 0.0f)
        return false;
    particle.velocity.y -= gravityAcceleration * particle.gravity * deltaTime;
    particle.position += particle.velocity * deltaTime;
    return true;
}

// Bursts come once per interval of emitting time, whatever the frame rate: the timer
// keeps what is left over after each burst, and a frame longer than the interval makes
// every burst that fell inside it. Each burst's particles are aged by the time since the
// moment it was due, so a burst is where it would be had the frame ended right then.
// Bursts whose particles would all be dead by now are not made at all: after a stall
// the sparks do not come out in one heap.
int64_t burstsStillAlive(double due, float burstInterval, float lifetimeFactor)
{
    // fmin passes over a NaN from a nonsense factor.
    const double alive = std::ceil(2.0 * double(lifetimeFactor) / double(burstInterval)) + 1.0;
    const double limit = std::fmin(std::fmax(alive, 1.0), double(ParticleSystem::maxParticles));
    return static_cast<int64_t>(std::fmin(due, limit));
}

void ParticleSystem::burstFor(float emittingTime, float timeAfterEmitting)
{
    burstTimer += emittingTime;
    if (!(burstInterval > 0.0f)) {
        // No interval to count: one burst a frame.
        spawn(particlesPerBurst);
        burstTimer = 0.0f;
        return;
    }
    if (burstTimer < burstInterval)
        return;
    const double due = std::floor(double(burstTimer) / double(burstInterval));
    float left = static_cast<float>(double(burstTimer) - due * double(burstInterval));
    if (!std::isfinite(left) || left < 0.0f)
        left = 0.0f;
    const int64_t bursts = burstsStillAlive(due, burstInterval, lifetimeFactor);
    for (int64_t k = bursts - 1; k >= 0; --k) {
        const float age = timeAfterEmitting + left + static_cast<float>(k) * burstInterval;
        const size_t firstNew = particles.size();
        spawn(particlesPerBurst);
        size_t kept = firstNew;
        for (size_t i = firstNew; i < particles.size(); ++i) {
            Particle particle = particles[i];
            if (age > 0.0f && !advanceParticle(particle, age))
                continue;
            particles[kept++] = particle;
        }
        particles.resize(kept);
    }
    burstTimer = left;
}

void ParticleSystem::draw(float deltaTime, float sceneBrightness, const CameraMatrices& camera)
{
    float emittingTime = 0.0f;
    if (emissionTimeLeft == -1.0f) {
        emittingTime = deltaTime; // endless
    } else if (emissionTimeLeft > 0.0f) {
        emittingTime = std::min(emissionTimeLeft, deltaTime);
        // The countdown stops at 0: run on past it, a long frame could land exactly on
        // the endless value and make a short burst last for ever.
        emissionTimeLeft = std::max(emissionTimeLeft - deltaTime, 0.0f);
    } else if (particles.empty()) {
        return;
    }
    update(deltaTime, emittingTime);

    glUseProgram(shader->programId);
    shader->setUniform(sceneBrightness, "sceneBrightness");
    shader->setUniform(glowing ? 2.5f : 1.0f, "particleBrightness");
    const glm::mat4& view = camera.view;
    shader->setUniform(glm::vec3(view[0][0], view[1][0], view[2][0]), "cameraRightWorldspace");
    shader->setUniform(glm::vec3(view[0][1], view[1][1], view[2][1]), "cameraUpWorldspace");
    shader->setUniform("viewProjectionMatrix", camera.projection * view);

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    shader->setUniform(0, "textureUnit");

    // Glowing systems keep whatever blending the scene left.
    if (!glowing) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    }

    const size_t floats = std::min(instanceData.size(), maxParticles * floatsPerInstance);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(floats * sizeof(float)), instanceData.data());
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(floats / floatsPerInstance));

    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    if (!glowing)
        glDisable(GL_BLEND);
    glUseProgram(0);
}

void ParticleSystem::releaseGpuObjects()
{
    const GLuint buffers[] = {cornerBuffer, uvBuffer, instanceBuffer};
    glDeleteBuffers(3, buffers);
    glDeleteVertexArrays(1, &vao);
    glDeleteTextures(1, &texture);
    vao = cornerBuffer = uvBuffer = instanceBuffer = texture = 0;
}
