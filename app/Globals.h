#pragma once

// Process-wide state of the game. Everything here is created once and lives until the
// game shuts down (GameDriver::shutdown frees it); all of it belongs to the main thread.

#include "app/Settings.h"

#include <memory>
#include <vector>

class Camera;
class Gui;
class Object3D;
class ParticleSystem;
class Shader;

extern Camera* camera;    // the player, made at start-up
extern Gui* gui;          // HUD, inventory and screen state, made at start-up
extern float deltaTime;   // length of the previous frame, seconds; 0 while a view holds the world
extern float measuredFrameTime; // length of the previous frame as the clock measured it, also while held
extern float lastCursorX; // previous cursor position, pixels
extern float lastCursorY;

extern std::vector<Object3D*> objects;               // every placed object, drawn in this order
extern std::vector<ParticleSystem*> particleSystems; // drawn after every object
extern ParticleSystem* handParticleSystem;           // the pick-up burst, shared by the items
extern std::shared_ptr<Shader> blurShader;
extern std::shared_ptr<Shader> bloomShader;
extern bool bloomEnabled; // whether the composite adds the glow; the B key flips it
