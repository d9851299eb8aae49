/*
 * Builds items the aiming ray can find and carries out taking them. Construction places the actor
 * with its sphere, then makes the sound at the same pose; interact later plays it and calls the
 * derived class's record. The visible flag alone tells whether the item can still be taken.
 */
#include "world/PickupItem.h"

#include "app/Physics.h"
#include "app/SoundSources.h"
#include "render/ParticleSystem.h"

#include <AL/alut.h>

PickupItem::PickupItem(const char* modelPath, const Pose& pose, std::shared_ptr<Shader> shader,
                       const Values& values)
    : Interactable3D(modelPath, std::move(shader)), values(values)
{
    Actor* newActor = scene->createStaticActor(pose);
    placeUsableActor(newActor, newActor != nullptr ? buildShape(modelPath) : nullptr, modelPath);
    makeSound(pose);
}

PickupItem::PickupItem(const Object3D& prototype, const Pose& pose, const Values& values)
    : Interactable3D(prototype), values(values)
{
    placeUsableActor(scene->createStaticActor(pose), prototype.shape, std::string("a copy of ") + values.text);
    makeSound(pose);
}

PickupItem::~PickupItem()
{
    // The source goes first, since OpenAL refuses to delete a buffer that a source still uses.
    deleteSoundSource(source);
    alDeleteBuffers(1, &buffer);
}

void PickupItem::makeSound(const Pose& pose)
{
    buffer = alutCreateBufferFromFile(values.soundFile);
    source = makeSoundSource();
    alSource3f(source, AL_POSITION, pose.p.x, pose.p.y, pose.p.z);
    alSourcef(source, AL_PITCH, 1.0f);
    alSourcef(source, AL_GAIN, 1.0f);
    alSourcei(source, AL_BUFFER, ALint(buffer));
}

Shape* PickupItem::buildShape(const char* /*modelPath*/)
{
    Shape* sphere = scene->createSphereShape(values.radius, sceneryMaterial, SceneQueryShape);
    sphere->setQueryFilterData(usableFilter);
    return sphere;
}

void PickupItem::interact(Gui& gui)
{
    if (!visible)
        return;
    if (handParticles != nullptr) {
        handParticles->emitterPosition = actor->getGlobalPose().p;
        // Assigned, not added: a second item taken soon after moves the shared burst to itself and
        // sets 0.5 again.
        handParticles->emissionTimeLeft = handBurstSeconds;
    }
    alSourcePlay(source);
    record(gui);
    // Only this actor loses the sphere; copies sharing it keep theirs attached and can still be
    // aimed at.
    if (shape != nullptr)
        actor->detachShape(*shape);
    visible = false;
}

std::string PickupItem::getInteractionText(Gui& /*gui*/)
{
    return visible ? values.text : "";
}
