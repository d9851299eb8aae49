/*
 * Draws a rectangle of one colour by stretching a one-pixel texture over a quad whose corners
 * arrive with each call. The constructor makes the texture and reserves the corner buffer. draw
 * binds the colour and its uniforms and then hands over to drawWith, which places the quad, draws
 * it and resets the state; other programs can enter at drawWith directly.
 */
#include "player/HudRect.h"

#include "player/GuiComponent.h"
#include "render/Shader.h"

#include <cmath>

HudRect::HudRect(int W, int H, const glm::vec4& colour) : projection(hudProjection(W, H))
{
    // Components are expected within 0 to 1: 0.5 gives 127.5 and rounds to 128, while a value
    // above 1 would wrap in the cast to a byte.
    const unsigned char pixel[4] = {
        static_cast<unsigned char>(std::lround(colour.r * 255.0f)),
        static_cast<unsigned char>(std::lround(colour.g * 255.0f)),
        static_cast<unsigned char>(std::lround(colour.b * 255.0f)),
        static_cast<unsigned char>(std::lround(colour.a * 255.0f)),
    };
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);

    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &positionBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, positionBuffer);
    // Space for four corners, filled by drawWith; the texture coordinates below never change and
    // follow the same corner order.
    glBufferData(GL_ARRAY_BUFFER, 8 * sizeof(float), nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    const float texCoords[8] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f};
    glGenBuffers(1, &texCoordBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, texCoordBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(texCoords), texCoords, GL_STATIC_DRAW);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
}

HudRect::~HudRect()
{
    glDeleteTextures(1, &texture);
    glDeleteBuffers(1, &positionBuffer);
    glDeleteBuffers(1, &texCoordBuffer);
    glDeleteVertexArrays(1, &vertexArray);
}

void HudRect::draw(const std::shared_ptr<Shader>& componentShader, float brightness, float x0, float y0, float x1,
                   float y1) const
{
    // The program has to be current before its uniforms are set; drawWith selects it again, which
    // changes nothing here.
    glUseProgram(componentShader->programId);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    componentShader->setUniform(0, "textureUnit");
    componentShader->setUniform(brightness, "sceneBrightness");
    drawWith(componentShader, x0, y0, x1, y1);
}

// (x0, y0) is the lower-left corner and (x1, y1) the upper-right. The rectangle's own colour is
// not bound here, so a program that samples a texture gets whatever the caller bound.
void HudRect::drawWith(const std::shared_ptr<Shader>& shader, float x0, float y0, float x1, float y1) const
{
    glUseProgram(shader->programId);
    shader->setUniform("projectionMatrix", projection);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Top-left, bottom-left, top-right, bottom-right, as the other HUD quads.
    const float corners[8] = {x0, y1, x0, y0, x1, y1, x1, y0};
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, positionBuffer);
    // Only the buffer's contents in OpenGL change, not a member, so the method can be const and
    // one HudRect can draw many rectangles in a frame.
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(corners), corners);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Texture and program are released after each rectangle, so a caller drawing several through
    // drawWith has to bind its texture again before each one.
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(0);
}
