#pragma once

// A plain rectangle of the HUD, placed anew at every draw: the dark backing behind the
// captions and the calibration view, and the squares of the brightness test pattern.
// Window pixels, origin at the lower-left corner, as the rest of the HUD.

#include <GL/glew.h>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <memory>

class Shader;

class HudRect {
public:
    // colour, straight alpha, is what the HUD picture program shows (a 1-pixel picture).
    HudRect(int W, int H, const glm::vec4& colour);
    ~HudRect();
    HudRect(const HudRect&) = delete;
    HudRect& operator=(const HudRect&) = delete;

    // With the HUD picture program (guiComponent.frag): the colour, blended over the frame.
    void draw(const std::shared_ptr<Shader>& componentShader, float brightness, float x0, float y0, float x1,
              float y1) const;
    // With any program on the HUD quad's vertex stage whose other uniforms the caller has
    // set while it was current.
    void drawWith(const std::shared_ptr<Shader>& shader, float x0, float y0, float x1, float y1) const;

private:
    glm::mat4 projection;
    GLuint texture = 0;
    GLuint vertexArray = 0;
    GLuint positionBuffer = 0;
    GLuint texCoordBuffer = 0;
};
