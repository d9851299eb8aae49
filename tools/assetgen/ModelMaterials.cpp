/*
 * Builds the SurfaceMaterial values the models are drawn with. The named surfaces go through
 * textured(), which keeps the diffuse colour white and attaches a colour map and a normal map,
 * while plain() and glowing() carry no maps. Each function returns a fresh value, so a caller may
 * change its copy. useMaterial later tells materials apart by name alone, so two different
 * surfaces need different names.
 */
#include "ModelMaterials.h"

#include "TextureMaps.h"

namespace surfaces {

namespace {

// name becomes the material's own name and surface picks its two maps, so one pair of maps can
// serve several materials: ceiling() reuses those of concrete.
SurfaceMaterial textured(const char* name, const char* surface, float metresPerRepeat, glm::vec3 specular,
                         float shininess)
{
    SurfaceMaterial m;
    m.name = name;
    m.ambient = glm::vec3(0.2f);
    m.diffuse = glm::vec3(1.0f);
    m.specular = specular;
    m.shininess = shininess;
    m.diffuseMap = colourMapName(surface);
    m.normalMap = normalMapName(surface);
    m.metresPerRepeat = metresPerRepeat;
    return m;
}

} // namespace

SurfaceMaterial concrete()
{
    return textured("concrete", "concrete", 2.5f, glm::vec3(0.08f), 8.0f);
}

SurfaceMaterial ceiling()
{
    SurfaceMaterial m = textured("ceiling", "concrete", 3.0f, glm::vec3(0.04f), 4.0f);
    m.diffuse = glm::vec3(0.65f);
    return m;
}

SurfaceMaterial tiles()
{
    return textured("tiles", "tiles", 1.2f, glm::vec3(0.35f), 48.0f);
}

SurfaceMaterial rust()
{
    return textured("rust", "rust", 1.6f, glm::vec3(0.12f), 12.0f);
}

SurfaceMaterial paintedMetal()
{
    return textured("painted_metal", "painted_metal", 4.0f, glm::vec3(0.3f), 24.0f);
}

SurfaceMaterial wood()
{
    return textured("wood", "wood", 1.0f, glm::vec3(0.1f), 10.0f);
}

SurfaceMaterial water()
{
    // A broad highlight: the flashlight shows a glinting patch, not a pin point.
    SurfaceMaterial m = textured("water", "water", 2.5f, glm::vec3(0.9f), 20.0f);
    m.alpha = 0.72f;
    return m;
}

SurfaceMaterial doorWood()
{
    return textured("door_wood", "door_wood", 1.0f, glm::vec3(0.1f), 10.0f);
}

SurfaceMaterial steel()
{
    return textured("steel", "steel", 1.0f, glm::vec3(0.6f), 64.0f);
}

SurfaceMaterial plain(const char* name, glm::vec3 diffuse, glm::vec3 specular, float shininess)
{
    SurfaceMaterial m;
    m.name = name;
    m.ambient = glm::vec3(0.2f);
    m.diffuse = diffuse;
    m.specular = specular;
    m.shininess = shininess;
    return m;
}

SurfaceMaterial glowing(const char* name, glm::vec3 colour, float strength)
{
    SurfaceMaterial m = plain(name, colour, glm::vec3(0.0f), 1.0f);
    // The ambient colour is scaled per channel: colour (1, 0.5, 0) with strength 2 gives (2, 1,
    // 0), while the diffuse colour stays unscaled.
    m.ambient = colour * strength;
    return m;
}

SurfaceMaterial withTextureFolder(SurfaceMaterial material, const std::string& prefix)
{
    // An empty name means no such map, so it must stay empty: with a prefix it would be written
    // out as a map that names only a folder.
    if (!material.diffuseMap.empty())
        material.diffuseMap = prefix + material.diffuseMap;
    if (!material.normalMap.empty())
        material.normalMap = prefix + material.normalMap;
    if (!material.specularMap.empty())
        material.specularMap = prefix + material.specularMap;
    return material;
}

} // namespace surfaces
