#pragma once

#include "render/CameraMatrices.h"

#include <GL/glew.h>
#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Shader;

struct Particle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float size = 0.0f;    // billboard scale in world units
    float gravity = 0.0f; // multiplier of the gravity acceleration
    float life = 0.0f;    // seconds left
};

// Of `due` bursts, one every burstInterval seconds, that fell inside one frame: how
// many of the latest ones a system makes. A particle lives at most twice the lifetime
// factor, so an older burst would be dead by the frame's end, and no system holds more
// than maxParticles; at least one.
int64_t burstsStillAlive(double due, float burstInterval, float lifetimeFactor);

// Textured billboards born in bursts at one point, falling under scaled gravity and dying
// after a random lifetime; all live particles draw in one instanced call.
class ParticleSystem {
public:
    static constexpr size_t maxParticles = 10000;
    static constexpr size_t floatsPerInstance = 4; // centre x, y, z and size

    ParticleSystem(int32_t particlesPerBurst, float burstInterval, glm::vec3 emitterPosition, glm::vec3 baseVelocity,
                   float sizeFactor, float gravityFactor, float lifetimeFactor, float spreadDivisor, bool glowing,
                   bool endless, const std::string& texturePath);

    void spawn(int32_t count);
    // Simulates the live particles by deltaTime and bursts for the whole frame when the
    // system is emitting.
    void update(float deltaTime);
    // The same, bursting only for the first emittingTime seconds of the frame: a short
    // emission that ends inside a long frame still gets the time it was given.
    void update(float deltaTime, float emittingTime);
    // Emission countdown, simulation, then the draw; a stopped system with no particles
    // left makes no GL call at all.
    void draw(float deltaTime, float sceneBrightness, const CameraMatrices& camera);

    // Moves one particle on by deltaTime; false once it has died.
    bool advanceParticle(Particle& particle, float deltaTime) const;
    // The bursts due in emittingTime of emission that ended timeAfterEmitting ago.
    void burstFor(float emittingTime, float timeAfterEmitting);

    // Deletes its buffers, vertex array and texture, while the context exists; at shutdown.
    void releaseGpuObjects();

    std::shared_ptr<Shader> shader;
    bool glowing;
    float emissionTimeLeft; // -1 endless, > 0 emitting for that long, 0 stopped (a countdown ends at 0)
    int32_t particlesPerBurst;
    float burstInterval;
    float burstTimer = 0.0f;
    glm::vec3 emitterPosition;
    glm::vec3 baseVelocity;
    float sizeFactor;
    float gravityFactor;
    float lifetimeFactor;
    float spreadDivisor;
    std::vector<Particle> particles; // oldest first
    std::vector<float> instanceData;
    GLuint vao = 0;
    GLuint cornerBuffer = 0;
    GLuint uvBuffer = 0;
    GLuint instanceBuffer = 0;
    GLuint texture = 0;
};
