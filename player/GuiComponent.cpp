/*
 * Turns a picture file into a textured quad fixed in window pixels and draws it over the frame.
 * Construction uploads the four corners once; the picture is decoded by load, called from the
 * ordinary constructor or, for a LoadLater quad, at the first explicit load or draw. The texture
 * name doubles as the record of that: zero means still to decode. Building, loading, drawing and
 * destroying all issue OpenGL calls and need the context current.
 */
#include "player/GuiComponent.h"

#include "app/Fatal.h"
#include "render/Mipmaps.h"
#include "render/Shader.h"

#include <stb/stb_image.h>

namespace {

// The picture as the file stores it, first row at the top of the quad (no flip). Only
// RGB and RGBA pictures get an image; another channel count leaves the texture empty.
GLuint loadPicture(const std::string& path)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);

    int width = 0;
    int height = 0;
    int channels = 0;
    // The final 0 keeps the file's own channel count, which then picks the upload format below.
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 0);
    if (pixels == nullptr)
        fatalError("Failed to load texture from: " + path);

    if (channels == 3)
        uploadMipmapped(GL_RGB8, GL_RGB, channels, width, height, pixels);
    else if (channels == 4)
        uploadMipmapped(GL_RGBA8, GL_RGBA, channels, width, height, pixels);
    // This filter samples the mipmap chain, so the levels have to be there; with level 0 alone a
    // larger texture would be incomplete and not show its picture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    glBindTexture(GL_TEXTURE_2D, 0);
    stbi_image_free(pixels);
    return texture;
}

} // namespace

glm::mat4 hudProjection(int W, int H)
{
    // Maps x to 2x / W - 1 and y to 2y / H - 1: with W = 1920, x = 0 gives -1, 960 gives 0 and
    // 1920 gives 1. glm indexes columns first, so projection[3] holds the translation.
    glm::mat4 projection(0.0f);
    projection[0][0] = 2.0f / static_cast<float>(W);
    projection[1][1] = 2.0f / static_cast<float>(H);
    projection[2][2] = -1.0f;
    projection[3][0] = -1.0f;
    projection[3][1] = -1.0f;
    projection[3][3] = 1.0f;
    return projection;
}

GuiComponent::GuiComponent(int W, int H, bool wholeWindow, const std::string& path, float x, float y, float scale)
    : GuiComponent(LoadLater{}, W, H, wholeWindow, path, x, y, scale)
{
    load();
}

GuiComponent::GuiComponent(LoadLater, int W, int H, bool wholeWindow, const std::string& path, float x, float y,
                           float scale)
    : picturePath(path), projection(hudProjection(W, H))
{
    // A triangle strip from the top-left corner: top-left, bottom-left, top-right,
    // bottom-right.
    const float width = wholeWindow ? static_cast<float>(W) : static_cast<float>(W) * scale;
    // An icon's height comes from W too, which keeps it square: W = 1920 and scale 0.05 give 96 by
    // 96 pixels.
    const float height = wholeWindow ? static_cast<float>(H) : static_cast<float>(W) * scale;
    const float corners[8] = {x, y, x, y - height, x + width, y, x + width, y - height};
    const float texCoords[8] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f};

    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);

    glGenBuffers(1, &positionBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, positionBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);

    glGenBuffers(1, &texCoordBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, texCoordBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(texCoords), texCoords, GL_STATIC_DRAW);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
}

GuiComponent::~GuiComponent()
{
    // A LoadLater picture that was never decoded still has name 0, which glDeleteTextures ignores.
    glDeleteTextures(1, &texture);
    glDeleteBuffers(1, &positionBuffer);
    glDeleteBuffers(1, &texCoordBuffer);
    glDeleteVertexArrays(1, &vertexArray);
}

void GuiComponent::load()
{
    if (texture == 0)
        texture = loadPicture(picturePath);
}

void GuiComponent::draw(const std::shared_ptr<Shader>& shader, float brightness)
{
    // Has to precede the bind below: decoding ends by unbinding the texture, so a first draw would
    // otherwise sample none.
    load();
    glUseProgram(shader->programId);
    shader->setUniform("projectionMatrix", projection);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    shader->setUniform(0, "textureUnit");
    shader->setUniform(brightness, "sceneBrightness");
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    glBindVertexArray(vertexArray);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    // Depth testing and blending go to fixed values, not back to what the caller had set.
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(0);
}
