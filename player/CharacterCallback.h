#pragma once

// Tells the player's capsule how to treat what it stands on: it rides on every shape
// (the elevator cabin carries the player up), so the body moves with moving ground.

#include "physics/CharacterController.h"

class CharacterCallback : public CharacterBehaviorCallback {
public:
    CharacterBehaviorFlags getBehaviorFlags(const Shape& shape, const Actor& actor) override;
};
