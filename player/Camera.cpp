#include "player/Camera.h"

#include "app/Fatal.h"
#include "app/Globals.h"
#include "app/Physics.h"
#include "app/Settings.h"
#include "app/SoundSources.h"
#include "player/Flicker.h"
#include "player/Gui.h"
#include "render/Shader.h"

#include <AL/alut.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/trigonometric.hpp>

#include <cmath>
#include <numbers>
#include <string>

namespace {

constexpr float degreesToRadians = 0.01745329f;
constexpr float eyeHeight = 1.6f;        // eye above the feet
constexpr float flashlightHeight = 1.75f; // the spot light sits a little above the eye
constexpr float walkSpeed = 3.0f;         // m/s straight ahead; running doubles it
constexpr float slowMoveFactor = 0.7f;    // backward or sideways moves go slower
constexpr float stepRate = 4.5f;          // bob phase, radians per unit of speed factor
constexpr float bobSway = 1.0f / 12.0f;   // metres the head sways to each side
constexpr float fallSpeed = 9.81f;        // the body falls at constant speed, no jump
constexpr float minMoveDistance = 0.01f;
constexpr uint32_t waterMark = 4; // simulation word3 of water surfaces

void setUpSource(ALuint source, const glm::vec3& position, bool relative)
{
    alSourcef(source, AL_PITCH, 1.0f);
    alSourcef(source, AL_GAIN, 1.0f);
    if (relative)
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, position.x, position.y, position.z);
}

} // namespace

CharacterControllerDesc playerControllerDesc(const glm::dvec3& centre)
{
    CharacterControllerDesc desc;
    desc.position = centre;
    desc.upDirection = {0.0f, 1.0f, 0.0f};
    desc.radius = 0.2f;
    desc.height = 1.29f;
    desc.stepOffset = 0.25f;
    desc.contactOffset = 0.005f;
    desc.climbingMode = ConstrainedClimbing;
    desc.material = PhysicsMaterial{1.0f, 0.05f};
    return desc;
}

QueryFilter playerMovementFilters()
{
    return QueryFilter{FilterData{1, 0, 0, 0}, true, true};
}

Camera* createCamera()
{
    const float aspectRatio = static_cast<float>(settings.width) / static_cast<float>(settings.height);
    auto* player = new Camera(settings.fov, aspectRatio, glm::vec3(0.0f, 0.5f, 0.0f));
    player->brightness = settings.brightness;
    player->flashlightIntensity = glm::vec3(1.0f, 1.0f, 0.95f);
    player->innerCutOffDegrees = 0.0f;
    player->outerCutOffDegrees = 25.0f;
    player->flashlightAttenuation = glm::vec3(1.0f, 0.045f, 0.0075f);
    return player;
}

void Camera::setFieldOfView(float fovDegrees, float aspectRatio)
{
    const float t = std::tan(fovDegrees * degreesToRadians * 0.5f);
    projection = glm::mat4(0.0f);
    projection[0][0] = 1.0f / (aspectRatio * t);
    projection[1][1] = 1.0f / t;
    projection[2][2] = -1.002002f;
    projection[2][3] = -1.0f;
    projection[3][2] = -0.2002002f;
}

Camera::Camera(float fovDegrees, float aspectRatio, const glm::vec3& startPosition)
{
    setFieldOfView(fovDegrees, aspectRatio);

    alListener3f(AL_POSITION, startPosition.x, startPosition.y, startPosition.z);

    for (int i = 0; i < 5; ++i) {
        const std::string file = std::to_string(i) + ".wav";
        concreteStepBuffers[i] = alutCreateBufferFromFile(("assets/audio/concrete_steps/" + file).c_str());
        waterStepBuffers[i] = alutCreateBufferFromFile(("assets/audio/water_steps/" + file).c_str());
    }
    humBuffer = alutCreateBufferFromFile("assets/audio/neontube_hum.wav");

    for (ALuint& source : footstepSources)
        source = makeSoundSource();
    for (ALuint source : footstepSources)
        setUpSource(source, {0.0f, -eyeHeight, 0.0f}, true);

    humSource = makeSoundSource();
    setUpSource(humSource, {-6.0f, 1.8f, 0.0f}, false);
    alSourcei(humSource, AL_BUFFER, static_cast<ALint>(humBuffer));
    alSourcei(humSource, AL_LOOPING, AL_TRUE);

    characterCallback = std::make_unique<CharacterCallback>();
    CharacterControllerDesc desc = playerControllerDesc(glm::dvec3(startPosition));
    desc.reportCallback = this;
    desc.behaviorCallback = characterCallback.get();
    controller = scene != nullptr ? scene->createController(desc) : nullptr;
    // Every frame moves the body; a player without one cannot play.
    if (controller == nullptr)
        fatalError("createController failed!");

    movementFilters = playerMovementFilters();
    updateVectors();
    flashlightOn = true;

    stepSamples[0] = concreteStepBuffers[stepChoice(stepRandom)];
}

// The sources first: a buffer still attached to one cannot be deleted.
Camera::~Camera()
{
    for (ALuint& source : footstepSources)
        deleteSoundSource(source);
    deleteSoundSource(humSource);
    alDeleteBuffers(5, concreteStepBuffers);
    alDeleteBuffers(5, waterStepBuffers);
    alDeleteBuffers(1, &humBuffer);
}

void Camera::updateVectors()
{
    const float yawRadians = yaw * degreesToRadians;
    const float pitchRadians = pitch * degreesToRadians;
    front = glm::normalize(glm::vec3(std::cos(yawRadians) * std::cos(pitchRadians), std::sin(pitchRadians),
                                     std::sin(yawRadians) * std::cos(pitchRadians)));
    right = glm::normalize(glm::cross(front, glm::vec3(0.0f, 1.0f, 0.0f)));
    up = glm::normalize(glm::cross(right, front));
}

glm::vec3 Camera::eyePosition() const
{
    return glm::vec3(controller->getFootPosition()) + glm::vec3(0.0f, eyeHeight, 0.0f);
}

glm::mat4 Camera::getViewMatrix() const
{
    // The player's head_bob scales the sway; the phase and the footsteps run on regardless.
    const float bob = std::sin(bobPhase) * bobSway * settings.headBob;
    const glm::vec3 eye = eyePosition() + right * bob;
    return glm::lookAt(eye, eye + front, up);
}

void Camera::walk(uint8_t flags, bool run, float pace)
{
    const bool slowMove = (flags & (WalkBackward | WalkLeft | WalkRight)) != 0;
    const float speedFactor = (run ? 2.0f : 1.0f) * deltaTime * (slowMove ? slowMoveFactor : 1.0f) * pace;

    // Only the horizontal parts count, so looking up or down does not slow the walk.
    glm::vec2 direction(0.0f);
    const glm::vec2 ahead(front.x, front.z);
    const glm::vec2 side(right.x, right.z);
    if (flags & WalkForward)
        direction += ahead;
    if (flags & WalkBackward)
        direction -= ahead;
    if (flags & WalkLeft)
        direction -= side;
    if (flags & WalkRight)
        direction += side;
    if (glm::length(direction) > 0.0f)
        direction = glm::normalize(direction);
    displacement.x = direction.x * walkSpeed * speedFactor;
    displacement.z = direction.y * walkSpeed * speedFactor;

    // Double precision keeps the phase from drifting over a long walk.
    const double oldPhase = bobPhase;
    const double advanced = oldPhase + double(speedFactor) * stepRate;
    bobPhase = static_cast<float>(std::fmod(advanced, 2.0 * std::numbers::pi));
    // A step falls due where the sine changes sign, at each multiple of pi the phase
    // passes: a long frame (running at two frames a second) may pass two, which must
    // not cancel out.
    stepDue = std::floor(advanced / std::numbers::pi) != std::floor(oldPhase / std::numbers::pi);
}

void Camera::onShapeHit(const ControllerShapeHit& hit)
{
    onConcrete = hit.shape == nullptr || hit.shape->getSimulationFilterData().word3 != waterMark;
    const ALuint* set = onConcrete ? concreteStepBuffers : waterStepBuffers;
    stepSamples[nextStepSource] = set[stepChoice(stepRandom)];
    stepSamples[1 - nextStepSource] = set[stepChoice(stepRandom)];
}

void Camera::update(float dt)
{
    displacement.y = -fallSpeed * dt;
    controller->move(displacement, minMoveDistance, dt, movementFilters);

    const glm::vec3 ear = eyePosition();
    alListener3f(AL_POSITION, ear.x, ear.y, ear.z);
    const float orientation[6] = {front.x, front.y, front.z, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);

    // Each step plays the sample loaded one step earlier and loads the next one into the
    // other source, so consecutive steps may overlap.
    if (stepDue) {
        stepSamples[1 - nextStepSource] =
            onConcrete ? concreteStepBuffers[stepChoice(stepRandom)] : waterStepBuffers[stepChoice(stepRandom)];
        const ALuint source = footstepSources[nextStepSource];
        alSourceStop(source); // a long sample from two steps ago may still sound
        alSourcei(source, AL_BUFFER, static_cast<ALint>(stepSamples[nextStepSource]));
        alSourcePlay(source);
        stepDue = false;
        nextStepSource = 1 - nextStepSource;
    }

    displacement.x = 0.0f;
    displacement.z = 0.0f;

    updateNeonFlicker(dt);
}

void Camera::updateNeonFlicker(float dt)
{
    if (neonTubeOff)
        return;
    FlickerState state{neonFlickerTimer, neonSinceChange};
    stepNeonFlicker(state, dt, settings.reduceFlashing, deviceRandom);
    neonFlickerTimer = state.timer;
    neonSinceChange = state.sinceChange;
}

void Camera::setPointLightUniforms(const std::shared_ptr<Shader>& shader)
{
    if (neonTubeOff) {
        shader->setUniform(glm::vec3(0.5f, 0.125f, 0.0f), "pointLights[0].color");
        shader->setUniform(glm::vec3(-3.95f, 1.2f, -1.75f), "pointLights[0].position");
    } else {
        shader->setUniform(glm::vec3(0.7f, 0.9f, 1.0f), "pointLights[0].color");
        shader->setUniform(glm::vec3(-6.0f, 1.8f, 0.0f), "pointLights[0].position");
    }
    shader->setUniform(glm::vec3(1.0f, 0.7f, 1.8f), "pointLights[0].attenuation");
    shader->setUniform(1, "amountOfPointLights");
}

void Camera::setCameraUniforms(const std::shared_ptr<Shader>& shader)
{
    setPointLightUniforms(shader);
    const glm::mat4 view = getViewMatrix();
    shader->setUniform("viewMatrix", view);
    shader->setUniform("projectionMatrix", projection);
    shader->setUniform(glm::vec3(controller->getFootPosition()) + glm::vec3(0.0f, flashlightHeight, 0.0f),
                       "camera.position");
    // With reduce_flashing a dark phase only dims the light.
    const float darkShare = settings.reduceFlashing ? dimmedShare : 0.0f;
    shader->setUniform(neonFlickerTimer < 0.0f ? darkShare : 1.0f, "camera.brightnessModifier");
    // The view matrix's third row is the negated viewing direction: the shader wants the
    // direction pointing back at the viewer.
    shader->setUniform(glm::vec3(view[0][2], view[1][2], view[2][2]), "camera.direction");
    shader->setUniform(brightness, "camera.brightness");
    const float share = flashlightDimmed ? dimmedShare : 1.0f;
    shader->setUniform(flashlightOn ? flashlightIntensity * share : glm::vec3(0.0f), "camera.intensity");
    shader->setUniform(std::cos(innerCutOffDegrees * degreesToRadians), "camera.innerCutOff");
    shader->setUniform(std::cos(outerCutOffDegrees * degreesToRadians), "camera.outerCutOff");
    shader->setUniform(flashlightAttenuation, "camera.attenuation");
}


void updatePlayer()
{
    camera->update(deltaTime);
    gui->update(deltaTime);
}
