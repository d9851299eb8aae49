#include "world/ElectricBox.h"

#include "app/Globals.h"
#include "app/Physics.h"
#include "app/SoundSources.h"
#include "player/Camera.h"
#include "player/Gui.h"
#include "render/ParticleSystem.h"
#include "world/ElevatorDoor.h"
#include "world/NoCollision3D.h"

#include <AL/alut.h>

ElectricBox::ElectricBox(const char* modelPath, const Pose& pose, std::shared_ptr<Shader> shader)
    : Interactable3D(modelPath, std::move(shader))
{
    placeUsableActor(scene->createStaticActor(pose), buildShape(modelPath), modelPath);

    buffer = alutCreateBufferFromFile("assets/audio/electric_box_lightning.wav");
    source = makeSoundSource();
    alSource3f(source, AL_POSITION, pose.p.x, pose.p.y, pose.p.z);
    alSourcef(source, AL_PITCH, 1.0f);
    alSourcef(source, AL_GAIN, 0.5f);
    alSourcei(source, AL_LOOPING, AL_TRUE);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    // The crackle is captioned while the player is near enough to make it out.
    if (gui != nullptr)
        gui->captions.watch(source, Caption::ElectricCrackle, 0, 4.0f);
}

ElectricBox::~ElectricBox()
{
    deleteSoundSource(source);
    alDeleteBuffers(1, &buffer);
}

Shape* ElectricBox::buildShape(const char* modelPath)
{
    return buildUsableTriangleMeshShape(modelPath, solidUsableFilter);
}

void ElectricBox::interact(Gui& gui)
{
    if (!gui.hasResistance || elevatorDoor == nullptr || insertedResistor == nullptr)
        return;
    gui.hasResistance = false; // used up
    insertedResistor->visible = true;
    // Doors on their way shut stay on their way: the ride has begun.
    elevatorDoor->startOpening();
    alSourcePause(source);
    // Power is back: the neon light replaces the lamp, and its hum (re)starts.
    if (camera != nullptr) {
        camera->neonTubeOff = false;
        alSourcePlay(camera->humSource);
    }
    if (sparks != nullptr)
        sparks->emissionTimeLeft = 0.0f;
}

std::string ElectricBox::getInteractionText(Gui& gui)
{
    if (gui.hasResistance)
        return "Insert Resistor";
    if (elevatorDoor != nullptr && elevatorDoor->open)
        return "Oh, the elevator is provided with electricity again!";
    return "This switch box serves as power supply. The missing resistor is causing a shortage.";
}
