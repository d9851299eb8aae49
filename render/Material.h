#pragma once

#include <GL/glew.h>
#include <glm/vec3.hpp>

#include <memory>
#include <string>

class Shader;

// Surface constants of one MTL material and up to five textures. Immutable once built;
// shared by every mesh that uses it. The maps live on fixed texture units.
class Material {
public:
    static constexpr int ambientUnit = 0;
    static constexpr int diffuseUnit = 1;
    static constexpr int specularUnit = 2;
    static constexpr int alphaUnit = 3;
    static constexpr int normalUnit = 4;

    // An empty path means the material has no such map; every other path is loaded now.
    Material(glm::vec3 ambientColor, glm::vec3 diffuseColor, glm::vec3 specularColor, float shininess, float alpha,
             std::string ambientMapPath, std::string diffuseMapPath, std::string specularMapPath,
             std::string alphaMapPath, std::string normalMapPath);

    // Sets every "material.*" uniform on the shader's program (already current), binds
    // the maps present and sets the blend and cull state this surface needs.
    void setUniforms(const std::shared_ptr<Shader>& shader) const;

    // The two halves of setUniforms, for the scene pass that sets the state itself:
    // every uniform and map, and the blend and cull state.
    void setSurfaceUniforms(Shader& shader) const;
    void setBlendAndCull() const;

    // Deletes its map textures, while the context exists; at shutdown. Materials loaded
    // together share textures (render/SharedTextures.h): deleting a name twice is ignored.
    void deleteTextures();

    // An ambient colour above 1 marks a lamp: the scene shader lets it shine by itself.
    bool shinesByItself() const { return ambientColor.x > 1.0f || ambientColor.y > 1.0f || ambientColor.z > 1.0f; }

    // Drawn blended and two-sided (any alpha above 0, or an alpha map).
    bool blends() const { return alpha > 0.0f || hasAlphaTextureMap; }
    // Every fragment hides what lies behind it: either not blended, or blended with an
    // alpha of exactly 1 everywhere (no alpha map, no alpha channel in the diffuse map),
    // where blending gives the source colour unchanged.
    bool opaque = true;

    glm::vec3 ambientColor;
    glm::vec3 diffuseColor;
    glm::vec3 specularColor;
    float shininess;
    float alpha;

    bool hasAmbientTextureMap = false;
    GLuint ambientTextureMap = 0;
    bool hasDiffuseTextureMap = false;
    GLuint diffuseTextureMap = 0;
    bool hasSpecularTextureMap = false;
    GLuint specularTextureMap = 0;
    bool hasAlphaTextureMap = false;
    GLuint alphaTextureMap = 0;
    bool hasNormalTextureMap = false;
    GLuint normalTextureMap = 0;
};

// The values an MTL material has before any statement changes them.
std::shared_ptr<Material> makeDefaultMaterial();

// Decodes a PNG or JPG into a mipmapped 2D texture, one, three or four channels as the
// file has them; ends the process when the picture cannot be decoded.
GLuint loadTextureFile(const std::string& path);
