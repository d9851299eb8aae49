/*
 * Runs two leaves as one object on mirrored paths. startOpening and startClosing rewind both
 * paths, set the flags and start a sound; draw then steps the paths until they report their end.
 * The open flag changes when a slide starts, not when it ends, and a start requested during a
 * slide is dropped, so opening and closing are never both set.
 */
#include "world/ElevatorDoor.h"

#include "app/Fatal.h"
#include "app/Globals.h"
#include "app/Physics.h"
#include "app/SoundSources.h"
#include "player/Camera.h"
#include "player/Gui.h"
#include "render/ObjLoader.h"
#include "render/SceneQueue.h"
#include "render/Shader.h"

#include <AL/alut.h>
#include <GL/glew.h>

namespace {

// A single keyframe along local z; the leaves get 0.95 and -0.95, so fully open they stand 1.9 m
// further apart.
std::vector<Keyframe> slide(float distance)
{
    return {Keyframe{ElevatorDoor::slideSeconds, glm::vec3(0.0f, 0.0f, distance), glm::vec3(0.0f)}};
}

} // namespace

ElevatorDoor::ElevatorDoor(const char* leftModelPath, const char* rightModelPath, const Pose& pose,
                           std::shared_ptr<Shader> shader)
    : Interactable3D(leftModelPath, std::move(shader)), rightMeshes(loadObj(rightModelPath))
{
    // The shader parameter was moved into the base and is null by now, hence the member.
    if (this->shader != nullptr)
        noteSceneMeshes(*this->shader, rightMeshes);
    placeUsableActor(scene->createStaticActor(pose), buildShape(leftModelPath), leftModelPath);

    // The same pose the left leaf was just placed at: it cannot fail here.
    rightActor = scene->createStaticActor(pose);
    if (rightActor == nullptr)
        fatalError(std::string("Unable to place ") + rightModelPath + ": its pose is not a rigid transform");
    rightShape = buildShape(rightModelPath);
    if (rightShape != nullptr)
        rightActor->attachShape(*rightShape);
    // The same Interactable3D pointer that placeUsableActor stored for the left leaf, so aiming at
    // either leaf finds this object.
    rightActor->userData = static_cast<Interactable3D*>(this);
    scene->addActor(*rightActor);

    leftPath = std::make_unique<AnimationPath>(actor, slide(slideDistance));
    rightPath = std::make_unique<AnimationPath>(rightActor, slide(-slideDistance));

    openBuffer = alutCreateBufferFromFile("assets/audio/elevator_open.wav");
    closeBuffer = alutCreateBufferFromFile("assets/audio/elevator_close.wav");
    source = makeSoundSource();
    alSource3f(source, AL_POSITION, pose.p.x, pose.p.y, pose.p.z);
    alSourcef(source, AL_PITCH, 1.0f);
    alSourcef(source, AL_GAIN, 1.0f);
    if (gui != nullptr)
        gui->captions.watch(source, Caption::ElevatorDoors);
}

ElevatorDoor::~ElevatorDoor()
{
    // The source goes first because OpenAL does not delete a buffer still attached to a source.
    deleteSoundSource(source);
    alDeleteBuffers(1, &openBuffer);
    alDeleteBuffers(1, &closeBuffer);
}

void ElevatorDoor::releaseGpuObjects()
{
    Object3D::releaseGpuObjects();
    for (Mesh& mesh : rightMeshes)
        mesh.deleteGpuObjects();
}

Shape* ElevatorDoor::buildShape(const char* modelPath)
{
    return buildUsableTriangleMeshShape(modelPath, solidUsableFilter);
}

void ElevatorDoor::interact(Gui& /*gui*/) {}

std::string ElevatorDoor::getInteractionText(Gui& gui)
{
    if (open)
        return "";
    if (gui.hasResistance)
        return "This resistor I found could be useful for this.";
    return "The elevator is lacking electricity. Maybe I can reactivate it somewhere?";
}

void ElevatorDoor::startOpening()
{
    // ElectricBox calls this on every repair. Keyframes are relative, so without this test a
    // second run would push open leaves another 0.95 m outwards.
    if (isMoving() || open)
        return;
    leftPath->reset();
    rightPath->reset();
    opening = true;
    open = true;
    playSound(openBuffer);
}

void ElevatorDoor::startClosing()
{
    if (isMoving() || !open)
        return;
    // The opening run left both paths ended, and an ended path does not move until reset.
    leftPath->reset();
    rightPath->reset();
    closing = true;
    open = false;
    playSound(closeBuffer);
}

void ElevatorDoor::playSound(ALuint buffer)
{
    // OpenAL refuses a new buffer on a source that still sounds: a long opening sample
    // would otherwise silence the closing one.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcePlay(source);
}

void ElevatorDoor::draw(float deltaTime)
{
    // Hidden doors also stop sliding, as the paths are stepped only below.
    if (!visible)
        return;
    // Both leaves run the same length, so they end in the same step.
    if (opening) {
        leftPath->stepForward(deltaTime);
        opening = rightPath->stepForward(deltaTime);
    }
    if (closing) {
        leftPath->stepBackward(deltaTime);
        closing = rightPath->stepBackward(deltaTime);
        // Reached only with closing set on entry, so this holds just in the step that ends the
        // slide.
        if (!closing && gui != nullptr)
            gui->gameEnded = true; // the ride up: the end screen replaces the view
    }
    drawModel(shader, actor->getGlobalPose().toMatrix(), meshes);
    drawModel(shader, rightActor->getGlobalPose().toMatrix(), rightMeshes);
}
