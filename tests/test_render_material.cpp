// Materials, textures, meshes and whole models on a real GL context.

#include "render/Material.h"
#include "render/Mesh.h"
#include "render/Mipmaps.h"
#include "render/ObjLoader.h"
#include "render/Shader.h"
#include "render/SharedTextures.h"
#include "support/GlContext.h"
#include "test_render_fixtures.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Checks materials, texture upload, mesh buffers and model loading by asking GL afterwards what it
// holds: uniform values, bindings, texel contents, buffer sizes. A few helpers read that state
// back. One fixture builds the scene program, makes it current and fills the map uniforms with
// marker values before each material test, so a value that was written can be told from one left
// alone. The mesh tests make their own pictures and models in temporary folders, and they lean on
// the image-halving function, which is tested separately without a context. The test for a picture
// that can't be loaded runs in a child process, because the load ends the program.
std::shared_ptr<Shader> sceneShader()
{
    // The paths are relative, so the tests must run from the directory that contains assets.
    return std::make_shared<Shader>("assets/shaders/phong.vert", "assets/shaders/phong.frag");
}

// Reads from the program by its id, so the program need not be current. An inactive name has
// location -1; the query then writes nothing and raises a GL error, so the caller's comparison
// fails on the marker value as well.
GLint uniformInt(const Shader& shader, const char* name)
{
    GLint value = -12345;
    const GLint location = glGetUniformLocation(shader.programId, name);
    EXPECT_NE(location, -1) << name << " is not an active uniform";
    glGetUniformiv(shader.programId, location, &value);
    return value;
}

// GL writes as many floats as the uniform has components, starting at x, and relies on x, y and z
// lying next to each other. Components that GL doesn't write stay -1.
glm::vec3 uniformVec3(const Shader& shader, const char* name)
{
    glm::vec3 value(-1.0f);
    const GLint location = glGetUniformLocation(shader.programId, name);
    EXPECT_NE(location, -1) << name << " is not an active uniform";
    glGetUniformfv(shader.programId, location, &value.x);
    return value;
}

// A scalar uniform fills only the first of the three floats, so x is the whole answer.
float uniformFloat(const Shader& shader, const char* name)
{
    return uniformVec3(shader, name).x;
}

// GL reports the 2D binding of the active unit only, so this switches to the unit asked for and
// then switches back. Without the restore, a loop ending on unit 4 would itself leave unit 4
// active, and a later check of the active unit would prove nothing.
GLint boundTexture(int unit)
{
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    glActiveTexture(static_cast<GLenum>(active));
    return name;
}

// The position in this array and in unitNames is also the texture unit of the map: 0 ambient, 1
// diffuse, 2 specular, 3 alpha, 4 normal. The tests index both arrays with one number, so the two
// orders must stay the same.
const char* const hasNames[] = {"material.hasAmbientTextureMap", "material.hasDiffuseTextureMap",
                                "material.hasSpecularTextureMap", "material.hasAlphaTextureMap",
                                "material.hasNormalTextureMap"};
const char* const unitNames[] = {"material.ambientTextureMapUnit", "material.diffuseTextureMapUnit",
                                 "material.specularTextureMapUnit", "material.alphaTextureMapUnit",
                                 "material.normalTextureMapUnit"};

// Sets every flag to 1 and every unit to 7 first, so the test sees what setUniforms
// writes and what it leaves alone.
void presetMaterialUniforms(Shader& shader)
{
    // A flag that reads 0 afterwards must have been written, and 7 lies outside the units 0 to 4
    // that the maps use, so it can't be mistaken for a real one.
    for (const char* name : hasNames)
        shader.setUniform(1, name);
    for (const char* name : unitNames)
        shader.setUniform(7, name);
}

// Gives each material test a fresh folder, one picture file and a current scene program with
// preset uniforms. Test bodies call setUniforms straight away and depend on that program being
// current.
class MaterialTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        // A fatal assertion inside the base SetUp returns from that function only, so this one has
        // to ask before it makes any GL call.
        if (HasFatalFailure())
            return; // no display or context: the test reports it, nothing more runs
        directory = makeTempDirectory();
        // Three channels, so the picture has no alpha of its own; the opacity test relies on that
        // when it uses it as a diffuse map. The name is appended directly, so the directory string
        // has to end with a slash.
        picture = writePng(directory + "map.png", 4, 4, 3);
        shader = sceneShader();
        // Must come before the presets and stay in force through the test body; TearDown clears
        // it.
        glUseProgram(shader->programId);
        presetMaterialUniforms(*shader);
    }
    void TearDown() override
    {
        glUseProgram(0);
        std::filesystem::remove_all(directory);
    }

    std::string directory;
    std::string picture;
    std::shared_ptr<Shader> shader;
};

// Adds nothing to the base set-up. These tests build their own shaders and folders where they need
// them, and remove the folders themselves.
class MeshTest : public GlTest {};

} // namespace

TEST_F(MaterialTest, SetsEveryValueUniform)
{
    // All the numbers differ, so two swapped colours or channels would show. Exact comparison
    // works because a float uniform comes back unchanged.
    const Material material(glm::vec3(0.1f, 0.2f, 0.3f), glm::vec3(0.4f, 0.5f, 0.6f), glm::vec3(0.7f, 0.8f, 0.9f),
                            32.0f, 0.75f, "", "", "", "", "");
    material.setUniforms(shader);
    EXPECT_EQ(uniformVec3(*shader, "material.ambientColor"), glm::vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(uniformVec3(*shader, "material.diffuseColor"), glm::vec3(0.4f, 0.5f, 0.6f));
    EXPECT_EQ(uniformVec3(*shader, "material.specularColor"), glm::vec3(0.7f, 0.8f, 0.9f));
    EXPECT_EQ(uniformFloat(*shader, "material.shininess"), 32.0f);
    EXPECT_EQ(uniformFloat(*shader, "material.alpha"), 0.75f);
    // With no maps, each flag has gone from the preset 1 to 0, while each unit still holds the
    // preset 7.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(uniformInt(*shader, hasNames[i]), 0) << hasNames[i];
        EXPECT_EQ(uniformInt(*shader, unitNames[i]), 7) << "an absent map leaves its unit uniform alone";
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MaterialTest, OpaqueOnlyWhereNothingCanLowerTheAlpha)
{
    // What the scene pass may draw in its depth-first steps: an alpha of exactly 1 with
    // no alpha map and no alpha channel in the diffuse map; or alpha 0, never blended.
    const std::string withAlpha = writePng(directory + "alpha.png", 4, 4, 4);
    struct Case {
        const char* name;
        float alpha;
        std::string diffuse;
        std::string alphaMap;
        bool opaque;
    };
    // Each case changes what could lower the alpha: the value itself, a fourth channel in the
    // diffuse map, or a separate alpha map. An RGB diffuse map changes nothing, and alpha 0 counts
    // as opaque even with an RGBA map.
    const Case cases[] = {
        {"alpha 1", 1.0f, "", "", true},
        {"alpha 1, RGB diffuse map", 1.0f, picture, "", true},
        {"alpha 1, RGBA diffuse map", 1.0f, withAlpha, "", false},
        {"alpha 1, alpha map", 1.0f, "", picture, false},
        {"alpha 0.6", 0.6f, "", "", false},
        {"alpha 0, RGBA diffuse map: drawn unblended", 0.0f, withAlpha, "", true},
    };
    // The flag is read without a call to setUniforms, so it has to be settled when the material is
    // constructed.
    for (const Case& c : cases) {
        const Material material(glm::vec3(0.2f), glm::vec3(0.8f), glm::vec3(1.0f), 0.0f, c.alpha, "", c.diffuse, "",
                                c.alphaMap, "");
        EXPECT_EQ(material.opaque, c.opaque) << c.name;
    }
}

TEST_F(MaterialTest, LampFlagFollowsAmbientAboveOne)
{
    // One channel above 1 is enough, and exactly 1 is not: (1.5, 0, 0) and (0, 0, 1.01) give 1,
    // (1, 1, 1) gives 0. The expected flags alternate, so a call that failed to write would leave
    // the previous case's value and be caught.
    const std::pair<glm::vec3, int> cases[] = {
        {{1.5f, 0.0f, 0.0f}, 1}, {{1.0f, 1.0f, 1.0f}, 0}, {{0.0f, 0.0f, 1.01f}, 1}, {{0.2f, 0.2f, 0.2f}, 0}};
    for (const auto& [ambient, flag] : cases) {
        const Material material(ambient, glm::vec3(0.8f), glm::vec3(1.0f), 0.0f, 1.0f, "", "", "", "", "");
        material.setUniforms(shader);
        EXPECT_EQ(uniformInt(*shader, "material.isAffectedByLight"), flag)
            << ambient.x << " " << ambient.y << " " << ambient.z;
    }
}

TEST_F(MaterialTest, BlendAndCullState)
{
    struct Case {
        const char* name;
        float alpha;
        bool alphaMap;
        bool blend;
    };
    // Only alpha 0 without an alpha map turns blending off and culling on. An alpha map brings
    // blending back even at alpha 0, since the map then decides the transparency.
    const Case cases[] = {
        {"opaque alpha 1 still blends", 1.0f, false, true},
        {"alpha 0.3 blends", 0.3f, false, true},
        {"alpha 0 culls", 0.0f, false, false},
        {"alpha 0 with an alpha map blends", 0.0f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Start from the opposite state so every call has to change it.
        if (c.blend) {
            glEnable(GL_CULL_FACE);
            glDisable(GL_BLEND);
            // Differs from the expected function in both factors, so finding the expected pair
            // later means setUniforms set it.
            glBlendFunc(GL_ONE, GL_ZERO);
        } else {
            glDisable(GL_CULL_FACE);
            glEnable(GL_BLEND);
        }
        const Material material(glm::vec3(0.2f), glm::vec3(0.8f), glm::vec3(1.0f), 0.0f, c.alpha, "", "", "",
                                c.alphaMap ? picture : "", "");
        material.setUniforms(shader);
        EXPECT_EQ(glIsEnabled(GL_BLEND), c.blend ? GL_TRUE : GL_FALSE);
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE), c.blend ? GL_FALSE : GL_TRUE);
        // The blend function has no effect while blending is off, so it is checked only in the
        // blending cases.
        if (c.blend) {
            GLint source = 0, destination = 0;
            glGetIntegerv(GL_BLEND_SRC_RGB, &source);
            glGetIntegerv(GL_BLEND_DST_RGB, &destination);
            EXPECT_EQ(source, GL_SRC_ALPHA);
            EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
        }
        EXPECT_EQ(uniformInt(*shader, "material.hasAlphaTextureMap"), c.alphaMap ? 1 : 0);
    }
}

TEST_F(MaterialTest, MapsBindTheirFixedUnits)
{
    // Only a diffuse map: unit 1 holds it, the other flags read 0.
    glActiveTexture(GL_TEXTURE0);
    // Unit 0 is emptied so that finding it still empty shows that a lone diffuse map went to unit
    // 1 and not to the first free unit.
    glBindTexture(GL_TEXTURE_2D, 0);
    const Material diffuseOnly(glm::vec3(0.2f), glm::vec3(0.8f), glm::vec3(1.0f), 0.0f, 1.0f, "", picture, "", "", "");
    ASSERT_TRUE(diffuseOnly.hasDiffuseTextureMap);
    diffuseOnly.setUniforms(shader);
    EXPECT_EQ(boundTexture(1), static_cast<GLint>(diffuseOnly.diffuseTextureMap));
    EXPECT_EQ(boundTexture(0), 0);
    EXPECT_EQ(uniformInt(*shader, "material.hasDiffuseTextureMap"), 1);
    EXPECT_EQ(uniformInt(*shader, "material.diffuseTextureMapUnit"), 1);
    // Index 1 is left out because it is the diffuse flag, checked just above to be 1.
    for (int i : {0, 2, 3, 4})
        EXPECT_EQ(uniformInt(*shader, hasNames[i]), 0) << hasNames[i];

    // All five: ambient, diffuse, specular, alpha, normal on units 0 to 4.
    presetMaterialUniforms(*shader);
    const Material all(glm::vec3(0.2f), glm::vec3(0.8f), glm::vec3(1.0f), 0.0f, 1.0f, picture, picture, picture,
                       picture, picture);
    all.setUniforms(shader);
    const GLuint textures[] = {all.ambientTextureMap, all.diffuseTextureMap, all.specularTextureMap,
                               all.alphaTextureMap, all.normalTextureMap};
    // The loop number serves as unit, array index and expected uniform value at once. At 3, for
    // instance, unit 3 must hold the alpha map, its flag must be 1 and its unit uniform 3.
    for (int unit = 0; unit < 5; ++unit) {
        EXPECT_NE(textures[unit], 0u);
        EXPECT_EQ(boundTexture(unit), static_cast<GLint>(textures[unit])) << unit;
        EXPECT_EQ(uniformInt(*shader, hasNames[unit]), 1) << hasNames[unit];
        EXPECT_EQ(uniformInt(*shader, unitNames[unit]), unit) << unitNames[unit];
    }
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    // The last map bound leaves its unit active. Code that binds a texture after setUniforms has
    // to select its own unit first.
    EXPECT_EQ(active, GL_TEXTURE4);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshTest, TexturesUploadByChannelCount)
{
    const std::string directory = makeTempDirectory();
    struct Case {
        int channels;
        GLint internalFormat; // 0: no image
    };
    // Two channels have no matching format: the loader still returns a texture name without a GL
    // error, but the texture has no image.
    const Case cases[] = {{1, GL_R8}, {2, 0}, {3, GL_RGB8}, {4, GL_RGBA8}};
    // Makes GL write rows back without padding. With an alignment of 4, the 15-byte rows of the
    // RGB case would be spaced 16 bytes apart and three of them would need 47 bytes, more than the
    // 45 in the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        // Odd sizes: rows are not a multiple of 4 bytes, which only alignment 1 survives.
        const std::string path = writePng(directory + std::to_string(c.channels) + ".png", 5, 3, c.channels);
        const GLuint texture = loadTextureFile(path);
        EXPECT_NE(texture, 0u);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // Starts at -1 so that the 0 must come from GL; the loader is expected to unbind its
        // texture.
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0);

        // Bound again for inspection. Filters and wrapping belong to the texture object and can be
        // checked even when it has no image; a missing image shows as width 0.
        glBindTexture(GL_TEXTURE_2D, texture);
        GLint width = 0, format = 0, minFilter = 0, magFilter = 0, wrap = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(magFilter, GL_LINEAR);
        EXPECT_EQ(wrap, GL_REPEAT);
        if (c.internalFormat == 0) {
            EXPECT_EQ(width, 0);
        } else {
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
            EXPECT_EQ(width, 5);
            EXPECT_EQ(format, c.internalFormat);
            GLint mipWidth = 0;
            // Level 1 of a 5-pixel width is 5 / 2 rounded down, which is 2.
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &mipWidth);
            EXPECT_EQ(mipWidth, 2) << "mipmaps generated";
            // Not flipped: the file's first row is texture row 0.
            const GLenum formats[] = {0, GL_RED, 0, GL_RGB, GL_RGBA};
            // The formats table is indexed by channel count, so its entries 0 and 2 are fillers
            // that this branch doesn't reach. The buffer is 15, 45 or 60 bytes for 1, 3 or 4
            // channels.
            std::vector<uint8_t> texels(static_cast<size_t>(5 * 3 * c.channels));
            glGetTexImage(GL_TEXTURE_2D, 0, formats[c.channels], GL_UNSIGNED_BYTE, texels.data());
            EXPECT_EQ(texels, patternPixels(5, 3, c.channels));
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    std::filesystem::remove_all(directory);
}

// Materials made while a level loads share one texture per picture file; made on their
// own, each loads its maps afresh.
TEST_F(MeshTest, MaterialsShareTexturesOnlyWhileALoadingScopeLives)
{
    const std::string directory = makeTempDirectory();
    const std::string wood = writePng(directory + "wood.png", 4, 4, 3);
    const std::string steel = writePng(directory + "steel.png", 4, 4, 3);
    auto withDiffuse = [](const std::string& path, const std::string& normal = "") {
        return Material(glm::vec3(0.2f), glm::vec3(0.8f), glm::vec3(1.0f), 0.0f, 1.0f, "", path, "", "", normal);
    };
    GLuint shared = 0;
    {
        // Needs a name: an unnamed temporary would be destroyed at the end of the statement, and
        // the materials below would no longer share.
        const SharedTextures scope;
        const Material first = withDiffuse(wood, steel);
        const Material second = withDiffuse(wood, wood);
        const Material other = withDiffuse(steel);
        // Copied out because the materials end with this block, while the name is compared again
        // after it.
        shared = first.diffuseTextureMap;
        EXPECT_EQ(second.diffuseTextureMap, shared);
        EXPECT_EQ(second.normalTextureMap, shared) << "the same file under another map kind";
        // Here steel.png is the diffuse map of one material and the normal map of another, so
        // sharing goes by file and not by use.
        EXPECT_EQ(other.diffuseTextureMap, first.normalTextureMap);
        EXPECT_NE(other.diffuseTextureMap, shared);
        {
            const SharedTextures inner; // a nested scope starts empty and ends without harm
            EXPECT_NE(withDiffuse(wood).diffuseTextureMap, shared);
        }
        EXPECT_EQ(withDiffuse(wood).diffuseTextureMap, shared) << "the outer scope is back";
    }
    const Material afterwards = withDiffuse(wood);
    EXPECT_NE(afterwards.diffuseTextureMap, shared);
    EXPECT_NE(withDiffuse(wood).diffuseTextureMap, afterwards.diffuseTextureMap);
    // The texture outlives both the scope and the materials that used it. This also gives the
    // comparisons above their meaning, since GL could hand out a deleted name again.
    EXPECT_TRUE(glIsTexture(shared));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::filesystem::remove_all(directory);
}

// Each level is a box filter of the one above, odd edges folded in, down to 1x1; and the
// chain is whole, or linear-mipmap-linear sampling would read black.
TEST(Mipmaps, EachLevelAveragesTheOneAbove)
{
    struct Case {
        int width, height, channels;
        std::vector<uint8_t> pixels;
        std::vector<uint8_t> half;
    };
    // In the first case 61 / 4 = 15.25 is stored as 15. Channels are averaged apart: (0, 100) and
    // (2, 200) give (1, 150). A side of 1 stays 1. In the 5 x 2 case the left texel averages
    // columns 0 and 4 to 2, and the right one takes the last three columns, (8 + 12 + 16) / 3 =
    // 12.
    const Case cases[] = {
        {2, 2, 1, {0, 10, 20, 31}, {15}},
        {3, 3, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {5}}, // the odd row and column join the single texel
        {4, 1, 2, {0, 100, 2, 200, 10, 0, 20, 0}, {1, 150, 15, 0}},
        {1, 3, 1, {9, 0, 3}, {4}},
        {5, 2, 1, {0, 4, 8, 12, 16, 0, 4, 8, 12, 16}, {2, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(halveImage(c.pixels.data(), c.width, c.height, c.channels), c.half);
    }
}

TEST_F(MeshTest, UploadedChainIsWholeAndLeavesTheAlignmentAsItWas)
{
    // 7x5 RGB: rows of 21 bytes, which an alignment of 4 would misread.
    std::vector<uint8_t> pixels(7 * 5 * 3);
    // The values wrap at 256, but 7 shares no factor with 256, so all 105 bytes differ and a
    // shifted row can't go unnoticed.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 7);
    // The upload needs a tighter alignment for these rows, so finding 4 afterwards shows it was
    // put back. The pack alignment below is for reading the levels back into tight buffers.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    uploadMipmapped(GL_RGB8, GL_RGB, 3, 7, 5, pixels.data());
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4);

    // Each side is halved and rounded down, but not below 1: 7, 3, 1 and 5, 2, 1.
    const int sizes[][2] = {{7, 5}, {3, 2}, {1, 1}};
    // Level 0 must equal the source. Each later level is compared with the halving of the level
    // before it, so rounding builds up here just as it does in the chain.
    std::vector<uint8_t> expected = pixels;
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE(level);
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
        EXPECT_EQ(width, sizes[level][0]);
        EXPECT_EQ(height, sizes[level][1]);
        std::vector<uint8_t> texels(static_cast<size_t>(width * height * 3));
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
        EXPECT_EQ(texels, expected);
        if (level < 2)
            expected = halveImage(expected.data(), sizes[level][0], sizes[level][1], 3);
    }
    GLint beyond = 0;
    // GL reports width 0 for a level that was never given an image.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH, &beyond);
    EXPECT_EQ(beyond, 0) << "the chain ends at 1x1";
    glDeleteTextures(1, &texture);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(RenderFatal, UndecodablePictureEndsTheProgram)
{
    // The death test runs this body again in a fresh process, so the names are fixed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string broken = "/tmp/duskhall-render-broken.png";
    writeTextFile(broken, "not a picture");
    // The first file is never created and the second exists but isn't a picture; both must end
    // with the same message and exit code.
    for (const std::string& path : {std::string("/tmp/duskhall-render-missing.png"), broken}) {
        // The block runs in the child process only. Its standard input is /dev/null, so a wait for
        // ENTER meets the end of the input at once instead of hanging the test.
        EXPECT_EXIT(
            {
                // The message goes to standard output; the death test watches standard error.
                dup2(2, 1);
                [[maybe_unused]] FILE* emptyInput = std::freopen("/dev/null", "r", stdin);
                ensureGlContext();
                loadTextureFile(path);
            },
            ::testing::ExitedWithCode(255), "Failed to load texture from: " + path + "\nPress ENTER to close this window.\n");
    }
    std::remove(broken.c_str());
}

TEST_F(MeshTest, MeshUploadsTheFixedLayout)
{
    MeshData data;
    data.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    data.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    data.uvs = {{0, 0}, {1, 0}, {0, 1}};
    data.tangents = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    data.indices = {0, 1, 2, 2, 1, 0};
    // Three vertices but six indices, so the count below can't be confused with the number of
    // vertices.
    Mesh mesh(data, makeDefaultMaterial());
    EXPECT_EQ(mesh.indexCount, 6u);

    GLint binding = -1;
    // A vertex array or buffer left bound would let later GL calls change this mesh by accident.
    for (GLenum target : {GL_VERTEX_ARRAY_BINDING, GL_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING}) {
        glGetIntegerv(target, &binding);
        EXPECT_EQ(binding, 0) << "left bound: " << target;
    }

    glBindVertexArray(mesh.vao);
    struct Attribute {
        GLuint buffer;
        GLint components;
        GLint stride;
        GLint bytes;
    };
    // The position in the array is the attribute's location in the shader. Sizes follow from
    // 4-byte floats and three vertices: three components give a stride of 12 and 36 bytes in all,
    // two give 8 and 24.
    const Attribute attributes[] = {{mesh.positionBuffer, 3, 12, 36},
                                    {mesh.normalBuffer, 3, 12, 36},
                                    {mesh.uvBuffer, 2, 8, 24},
                                    {mesh.tangentBuffer, 3, 12, 36}};
    for (GLuint location = 0; location < 4; ++location) {
        SCOPED_TRACE(location);
        const Attribute& expected = attributes[location];
        // The normalized flag starts at 1 so that GL_FALSE has to come from the query.
        GLint enabled = 0, size = 0, stride = 0, type = 0, normalized = 1, buffer = 0, bytes = 0;
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        // Bound only to ask for its size. Each attribute remembers the buffer it was set up with,
        // so this doesn't disturb the vertex array.
        glBindBuffer(GL_ARRAY_BUFFER, expected.buffer);
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
        EXPECT_EQ(enabled, GL_TRUE);
        EXPECT_EQ(size, expected.components);
        EXPECT_EQ(stride, expected.stride);
        EXPECT_EQ(type, GL_FLOAT);
        EXPECT_EQ(normalized, GL_FALSE);
        EXPECT_EQ(buffer, static_cast<GLint>(expected.buffer));
        EXPECT_EQ(bytes, expected.bytes);
    }
    GLint elements = 0;
    // The index buffer binding is part of the vertex array, so this must be read while mesh.vao is
    // still bound. Without it an indexed draw would have no indices.
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
    EXPECT_EQ(elements, static_cast<GLint>(mesh.indexBuffer)) << "the vertex array keeps its index buffer";
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    mesh.deleteGpuObjects();
    EXPECT_EQ(glIsVertexArray(mesh.vao), GL_FALSE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshTest, EmptyMeshDrawsNothingButSetsItsMaterial)
{
    const std::shared_ptr<Shader> shader = sceneShader();
    // Alpha 0 with no alpha map makes setUniforms turn culling on. Culling is switched off before
    // the draw, so that change is visible proof that the material was applied.
    const auto material =
        std::make_shared<Material>(glm::vec3(0.2f), glm::vec3(0.5f), glm::vec3(1.0f), 8.0f, 0.0f, "", "", "", "", "");
    Mesh mesh(MeshData{}, material);
    EXPECT_EQ(mesh.indexCount, 0u);
    glUseProgram(shader->programId);
    glDisable(GL_CULL_FACE);

    // The query counts the primitives that the draw really sends. Reading the result waits until
    // it is ready, and the starting 99 shows if nothing was written.
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    mesh.draw(shader);
    glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint primitives = 99;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &primitives);
    glDeleteQueries(1, &query);

    EXPECT_EQ(primitives, 0u);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_TRUE); // alpha 0: the culling branch ran
    EXPECT_EQ(uniformVec3(*shader, "material.diffuseColor"), glm::vec3(0.5f));
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, static_cast<GLint>(shader->programId)) << "draw keeps the caller's program";
    glUseProgram(0);
    mesh.deleteGpuObjects();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshTest, LoadObjBuildsOneMeshPerMaterial)
{
    // A model beside its library, whose diffuse map lives in a subfolder of the model's.
    const std::string root = makeTempDirectory();
    const std::string objects = root + "objects/";
    writePng(objects + "tex/wood.png", 8, 4, 3);
    writeTextFile(objects + "table.mtl", "newmtl Wood\nKd 0.5 0.4 0.3\nmap_Kd tex/wood.png\n"
                                         "newmtl Lamp\nKa 3 3 2.5\nd 0.9\n");
    // Shared by all three models: four corners, three texture coordinates and one normal. Faces
    // name them as position/uv/normal, counted from 1.
    const std::string body = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\n";
    // Four usemtl blocks but three materials: the two Wood blocks must join into one mesh of 6
    // indices. Missing isn't in the library and must still give a mesh.
    writeTextFile(objects + "table.obj", "mtllib table.mtl\n" + body +
                                             "usemtl Wood\nf 1/1/1 2/2/1 3/3/1\n"
                                             "usemtl Lamp\nf 2/2/1 4/1/1 3/3/1\n"
                                             "usemtl Wood\nf 3/3/1 2/2/1 4/1/1\n"
                                             "usemtl Missing\nf 1/1/1 2/2/1 4/1/1\n");
    // A model with no usemtl takes the library's nameless material.
    writeTextFile(objects + "plain.mtl", "Kd 0.1 0.2 0.3\n");
    writeTextFile(objects + "plain.obj", "mtllib plain.mtl\n" + body + "f 1/1/1 2/2/1 3/3/1\n");
    // No library at all.
    writeTextFile(objects + "bare.obj", body + "f 1/1/1 2/2/1 3/3/1\n");

    const std::vector<Mesh> table = loadObj((objects + "table.obj").c_str());
    ASSERT_EQ(table.size(), 3u);
    // Adds 1, 10 or 100 per material, so 111 means each turned up exactly once, in whatever order
    // the loader returns them.
    int seen = 0;
    for (const Mesh& mesh : table) {
        ASSERT_TRUE(mesh.material);
        // The materials are told apart by their properties: Wood alone has a diffuse map, Lamp
        // alone has an alpha below 1 (d 0.9), and what remains is Missing.
        if (mesh.material->hasDiffuseTextureMap) { // Wood: two blocks in one mesh
            ++seen;
            EXPECT_EQ(mesh.indexCount, 6u);
            EXPECT_EQ(mesh.material->diffuseColor, glm::vec3(0.5f, 0.4f, 0.3f));
            glBindTexture(GL_TEXTURE_2D, mesh.material->diffuseTextureMap);
            GLint width = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
            glBindTexture(GL_TEXTURE_2D, 0);
            EXPECT_EQ(width, 8) << "loaded from objects/tex/wood.png";
        } else if (mesh.material->alpha < 1.0f) { // Lamp
            seen += 10;
            EXPECT_EQ(mesh.indexCount, 3u);
            EXPECT_EQ(mesh.material->ambientColor, glm::vec3(3.0f, 3.0f, 2.5f));
        } else { // Missing: the MTL defaults
            seen += 100;
            EXPECT_EQ(mesh.indexCount, 3u);
            EXPECT_EQ(mesh.material->ambientColor, glm::vec3(0.2f));
            EXPECT_EQ(mesh.material->diffuseColor, glm::vec3(0.8f));
            EXPECT_EQ(mesh.material->specularColor, glm::vec3(1.0f));
            EXPECT_EQ(mesh.material->alpha, 1.0f);
        }
    }
    EXPECT_EQ(seen, 111);

    const std::vector<Mesh> plain = loadObj((objects + "plain.obj").c_str());
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].material->diffuseColor, glm::vec3(0.1f, 0.2f, 0.3f));

    const std::vector<Mesh> bare = loadObj((objects + "bare.obj").c_str());
    ASSERT_EQ(bare.size(), 1u);
    ASSERT_TRUE(bare[0].material);
    EXPECT_EQ(bare[0].material->diffuseColor, glm::vec3(0.8f));
    EXPECT_EQ(bare[0].indexCount, 3u);

    // The vectors are const, so each mesh is copied before the call; the copy carries the same GL
    // names, so the right objects are deleted.
    for (const std::vector<Mesh>* meshes : {&table, &plain, &bare})
        for (Mesh mesh : *meshes)
            mesh.deleteGpuObjects();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::filesystem::remove_all(root);
}

TEST_F(MeshTest, EveryProgramBuildsWithItsUniforms)
{
    struct Program {
        const char* vertex;
        const char* fragment;
        std::vector<const char*> uniforms;
    };
    // The linker drops uniforms that don't affect the result, and their location becomes -1. A
    // name listed here must therefore be both declared and really used by the pair of shaders.
    const Program programs[] = {
        {"phong.vert", "phong.frag",
         {"modelMatrix", "viewMatrix", "projectionMatrix", "camera.position", "camera.direction", "camera.intensity",
          "camera.attenuation", "camera.brightnessModifier", "camera.brightness", "camera.innerCutOff",
          "camera.outerCutOff", "pointLights[0].color", "pointLights[0].position", "pointLights[0].attenuation",
          "amountOfPointLights", "material.isAffectedByLight", "material.ambientColor", "material.diffuseColor",
          "material.specularColor", "material.shininess", "material.alpha", "material.hasAmbientTextureMap",
          "material.ambientTextureMapUnit", "material.hasDiffuseTextureMap", "material.diffuseTextureMapUnit",
          "material.hasSpecularTextureMap", "material.specularTextureMapUnit", "material.hasAlphaTextureMap",
          "material.alphaTextureMapUnit", "material.hasNormalTextureMap", "material.normalTextureMapUnit"}},
        {"quad.vert", "blur.frag", {"projectionMatrix", "image", "horizontal"}},
        {"quad.vert", "bloom.frag", {"projectionMatrix", "scene", "bloomBlur", "bloom"}},
        {"particles.vert", "particles.frag",
         {"viewProjectionMatrix", "cameraRightWorldspace", "cameraUpWorldspace", "textureUnit", "particleBrightness",
          "sceneBrightness"}},
        {"quad.vert", "guiComponent.frag", {"projectionMatrix", "textureUnit", "sceneBrightness"}},
        {"quad.vert", "guiText.frag", {"projectionMatrix", "textureUnit", "alpha", "sceneBrightness"}},
    };
    for (const Program& program : programs) {
        SCOPED_TRACE(program.fragment);
        const Shader shader(std::string("assets/shaders/") + program.vertex,
                            std::string("assets/shaders/") + program.fragment);
        for (const char* name : program.uniforms)
            EXPECT_NE(glGetUniformLocation(shader.programId, name), -1) << name;
    }
    // Output 1 of the scene programs carries the glow.
    for (const auto& [vertex, fragment] : {std::pair{"phong.vert", "phong.frag"}, {"particles.vert", "particles.frag"}}) {
        const Shader shader(std::string("assets/shaders/") + vertex, std::string("assets/shaders/") + fragment);
        // The two outputs must keep separate locations, since the location decides which colour
        // target receives each one; -1 would mean that the program has no such active output.
        EXPECT_EQ(glGetFragDataLocation(shader.programId, "fragColor"), 0) << fragment;
        EXPECT_EQ(glGetFragDataLocation(shader.programId, "brightColor"), 1) << fragment;
    }
}
