#pragma once

// The player: the view (yaw, pitch, the derived front/right/up vectors, the projection
// and a sideways head bob), the capsule body that walks through the physics scene, the
// footstep sounds picked by the ground last touched, the audio listener at the eye,
// the neon hum, and the flashlight and point-light state that reaches the scene shader.
//
// One Camera exists for the whole run (the global `camera`); it needs the physics scene
// (`scene`) and the sound system to exist when it is made. Everything here runs on the
// main thread.

#include "physics/CharacterController.h"
#include "player/CharacterCallback.h"
#include "render/CameraMatrices.h"

#include <AL/al.h>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <random>

class Shader;

// Direction flags of walk(): one bit per movement key.
enum WalkFlag : uint8_t {
    WalkForward = 1,  // W
    WalkBackward = 2, // S
    WalkLeft = 4,     // A
    WalkRight = 8,    // D
};

class Camera : public CharacterHitReport {
public:
    Camera(float fovDegrees, float aspectRatio, const glm::vec3& startPosition);
    ~Camera() override;
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    // The projection for this vertical field of view (degrees) and width / height.
    void setFieldOfView(float fovDegrees, float aspectRatio);

    // front, right and up from yaw and pitch.
    void updateVectors();
    // Look-at from the eye (foot + 1.6 m, swayed sideways by the head bob) along front.
    glm::mat4 getViewMatrix() const;
    // This moment's view and projection, as the drawing passes take them.
    CameraMatrices matrices() const { return {getViewMatrix(), projection}; }
    // This frame's horizontal displacement, head-bob phase and step timing; called only
    // in frames in which a movement key is held. flags: WalkFlag bits. pace scales the
    // speed (and the steps with it) below the keys' own, for a stick tilted part way.
    void walk(uint8_t flags, bool run, float pace = 1.0f);

    // Picks the footstep set (concrete or water) of every shape the capsule touches.
    void onShapeHit(const ControllerShapeHit& hit) override;

    // The scene shader's camera and light uniforms; the caller has made the program
    // current. setCameraUniforms sets the point light first.
    void setCameraUniforms(const std::shared_ptr<Shader>& shader);
    void setPointLightUniforms(const std::shared_ptr<Shader>& shader);

    // Steps 1-6 of updatePlayer, everything but the HUD: the fall and the capsule move
    // (hit reports arrive during it), the listener at the eye, a due footstep, the neon
    // flicker. Kept apart so the body can be exercised without a HUD.
    void update(float dt);

    // The neon tube's flicker timer, advanced by dt; stands still until power returns.
    void updateNeonFlicker(float dt);

    // The eye without head bob: foot + 1.6 m. The listener and the aiming ray use it.
    glm::vec3 eyePosition() const;

    ALuint footstepSources[2] = {0, 0};
    ALuint humSource = 0;
    ALuint concreteStepBuffers[5] = {0, 0, 0, 0, 0};
    ALuint waterStepBuffers[5] = {0, 0, 0, 0, 0};
    ALuint humBuffer = 0;
    // The sample each footstep source plays at its next start. OpenAL refuses a new
    // buffer for a source that is still sounding, so the choice waits here and the
    // buffer is attached right before the source is started.
    ALuint stepSamples[2] = {0, 0};
    bool stepDue = false;
    bool onConcrete = true;         // the last ground touched is not water
    int nextStepSource = 0;         // index of the footstep source played at the next step
    std::mt19937 stepRandom{5489u}; // the same footstep sequence in every run
    std::uniform_int_distribution<int> stepChoice{0, 4};
    glm::vec3 displacement{0.0f}; // this frame's controller move
    CharacterController* controller = nullptr; // owned by the scene
    std::unique_ptr<CharacterCallback> characterCallback;
    QueryFilter movementFilters; // the capsule collides only with shapes marked solid
    glm::mat4 projection{0.0f};
    glm::vec3 front{0.0f, 0.0f, -1.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    float bobPhase = 0.0f; // radians, kept in [0, 2*pi)

    bool neonTubeOff = true;       // no power yet: the dim lamp, no flicker
    float neonFlickerTimer = 1.0f; // seconds left in this neon phase; negative = dark
    float neonSinceChange = 1.0e9f; // seconds since the neon last changed (reduce_flashing)
    bool flashlightOn = true;
    bool flashlightDimmed = false; // a low-battery dark phase under reduce_flashing: half light
    // Filled by the start-up right after construction, from the settings and the
    // flashlight's fixed look.
    float brightness = 0.0f;
    glm::vec3 flashlightIntensity{0.0f}; // colour while on
    float innerCutOffDegrees = 0.0f;     // cone half-angles
    float outerCutOffDegrees = 0.0f;
    glm::vec3 flashlightAttenuation{0.0f}; // constant, linear, quadratic

    float yaw = -90.0f; // degrees; -90 looks along -z
    float pitch = 0.0f; // degrees, within -89..89
};

// The player as the start-up makes it from the settings: their field of view, the
// window's aspect ratio, the start position (0, 0.5, 0), then the flashlight's values.
Camera* createCamera();

// The player's capsule as the game makes it, centred on centre: radius 0.2, cylinder
// 1.29, step 0.25, skin 0.005, constrained climbing. Callbacks are left unset.
CharacterControllerDesc playerControllerDesc(const glm::dvec3& centre);
// Query filter of every player move: only shapes whose query word0 has bit 0 (solid).
QueryFilter playerMovementFilters();

// Once per frame after walk and the aiming ray: falls at 9.81 m/s and moves the capsule,
// moves the listener to the eye, plays a due footstep, advances the neon flicker and
// ends with the HUD's update. Uses the globals camera, gui and deltaTime.
void updatePlayer();
