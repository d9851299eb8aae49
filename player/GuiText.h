#pragma once

// One line of HUD text, drawn glyph by glyph from bitmaps that FreeType renders once, at
// 100 pixels high, when the line is built. Each line keeps its own glyph textures.

#include <GL/glew.h>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include <map>
#include <memory>
#include <string>

class Shader;

struct Glyph {
    GLuint texture = 0;
    glm::ivec2 size{0, 0};    // bitmap width and rows, pixels
    glm::ivec2 bearing{0, 0}; // bitmap left and top, from the pen on the baseline
    unsigned advance = 0;     // in 1/64 pixel
};

class GuiText {
public:
    // (x, y) is the pen start on the baseline. Ends the process when the font cannot be
    // loaded.
    GuiText(int W, int H, const std::string& fontPath, const std::string& text, float x, float y, float scale,
            float alpha);
    ~GuiText();
    GuiText(const GuiText&) = delete;
    GuiText& operator=(const GuiText&) = delete;

    // Renders the 128 ASCII glyphs into textures; a glyph FreeType cannot render is
    // reported and left out.
    void loadFont(const std::string& fontPath);

    // Does nothing for an empty line; otherwise leaves depth testing on, blending off and
    // no program current.
    void draw(const std::shared_ptr<Shader>& shader, float brightness);

    // Replaces the text; the pen start stays.
    void setText(const std::string& newText);
    // Replaces the text and, unless it is empty, shrinks the line to fit the allowed share
    // of the window width and centres it.
    void setCenteredText(const std::string& newText);
    // The drawn line's width in pixels: the glyphs' advances at the current size.
    float lineWidth();

    std::map<signed char, Glyph> glyphs;
    std::string text;
    float x;
    float y;
    float scale;
    float fitFactor = 1.0f;
    float maxWidthRatio = 0.7f;
    int windowWidth;
    glm::mat4 projection;
    float alpha;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint texCoordBuffer = 0;

private:
    Glyph& glyphFor(char c);
};
