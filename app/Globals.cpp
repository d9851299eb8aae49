/*
 * Defines the shared state as null pointers, zeroed times and empty lists; only the bloom switch
 * starts out on.
 */
#include "app/Globals.h"

#include "render/Shader.h"

Camera* camera = nullptr;
Gui* gui = nullptr;
float deltaTime = 0.0f;
float measuredFrameTime = 0.0f;
float lastCursorX = 0.0f;
float lastCursorY = 0.0f;

std::vector<Object3D*> objects;
std::vector<ParticleSystem*> particleSystems;
ParticleSystem* handParticleSystem = nullptr;
std::shared_ptr<Shader> blurShader;
std::shared_ptr<Shader> bloomShader;
bool bloomEnabled = true;
