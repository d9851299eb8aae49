/*
 * Renders a font's ASCII glyphs into one texture each and draws a line of text as a row of blended
 * quads. The constructor fills the glyph map through loadFont and reserves a single quad's buffer,
 * which draw rewrites for each character while a pen moves right along the baseline. Drawing and
 * both measures look glyphs up through glyphFor, which adds an empty entry for an unknown byte.
 * setCenteredText also sets the pen start and the shrink factor that later draws and lineWidth
 * use.
 */
#include "player/GuiText.h"

#include "app/Fatal.h"
#include "player/GuiComponent.h"
#include "render/Mipmaps.h"
#include "render/Shader.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <iostream>

namespace {

constexpr FT_UInt glyphPixelHeight = 100; // every glyph is rendered this high; scale shrinks it
constexpr int glyphCount = 128;           // the ASCII codes; other bytes have no glyph

} // namespace

GuiText::GuiText(int W, int H, const std::string& fontPath, const std::string& text, float x, float y, float scale,
                 float alpha)
    : text(text), x(x), y(y), scale(scale), windowWidth(W), projection(hudProjection(W, H)), alpha(alpha)
{
    loadFont(fontPath);

    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);

    // Rewritten for every glyph drawn: four 2-float corners.
    glGenBuffers(1, &vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    // Only reserves the space; draw fills it before each quad.
    glBufferData(GL_ARRAY_BUFFER, 8 * sizeof(float), nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);

    // The bitmap's first row is its top: the upper corners take v = 0.
    const float texCoords[8] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f};
    glGenBuffers(1, &texCoordBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, texCoordBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(texCoords), texCoords, GL_STATIC_DRAW);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
}

GuiText::~GuiText()
{
    // Entries that glyphFor added for unknown bytes own no texture and are passed over.
    for (const auto& [code, glyph] : glyphs)
        if (glyph.texture != 0)
            glDeleteTextures(1, &glyph.texture);
    glDeleteBuffers(1, &vertexBuffer);
    glDeleteBuffers(1, &texCoordBuffer);
    glDeleteVertexArrays(1, &vertexArray);
}

void GuiText::loadFont(const std::string& fontPath)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        fatalError("Failed to init FreeType library.");
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontPath.c_str(), 0, &face) != 0)
        fatalError("Failed to load the font of the gui.");
    // A width of 0 tells FreeType to use the height for both.
    FT_Set_Pixel_Sizes(face, 0, glyphPixelHeight);

    // Glyph rows are tightly packed bytes of any width; it stays so for every later upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    for (int code = 0; code < glyphCount; ++code) {
        // FT_LOAD_RENDER gives one grey byte per pixel, which is why the upload uses a single red
        // channel. A code that fails is skipped, so an entry from an earlier load would stay.
        if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER) != 0) {
            std::cout << "Failed to load glyph " << code << " of the gui's font." << std::endl;
            continue;
        }
        // The slot belongs to the face and is overwritten by the next FT_Load_Char, so everything
        // needed is copied out within this pass.
        const FT_GlyphSlot slot = face->glyph;
        Glyph glyph;
        glGenTextures(1, &glyph.texture);
        glBindTexture(GL_TEXTURE_2D, glyph.texture);
        uploadMipmapped(GL_R8, GL_RED, 1, static_cast<int>(slot->bitmap.width), static_cast<int>(slot->bitmap.rows),
                        slot->bitmap.buffer);
        // Clamping keeps linear filtering from blending a glyph's edge with its opposite edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glyph.size = {static_cast<int>(slot->bitmap.width), static_cast<int>(slot->bitmap.rows)};
        glyph.bearing = {slot->bitmap_left, slot->bitmap_top};
        glyph.advance = static_cast<unsigned>(slot->advance.x);
        // A glyph map kept from an earlier load is replaced, its texture released.
        const auto [it, inserted] = glyphs.try_emplace(static_cast<signed char>(code), glyph);
        // try_emplace leaves an existing entry untouched, so the old texture name is still there
        // to delete before it is overwritten.
        if (!inserted) {
            if (it->second.texture != 0)
                glDeleteTextures(1, &it->second.texture);
            it->second = glyph;
        }
    }

    glBindTexture(GL_TEXTURE_2D, 0);
    // The face goes first: closing the library would destroy it as well, and its handle would then
    // dangle.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// Looking up may insert, so drawing or measuring can grow the map; references stay valid, as
// std::map does not move its elements. The cast gives a byte such as 0xE9 the key -23, apart from
// the codes 0 to 127.
Glyph& GuiText::glyphFor(char c)
{
    // A byte without a glyph (any non-ASCII byte) gets an empty one: no bitmap, no advance.
    return glyphs[static_cast<signed char>(c)];
}

void GuiText::draw(const std::shared_ptr<Shader>& shader, float brightness)
{
    if (text.empty())
        return;

    glUseProgram(shader->programId);
    shader->setUniform("projectionMatrix", projection);
    shader->setUniform(alpha, "alpha");
    glActiveTexture(GL_TEXTURE0);
    shader->setUniform(0, "textureUnit");
    shader->setUniform(brightness, "sceneBrightness");
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);

    // A local pen, so that drawing leaves x alone and the next frame starts at the same place.
    float pen = x;
    const float s = scale * fitFactor;
    for (const char c : text) {
        const Glyph& g = glyphFor(c);
        const float left = pen + static_cast<float>(g.bearing.x) * s;
        // Drops the part of the bitmap that hangs below the baseline. With y = 100, s = 0.5, 70
        // rows and a top bearing of 50, the bottom is 100 - 20 * 0.5 = 90 and the top 90 + 35 =
        // 125.
        const float bottom = y - static_cast<float>(g.size.y - g.bearing.y) * s;
        const float w = static_cast<float>(g.size.x) * s;
        const float h = static_cast<float>(g.size.y) * s;
        const float corners[8] = {left, bottom + h, left, bottom, left + w, bottom + h, left + w, bottom};
        // One buffer serves the whole line: OpenGL keeps command order, so each quad is drawn with
        // the corners written just before it.
        glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(corners), corners);
        glBindTexture(GL_TEXTURE_2D, g.texture);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // The shift turns 1/64 pixels into whole ones and drops the rest: 3260 becomes 50, which
        // moves the pen 25 pixels at s = 0.5.
        pen += static_cast<float>(g.advance >> 6) * s;
    }

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(0);
}

// The shrink factor stays too, so a line once shrunk by setCenteredText keeps that size under the
// new text.
void GuiText::setText(const std::string& newText)
{
    text = newText;
}

void GuiText::setCenteredText(const std::string& newText)
{
    text = newText;
    // Placement and shrink factor keep their old values here; draw shows nothing for an empty
    // line, and the next text that is not empty sets both anew.
    if (text.empty())
        return;

    // The placement measure: the advance counts at scale squared, the bitmap width at
    // scale once. It is wider than the drawn line, which keeps centred texts clear of the
    // edges.
    float measure = 0.0f;
    for (const char c : text) {
        const Glyph& g = glyphFor(c);
        measure += static_cast<float>(g.advance >> 6) * scale + static_cast<float>(g.size.x);
    }
    const float textWidth = scale * measure;
    const float W = static_cast<float>(windowWidth);
    // With W = 1920 and a share of 0.7, a textWidth of 1680 is 0.875 of the window, so the factor
    // is 0.7 / 0.875 = 0.8 and x becomes 960 - 0.8 * 1680 * 0.5 = 288. The measure leaves the
    // previous factor out, so shrinking does not build up from one text to the next.
    fitFactor = textWidth > maxWidthRatio * W ? maxWidthRatio / (textWidth / W) : 1.0f;
    x = static_cast<float>(windowWidth / 2) - fitFactor * textWidth * 0.5f;
}

// Rounds each advance down as draw does, so the result matches the distance the pen travels; an
// empty line gives 0.
float GuiText::lineWidth()
{
    float pixels = 0.0f;
    for (const char c : text)
        pixels += static_cast<float>(glyphFor(c).advance >> 6);
    return pixels * scale * fitFactor;
}
