#pragma once

// The process-wide physics world. The frame loop calls initPhysics() once at start-up,
// advances the world with scene->step(physicsStep) in its fixed-step loop, and calls
// releasePhysics() at shutdown, which frees the scene with every actor, shape and
// character controller in it.

#include "physics/Scene.h"

#include <string>

extern Scene* scene; // the one scene; null until initPhysics

// Creates the scene or ends the process with the fatal message of the part that failed.
void initPhysics();
void releasePhysics();

// The fatal end for a part of the world that could not be made ("foundation",
// "physics", "cooking").
[[noreturn]] void physicsCreationFailed(const std::string& part);
