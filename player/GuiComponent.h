#pragma once

// One textured quad of the HUD: an icon in the upper-left corner or a picture covering
// the whole window. Coordinates are window pixels with the origin at the lower-left
// corner; the quad owns its texture and geometry.

#include <GL/glew.h>
#include <glm/mat4x4.hpp>

#include <memory>
#include <string>

class Shader;

class GuiComponent {
public:
    // (x, y) is the top-left corner. A whole-window quad spans W × H from there; an icon
    // is a square of side W × scale, whatever the picture's aspect. Ends the process when
    // the picture cannot be decoded.
    GuiComponent(int W, int H, bool wholeWindow, const std::string& path, float x, float y, float scale);
    // The same quad, its picture decoded only by load or by the first draw: for the
    // pictures the first seconds never show.
    struct LoadLater {};
    GuiComponent(LoadLater, int W, int H, bool wholeWindow, const std::string& path, float x, float y, float scale);
    ~GuiComponent();
    GuiComponent(const GuiComponent&) = delete;
    GuiComponent& operator=(const GuiComponent&) = delete;

    // Decodes the picture if that is still to do.
    void load();

    // Draws over whatever is in the framebuffer; leaves depth testing on, blending off and
    // no program current.
    void draw(const std::shared_ptr<Shader>& shader, float brightness);

    std::string picturePath;
    GLuint texture = 0;
    glm::mat4 projection;
    GLuint vertexArray = 0;
    GLuint positionBuffer = 0;
    GLuint texCoordBuffer = 0;
};

// Orthographic projection of window pixels (left 0, right W, bottom 0, top H) to clip space.
glm::mat4 hudProjection(int W, int H);
