/*
 * Turns one material's colours and map paths into GL textures, shader uniforms and blend state.
 * The constructor loads the maps first and then derives the opaque flag from the flags and formats
 * that loading produced, so a GL context must be current from construction on. Drawing goes
 * through setUniforms, or through its two halves when the caller sets the state itself.
 * loadTextureFile decodes a picture and leaves the mipmap levels to uploadMipmapped.
 */
#include "render/Material.h"

#include "app/Fatal.h"
#include "render/Mipmaps.h"
#include "render/Shader.h"
#include "render/SharedTextures.h"

#include <stb/stb_image.h>

namespace {

// With an empty path neither output is written, so the members keep their defaults of false and 0.
void loadMap(const std::string& path, bool& has, GLuint& texture)
{
    if (path.empty())
        return;
    has = true;
    texture = SharedTextures::load(path);
}

// A map's unit keeps whatever was bound before when the map is absent; the shader reads
// the flag to know.
void setMap(Shader& shader, bool has, GLuint texture, int unit, const std::string& flagName,
            const std::string& unitName)
{
    if (has) {
        // The unit must be made active before the bind, because glBindTexture acts on the active
        // unit. The sampler uniform then receives the unit number, not the texture name.
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, texture);
        shader.setUniform(1, flagName);
        shader.setUniform(unit, unitName);
    } else {
        shader.setUniform(0, flagName);
    }
}

} // namespace

Material::Material(glm::vec3 ambientColor, glm::vec3 diffuseColor, glm::vec3 specularColor, float shininess,
                   float alpha, std::string ambientMapPath, std::string diffuseMapPath, std::string specularMapPath,
                   std::string alphaMapPath, std::string normalMapPath)
    : ambientColor(ambientColor), diffuseColor(diffuseColor), specularColor(specularColor), shininess(shininess),
      alpha(alpha)
{
    loadMap(ambientMapPath, hasAmbientTextureMap, ambientTextureMap);
    loadMap(diffuseMapPath, hasDiffuseTextureMap, diffuseTextureMap);
    loadMap(specularMapPath, hasSpecularTextureMap, specularTextureMap);
    loadMap(alphaMapPath, hasAlphaTextureMap, alphaTextureMap);
    loadMap(normalMapPath, hasNormalTextureMap, normalTextureMap);

    GLint diffuseAlphaBits = 0;
    // Asks GL how the diffuse map is stored: GL_RGB8 reports 0 alpha bits, GL_RGBA8 a non-zero
    // count. Without a diffuse map the count stays 0 and cannot rule out opacity.
    if (hasDiffuseTextureMap) {
        glBindTexture(GL_TEXTURE_2D, diffuseTextureMap);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &diffuseAlphaBits);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // Must follow the loads, since blends() reads the alpha map flag. Alpha 0 without an alpha map
    // is opaque because it is not blended; alpha 1 with an RGB diffuse map is opaque too; alpha
    // 0.5 is not.
    opaque = !blends() || (alpha == 1.0f && !hasAlphaTextureMap && diffuseAlphaBits == 0);
}

void Material::setUniforms(const std::shared_ptr<Shader>& shader) const
{
    // The uniforms do not depend on the blend state, so the maps and then the state
    // give the same result as the state between the specular and the alpha map.
    setSurfaceUniforms(*shader);
    setBlendAndCull();
}

void Material::setSurfaceUniforms(Shader& shader) const
{
    shader.setUniform(shinesByItself() ? 1 : 0, "material.isAffectedByLight");
    shader.setUniform(ambientColor, "material.ambientColor");
    shader.setUniform(diffuseColor, "material.diffuseColor");
    shader.setUniform(specularColor, "material.specularColor");
    shader.setUniform(shininess, "material.shininess");
    shader.setUniform(alpha, "material.alpha");

    setMap(shader, hasAmbientTextureMap, ambientTextureMap, ambientUnit, "material.hasAmbientTextureMap",
           "material.ambientTextureMapUnit");
    setMap(shader, hasDiffuseTextureMap, diffuseTextureMap, diffuseUnit, "material.hasDiffuseTextureMap",
           "material.diffuseTextureMapUnit");
    setMap(shader, hasSpecularTextureMap, specularTextureMap, specularUnit, "material.hasSpecularTextureMap",
           "material.specularTextureMapUnit");
    setMap(shader, hasAlphaTextureMap, alphaTextureMap, alphaUnit, "material.hasAlphaTextureMap",
           "material.alphaTextureMapUnit");
    setMap(shader, hasNormalTextureMap, normalTextureMap, normalUnit, "material.hasNormalTextureMap",
           "material.normalTextureMapUnit");
}

// Both branches set culling and blending explicitly, so nothing carries over from the material
// drawn before.
void Material::setBlendAndCull() const
{
    // Any alpha above 0 (opaque surfaces included) is drawn blended and two-sided.
    if (blends()) {
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glEnable(GL_CULL_FACE);
        glDisable(GL_BLEND);
    }
}

std::shared_ptr<Material> makeDefaultMaterial()
{
    // Alpha 1 without maps makes this surface both blended and opaque: it is drawn two-sided, yet
    // hides what lies behind it.
    return std::make_shared<Material>(glm::vec3(0.2f), glm::vec3(0.8f), glm::vec3(1.0f), 0.0f, 1.0f, "", "", "", "",
                                      "");
}

GLuint loadTextureFile(const std::string& path)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);

    int width = 0;
    int height = 0;
    int channels = 0;
    // The last argument of 0 keeps the file's own channel count, which then selects the upload
    // format.
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 0);
    if (pixels == nullptr)
        fatalError("Failed to load texture from: " + path);

    GLint internalFormat = 0;
    GLenum format = 0;
    switch (channels) {
    case 1: internalFormat = GL_R8; format = GL_RED; break;
    case 3: internalFormat = GL_RGB8; format = GL_RGB; break;
    case 4: internalFormat = GL_RGBA8; format = GL_RGBA; break;
    default: break; // grey with alpha has no upload: the texture stays without an image
    }
    if (format != 0)
        uploadMipmapped(internalFormat, format, channels, width, height, pixels);
    // This filter needs every level down to 1x1, which uploadMipmapped supplies; with a level
    // missing the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    glBindTexture(GL_TEXTURE_2D, 0);
    // glTexImage2D has copied the pixels by now, so the decoded picture can go.
    stbi_image_free(pixels);
    return texture;
}

void Material::deleteTextures()
{
    // OpenGL ignores the name 0, so absent maps need no test. The has flags stay set, so the
    // material must not be drawn afterwards.
    for (GLuint* map : {&ambientTextureMap, &diffuseTextureMap, &specularTextureMap, &alphaTextureMap, &normalTextureMap}) {
        glDeleteTextures(1, map);
        *map = 0;
    }
}
