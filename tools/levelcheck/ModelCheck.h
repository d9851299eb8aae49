#pragma once

// Builds the objects a level file asks for with the game's own constructors - model,
// material libraries, pictures, collision files and colliders, each with the game's own
// reader and its own fatal message - in a child process, so that a fault ends only the
// child and the check goes on with the next object. The child opens a hidden OpenGL
// context (meshes and textures live on the GPU) and a physics world of its own; this
// process opens neither.

#include <string>
#include <vector>

// What to build: one of the game's generic objects (its type code), a puzzle object, or
// a loose part copy (no collider).
struct ModelJob {
    enum class Kind { Generic, PartCopy, ElectricBox, ButtonPanel, ElevatorDoors };
    Kind kind = Kind::Generic;
    int type = 9;                   // Generic only
    std::vector<std::string> paths; // the model files, as the level names them
};

// How one job went: the game's messages (a fatal one ends the job), whether it ended the
// game, and whether scenery came out without a collider.
struct ModelResult {
    bool checked = false; // false when no child could build it (no display)
    bool fatal = false;
    bool crashed = false;
    bool withoutCollider = false;
    std::vector<std::string> messages;
};

// Runs every job; results in the order of jobs. scenePrograms is filled with the fault
// of the scene's shader programs, which every object needs (run from the wrong folder).
std::vector<ModelResult> buildModels(const std::vector<ModelJob>& jobs, std::string& scenePrograms);
