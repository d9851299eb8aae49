#pragma once

// Base of every placed object the player can use: the pick-up items, the locked door
// and the elevator's switch box, panel and doors. The aiming ray finds them by the usable
// mark on their shapes and reads the object back from the hit actor's userData; a left
// click calls interact, and the HUD's message line shows getInteractionText while the
// player aims at one. Both take the Gui because the puzzle's state lives partly in the
// inventory it keeps.

#include "world/Object3D.h"

#include <string>

class Gui;

class Interactable3D : public Object3D {
public:
    // The player used the object.
    virtual void interact(Gui& gui) = 0;
    // The line shown while the player aims at the object; empty hides the line.
    virtual std::string getInteractionText(Gui& gui) = 0;

protected:
    Interactable3D() = default;
    Interactable3D(const char* modelPath, std::shared_ptr<Shader> shader) : Object3D(modelPath, std::move(shader)) {}
    explicit Interactable3D(const Object3D& prototype) : Object3D(prototype) {}

    // placeActor, then the actor points back at this object so that the aiming ray can
    // tell what it hit.
    void placeUsableActor(Actor* newActor, Shape* newShape, const std::string& modelPath);
};

// Query words of a usable object that also blocks the player (door, switch box, elevator
// doors), and of one that can only be aimed at (panel, pick-up items).
inline constexpr FilterData solidUsableFilter{solidMark, usableMark, 0, 0};
inline constexpr FilterData usableFilter{0, usableMark, 0, 0};
