#pragma once

// Turns the level file into the running world, once, from the first pass of the frame
// loop while the start picture is shown: the scene's shader programs, the two particle
// systems, the loose model copies of the puzzle, then every generic object of the file
// through the object factory. Afterwards the assembly owns nothing: the objects are in
// `objects`, the particle systems in `particleSystems`, the post-processing programs in
// `blurShader` and `bloomShader` (app/Globals.h), and the lit-scene program is held only
// by the objects. The lists own what they hold; releaseLevel frees it at shutdown.
//
// Needs the GL context, the sound system and the physics scene (`scene`).

#include "level/LevelReader.h"
#include "physics/Pose.h"

#include <memory>
#include <string>

class Object3D;
class Shader;

// The object made last for the generic section being loaded; null between sections.
// Every further object of a section is made from it, sharing its model and collider.
extern Object3D* sectionPrototype;

// The game always reads "assets/positions.ini"; tests hand it their own files.
void buildScene(const std::string& positionsPath = positionsFilePath);

// The objects of one generic section (nothing when it has no "type"): every placement
// in order when load equals size, otherwise load distinct placements drawn with a fresh
// MT19937 seeded from the random device, in the order drawn.
void loadSection(const LevelReader& reader, const std::string& section, const std::shared_ptr<Shader>& sceneShader);

// One object of the factory's type codes, appended to `objects` and remembered as
// `sectionPrototype`. Codes without an object kind (3, 5, anything unknown) make nothing.
void createObject(const std::string& path, int type, const Pose& pose, const std::shared_ptr<Shader>& sceneShader);

// At shutdown, while the GL context still exists: deletes the GPU buffers, vertex arrays
// and textures of every object's meshes, in list order (copies delete their shared names
// again, which OpenGL ignores), and releases the post-processing programs.
void releaseSceneGpuObjects();

// At shutdown, while the GL context and the sound system still exist: the same, then
// deletes every object (with its sounds) and particle system and empties the lists.
void releaseLevel();
