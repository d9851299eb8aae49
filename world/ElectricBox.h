#pragma once

// The switch box that powers the elevator. Its resistor is missing: it sparks and
// crackles, the building has only the dim lamp, and the elevator stays shut. Clicking it
// while carrying a resistor repairs it: the resistor shows in the box, the crackle and
// the sparks stop, the neon light comes on with its hum, and the elevator doors open.
// Every further resistor repairs it again (the hum restarts, shut and still doors open).
//
// Made by the scene assembly, which links the sparks, the hidden resistor model and the
// doors and starts the crackle once the scene is built. Needs the GL context, the
// physics scene and the sound system; the repair writes the global `camera`.

#include "world/Interactable3D.h"

#include <AL/al.h>

class ElevatorDoor;
class NoCollision3D;
class ParticleSystem;

class ElectricBox : public Interactable3D {
public:
    ElectricBox(const char* modelPath, const Pose& pose, std::shared_ptr<Shader> shader);

    // The box's collider: blocks the player and stops the aiming ray.
    Shape* buildShape(const char* modelPath) override;
    // The repair; does nothing without a resistor or while a link is missing.
    void interact(Gui& gui) override;
    std::string getInteractionText(Gui& gui) override;
    // Its sound source and buffer go with it.
    ~ElectricBox() override;

    ParticleSystem* sparks = nullptr;        // may be null
    NoCollision3D* insertedResistor = nullptr; // hidden until the repair
    ElevatorDoor* elevatorDoor = nullptr;
    ALuint source = 0; // the crackle, looping
    ALuint buffer = 0;
};
