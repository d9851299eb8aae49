#include "world/Door3D.h"

#include "app/Globals.h"
#include "app/Physics.h"
#include "app/SoundSources.h"
#include "physics/Actor.h"
#include "physics/CharacterController.h"
#include "player/Camera.h"
#include "player/Gui.h"
#include "world/AnimationPath.h"
#include "world/NoCollision3D.h"

#include <AL/alut.h>

#include <cmath>

namespace {

const char* const keyModelPath = "assets/objects/key.obj";

// Seconds of swing between two push-outs of the player: 1.8 degrees, 3 cm at the
// leaf's edge, against a capsule 40 cm wide.
constexpr float sweepStep = 1.0f / 60.0f;

// The leaf turns -110 degrees about its y axis in one second.
const std::vector<Keyframe> doorKeyframes = {
    {1.0f, {0.0f, 0.0f, 0.0f}, {0.0f, -110.0f, 0.0f}},
};

// In along the key's x axis, three turns of 120 degrees about it, out again.
const std::vector<Keyframe> keyKeyframes = {
    {0.5f, {0.15f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},  {0.25f, {0.0f, 0.0f, 0.0f}, {120.0f, 0.0f, 0.0f}},
    {0.25f, {0.0f, 0.0f, 0.0f}, {120.0f, 0.0f, 0.0f}}, {0.25f, {0.0f, 0.0f, 0.0f}, {120.0f, 0.0f, 0.0f}},
    {0.5f, {-0.15f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
};

} // namespace

Pose doorKeyPose(const Pose& doorPose)
{
    return Pose(doorPose.q, doorPose.transform(doorKeyOffset));
}

// The leaf is placed first, so that a pose the physics cannot use is reported with the
// door's model rather than the key's.
Door3D::Door3D(const char* modelPath, const Pose& pose, std::shared_ptr<Shader> shader)
    : Interactable3D(modelPath, std::move(shader))
{
    Actor* leaf = scene->createStaticActor(pose);
    placeUsableActor(leaf, leaf != nullptr ? buildShape(modelPath) : nullptr, modelPath);
    const Pose keyPose = doorKeyPose(pose);
    keyModel = new NoCollision3D(keyModelPath, keyPose, this->shader);
    keyModel->visible = false;
    makePathsAndSound(keyPose);
}

Door3D::Door3D(const Object3D& prototype, const Pose& pose) : Interactable3D(prototype)
{
    placeUsableActor(scene->createStaticActor(pose), prototype.shape, "a copy of a door");
    const Pose keyPose = doorKeyPose(pose);
    const auto* prototypeDoor = dynamic_cast<const Door3D*>(&prototype);
    keyModel = prototypeDoor != nullptr ? new NoCollision3D(*prototypeDoor->keyModel, keyPose)
                                        : new NoCollision3D(keyModelPath, keyPose, shader);
    keyModel->visible = false;
    makePathsAndSound(keyPose);
}

Door3D::~Door3D()
{
    deleteSoundSource(source);
    alDeleteBuffers(1, &lockedBuffer);
    alDeleteBuffers(1, &openBuffer);
    alDeleteBuffers(1, &unlockBuffer);
    delete doorPath;
    delete keyPath;
    delete keyModel;
}

void Door3D::releaseGpuObjects()
{
    Object3D::releaseGpuObjects();
    keyModel->releaseGpuObjects();
}

void Door3D::makePathsAndSound(const Pose& keyPose)
{
    doorPath = new AnimationPath(actor, doorKeyframes);
    keyPath = new AnimationPath(keyModel->actor, keyKeyframes);
    lockedBuffer = alutCreateBufferFromFile("assets/audio/door_locked.wav");
    openBuffer = alutCreateBufferFromFile("assets/audio/door_open.wav");
    unlockBuffer = alutCreateBufferFromFile("assets/audio/door_unlock.wav");
    source = makeSoundSource();
    alSource3f(source, AL_POSITION, keyPose.p.x, keyPose.p.y, keyPose.p.z);
    alSourcef(source, AL_PITCH, 1.0f);
    alSourcef(source, AL_GAIN, 1.0f);
    if (gui != nullptr) {
        gui->captions.watch(source, Caption::DoorLocked, lockedBuffer);
        gui->captions.watch(source, Caption::DoorUnlocks, unlockBuffer);
        gui->captions.watch(source, Caption::DoorOpens, openBuffer);
    }
}

void Door3D::play(ALuint buffer)
{
    // OpenAL refuses a new buffer while the source still sounds (the unlock sound outlasts
    // the key's turn; clicks rattle faster than the rattle ends), so the previous sound is
    // cut first.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, ALint(buffer));
    alSourcePlay(source);
}

Shape* Door3D::buildShape(const char* modelPath)
{
    return buildUsableTriangleMeshShape(modelPath, solidUsableFilter);
}

void Door3D::interact(Gui& gui)
{
    if (!gui.hasKey) {
        play(lockedBuffer);
        return;
    }
    if (unlocked)
        return;
    alSourcef(source, AL_PITCH, 1.0f);
    play(unlockBuffer);
    keyModel->visible = true;
    keyTurning = true;
    unlocked = true;
}

std::string Door3D::getInteractionText(Gui& gui)
{
    if (unlocked)
        return "";
    if (gui.hasKey)
        return "I'm lucky! The key fits the lock perfectly.";
    return "It doesn't move one bit! I will need the key to get through here.";
}

void Door3D::draw(float deltaTime)
{
    if (!visible)
        return;
    if (keyTurning) {
        keyTurning = keyPath->stepForward(deltaTime);
        if (!keyTurning) {
            play(openBuffer);
            doorOpening = true;
            keyModel->visible = false;
        }
    }
    // Also in the frame the key finished: the swing starts with this whole frame time.
    // The leaf sweeps the player aside in turns short enough that it never passes over
    // the capsule within one, each followed by the push out: in one long frame the leaf
    // would land across the capsule and push it out on the wrong side.
    if (doorOpening) {
        const int pieces = deltaTime > sweepStep ? static_cast<int>(std::ceil(deltaTime / sweepStep)) : 1;
        for (int i = 0; i < pieces && doorOpening; ++i) {
            doorOpening = doorPath->stepForward(deltaTime / static_cast<float>(pieces));
            if (camera != nullptr && camera->controller != nullptr)
                camera->controller->pushOutOfOverlaps(camera->movementFilters);
        }
    }
    Object3D::draw(deltaTime);
    keyModel->draw(deltaTime); // nothing while the key is hidden
}
