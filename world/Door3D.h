#pragma once

// The locked door. Its leaf blocks the player and can be aimed at in every state. A
// click without the key only rattles it; with the key, a key model appears in the lock,
// slides in, turns a full turn and slides out (1.75 s), then the leaf swings open by 110
// degrees about its own y axis (1.0 s), its collider turning with it. Both motions are
// animation paths stepped from draw with the frame time; the frame that ends the key's
// path already swings the leaf by that whole frame time. Every door has its own key
// model, paths and sound source (at the lock).

#include "world/Interactable3D.h"

#include <AL/al.h>

class AnimationPath;
class NoCollision3D;

class Door3D : public Interactable3D {
public:
    Door3D(const char* modelPath, const Pose& pose, std::shared_ptr<Shader> shader);
    // A further door of the same section: shares the prototype's meshes, shader, leaf
    // collider and key model, with actors, paths and sounds of its own.
    Door3D(const Object3D& prototype, const Pose& pose);

    // The leaf's exact collider: solid and usable.
    Shape* buildShape(const char* modelPath) override;
    void draw(float deltaTime) override;
    void interact(Gui& gui) override;
    std::string getInteractionText(Gui& gui) override;
    // The leaf's and the key model's meshes.
    void releaseGpuObjects() override;
    // Its key model, paths, sound source and buffers go with it.
    ~Door3D() override;

    NoCollision3D* keyModel = nullptr; // owned by the door, drawn only by it
    bool unlocked = false;
    bool doorOpening = false;
    bool keyTurning = false;
    AnimationPath* doorPath = nullptr;
    AnimationPath* keyPath = nullptr;
    ALuint source = 0;
    ALuint lockedBuffer = 0;
    ALuint openBuffer = 0;
    ALuint unlockBuffer = 0;

private:
    void makePathsAndSound(const Pose& keyPose);
    void play(ALuint buffer);
};

// Where the key stands in the lock: the door's rotation, this offset in its frame.
inline constexpr glm::vec3 doorKeyOffset{-0.2f, 1.015f, -0.9f};
Pose doorKeyPose(const Pose& doorPose);
