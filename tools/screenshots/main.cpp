// The README's pictures, made by the game itself: the game driver starts the game as
// main does (on the current display, Xvfb in practice), loads the shipped level in its
// first pass, walks the player with the movement keys and turns the view with the
// cursor at a fixed frame time, and at each stop draws one more frame and reads it
// back from the window. Run from the repository root:
//   xvfb-run -a -s "-screen 0 1920x1080x24" ./build/tools/duskhall_screenshots docs
// writes docs/start.png, docs/lamp.png and docs/flooded.png (640x360).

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

namespace {

constexpr int width = 640;
constexpr int height = 360;
constexpr float frameTime = 1.0f / 30.0f;

GameDriver game;

glm::vec3 foot()
{
    return glm::vec3(camera->controller->getFootPosition());
}

// Turns the view with one cursor move, as the mouse would.
void look(float yaw, float pitch)
{
    if (firstCursorEvent)
        game.sendCursor(lastCursorX, lastCursorY);
    const float turn = std::remainder(yaw - camera->yaw, 360.0f);
    const float tilt = pitch - camera->pitch;
    // At the player's turn rate, and upside down when the player inverts the view.
    const float tiltUnits = tilt / settings.mouseSensitivity * (settings.invertY ? -1.0f : 1.0f);
    game.sendCursor(lastCursorX + turn / settings.mouseSensitivity, lastCursorY - tiltUnits);
}

bool walkTo(glm::vec3 target)
{
    for (int i = 0; i < 600; ++i) {
        glm::vec3 way = target - foot();
        way.y = 0.0f;
        if (glm::length(way) < 0.15f)
            return true;
        look(glm::degrees(std::atan2(way.z, way.x)), camera->pitch);
        game.pass(frameTime, WalkForward);
    }
    std::fprintf(stderr, "could not reach %.2f %.2f\n", target.x, target.z);
    return false;
}

// Lets a few frames go by standing still (the head bob settles, the sparks fly), then
// draws the frame once more and writes what the window shows.
bool capture(const std::string& path)
{
    for (int i = 0; i < 10; ++i)
        game.pass(frameTime);
    renderFrame();
    glFinish();
    std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 3));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL's rows start at the bottom; a PNG's at the top.
    stbi_flip_vertically_on_write(1);
    const bool written = stbi_write_png(path.c_str(), width, height, 3, pixels.data(), width * 3) != 0;
    std::printf("%s\n", path.c_str());
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string directory = argc > 1 ? argv[1] : "docs";
    if (game.start(0, nullptr, [](Settings& s) {
            s.width = width;
            s.height = height;
            s.fullscreen = false;
            s.renderScale = 1.0f; // the full picture, whatever this machine's speed
        }) != 0)
        return 1;
    game.firstPass();
    game.play(0.5f, frameTime);

    bool ok = true;
    // Where the player starts: the flashlight down the corridor into the hall.
    look(-90.0f, -5.0f);
    ok = ok && capture(directory + "/start.png");
    // In the hall, facing the dim work lamp and the sparking switch box behind it.
    ok = ok && walkTo({-1.2f, 0.0f, -3.4f});
    look(162.0f, -8.0f);
    ok = ok && capture(directory + "/lamp.png");
    // At the door of the flooded room.
    ok = ok && walkTo({3.0f, 0.0f, -3.4f}) && walkTo({5.0f, 0.0f, -3.0f});
    look(-65.0f, -15.0f);
    ok = ok && capture(directory + "/flooded.png");

    game.shutdown();
    return ok && !game.glErrorReported ? 0 : 1;
}
