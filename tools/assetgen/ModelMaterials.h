#pragma once

// The surfaces the models are made of. Textured ones use the generated colour and normal
// maps of TextureMaps; the rest are plain colours. An ambient colour above 1 marks a
// surface that glows by itself whichever light is on, so no model uses it: the lamp's
// bulb and the neon tubes glow by the light they stand for instead (their normals face
// that light's point and their diffuse colour exceeds 1).

#include "ModelMesh.h"

namespace surfaces {

SurfaceMaterial concrete();
SurfaceMaterial ceiling();
SurfaceMaterial tiles();
SurfaceMaterial rust();
SurfaceMaterial paintedMetal();
SurfaceMaterial wood();
SurfaceMaterial doorWood();
SurfaceMaterial water();
SurfaceMaterial steel();

SurfaceMaterial plain(const char* name, glm::vec3 diffuse, glm::vec3 specular = glm::vec3(0.1f),
                      float shininess = 8.0f);
SurfaceMaterial glowing(const char* name, glm::vec3 colour, float strength);

// Texture references are relative to the model's folder; models written elsewhere than
// assets/objects/ (box.obj at the top) prefix this folder.
SurfaceMaterial withTextureFolder(SurfaceMaterial material, const std::string& prefix);

} // namespace surfaces
