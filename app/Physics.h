#pragma once

// The process-wide physics world. The frame loop calls initPhysics() once at start-up,
// advances the world with scene->step(physicsStep) in its fixed-step loop, and calls
// releasePhysics() at shutdown, which frees the scene with every actor, shape and
// character controller in it.

#include "physics/Scene.h"

extern Scene* scene; // the one scene; null until initPhysics

void initPhysics();
void releasePhysics();
