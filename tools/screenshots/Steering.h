// What both picture tools do with the game: walk and look with the player's own inputs
// (the movement keys and one cursor move) at a fixed frame time, and read the window back
// into a PNG. Header-only; each tool's main defines the stb_image_write implementation.
#pragma once

#include "app/GameDriver.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "player/Camera.h"
#include "player/Input.h"
#include "render/FrameComposer.h"

#include <GL/glew.h>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace shots {

constexpr float frameTime = 1.0f / 30.0f;

inline glm::vec3 foot()
{
    return glm::vec3(camera->controller->getFootPosition());
}

// Turns the view with one cursor move, as the mouse would.
inline void look(GameDriver& game, float yaw, float pitch)
{
    if (firstCursorEvent)
        game.sendCursor(lastCursorX, lastCursorY);
    const float turn = std::remainder(yaw - camera->yaw, 360.0f);
    const float tilt = pitch - camera->pitch;
    // At the player's turn rate, and upside down when the player inverts the view.
    const float tiltUnits = tilt / settings.mouseSensitivity * (settings.invertY ? -1.0f : 1.0f);
    game.sendCursor(lastCursorX + turn / settings.mouseSensitivity, lastCursorY - tiltUnits);
}

inline bool walkTo(GameDriver& game, glm::vec3 target)
{
    for (int i = 0; i < 600; ++i) {
        glm::vec3 way = target - foot();
        way.y = 0.0f;
        if (glm::length(way) < 0.15f)
            return true;
        look(game, glm::degrees(std::atan2(way.z, way.x)), camera->pitch);
        game.pass(frameTime, WalkForward);
    }
    std::fprintf(stderr, "could not reach %.2f %.2f (stopped at %.2f %.2f)\n", target.x, target.z, foot().x,
                 foot().z);
    return false;
}

// Lets a few frames go by standing still (the head bob settles, the sparks fly), then
// draws the frame once more and writes what the window shows.
inline bool capture(GameDriver& game, const std::string& path, int settlePasses = 10)
{
    for (int i = 0; i < settlePasses; ++i)
        game.pass(frameTime);
    const int width = static_cast<int>(settings.width);
    const int height = static_cast<int>(settings.height);
    renderFrame();
    glFinish();
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL's rows start at the bottom; a PNG's at the top.
    stbi_flip_vertically_on_write(1);
    const bool written = stbi_write_png(path.c_str(), width, height, 3, pixels.data(), width * 3) != 0;
    std::printf("%s\n", path.c_str());
    return written;
}

} // namespace shots
