// The README's pictures, made by the game itself: the game driver starts the game as
// main does (on the current display, Xvfb in practice), loads the shipped level in its
// first pass, walks the player with the movement keys and turns the view with the
// cursor at a fixed frame time, and at each stop draws one more frame and reads it
// back from the window. Run from the repository root:
//   xvfb-run -a -s "-screen 0 1920x1080x24" ./build/tools/duskhall_screenshots docs
// writes docs/start.png, docs/lamp.png and docs/flooded.png (640x360).

#include "tools/screenshots/Steering.h"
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
GameDriver game;
using shots::frameTime;

void look(float yaw, float pitch)
{
    shots::look(game, yaw, pitch);
}

bool walkTo(glm::vec3 target)
{
    return shots::walkTo(game, target);
}

bool capture(const std::string& path, int settlePasses = 10)
{
    return shots::capture(game, path, settlePasses);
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
