#pragma once

// The small things lying in the level that the player takes: the key, the spare
// batteries, the resistor and the elevator button. They share everything but a few
// values (sphere radius, sound, text, what the inventory records), so the four classes
// only name their values and their inventory effect.
//
// An item is seen by nothing but the aiming ray: its shape is a query-only sphere
// carrying the usable mark. Taking it plays its own sound at the item, bursts the shared
// hand effect there, records it in the Gui, detaches the sphere and hides the item for
// good. Copies made from a prototype share its sphere and get their own actor, sound
// source and buffer.

#include "world/Interactable3D.h"

#include <AL/al.h>

class ParticleSystem;

class PickupItem : public Interactable3D {
public:
    // The sphere of the item's radius around the actor's origin; the model path is not
    // used.
    Shape* buildShape(const char* modelPath) override;
    // Only the first use counts: a taken item (visible false) ignores any further one.
    void interact(Gui& gui) override;
    // The item's text while it lies there, empty once taken.
    std::string getInteractionText(Gui& gui) override;
    // Its sound source and buffer go with it.
    ~PickupItem() override;

    ParticleSystem* handParticles = nullptr; // shared "hand" burst; may be null
    ALuint source = 0;
    ALuint buffer = 0; // 0 when the sound file cannot be loaded: the item takes silently

    // What tells the four items apart.
    struct Values {
        float radius;
        const char* soundFile;
        const char* text;
    };
    const Values& values;

protected:
    PickupItem(const char* modelPath, const Pose& pose, std::shared_ptr<Shader> shader, const Values& values);
    PickupItem(const Object3D& prototype, const Pose& pose, const Values& values);

    // The item's mark in the inventory.
    virtual void record(Gui& gui) = 0;

private:
    void makeSound(const Pose& pose);
};

// How long the hand effect bursts at a taken item, seconds.
inline constexpr float handBurstSeconds = 0.5f;
