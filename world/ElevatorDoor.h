#pragma once

// The elevator's two sliding leaves, drawn, moved and aimed at as one object. The base's
// actor, meshes and shape are the left leaf's; the right leaf has its own. Both leaves
// are static actors that slide 0.95 m apart along their local z axis in 2.2 s when the
// switch box is repaired, and slide back along the same paths played backwards when the
// panel's button is pressed. The end of that closing ride ends the game.
//
// Needs the GL context, the physics scene and the sound system; the closing ride writes
// the global `gui`.

#include "world/AnimationPath.h"
#include "world/Interactable3D.h"

#include <AL/al.h>

#include <memory>

class ElevatorDoor : public Interactable3D {
public:
    static constexpr float slideSeconds = 2.2f;
    static constexpr float slideDistance = 0.95f; // each leaf, along its local z axis

    // Both leaves stand at the same pose; each model carries its leaf's place.
    ElevatorDoor(const char* leftModelPath, const char* rightModelPath, const Pose& pose,
                 std::shared_ptr<Shader> shader);

    // The leaf collider: blocks the player and stops the aiming ray.
    Shape* buildShape(const char* modelPath) override;
    // Clicking the doors changes nothing; the caller refreshes the message line.
    void interact(Gui& gui) override;
    std::string getInteractionText(Gui& gui) override;
    // Advances a running slide by the frame time, then draws both leaves. The frame in
    // which the closing slide ends sets the gui's gameEnded.
    void draw(float deltaTime) override;
    // Both leaves' meshes.
    void releaseGpuObjects() override;
    // Its sound source and buffers go with it.
    ~ElevatorDoor() override;

    // Starts the opening slide with its sound, unless the doors are moving or open.
    void startOpening();
    // Starts the closing slide with its sound, only from open and still.
    void startClosing();
    bool isMoving() const { return opening || closing; }

    Actor* rightActor = nullptr;
    std::vector<Mesh> rightMeshes;
    Shape* rightShape = nullptr;
    std::unique_ptr<AnimationPath> leftPath;
    std::unique_ptr<AnimationPath> rightPath;
    bool opening = false;
    bool closing = false;
    bool open = false; // open or opening
    ALuint source = 0;
    ALuint openBuffer = 0;
    ALuint closeBuffer = 0;

private:
    void playSound(ALuint buffer);
};
