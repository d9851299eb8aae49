// The README's pictures of the accessibility settings, made by the game itself as
// main.cpp beside it makes the others: the game driver starts the game on the current
// display, loads the shipped level, walks and looks with the player's inputs, and
// reads the window back. One picture per run, since a process holds one game:
//   duskhall_access_shots calibration|gamma|hud|captions FILE [WxH] [GAMMA] [SAMPLES]
// calibration: the calibration view opened with its key over the start view;
// gamma: the start view at GAMMA; hud: the start view with the HUD, for the wide
// windows and for the window's multisampling at SAMPLES (samples.sh beside this file);
// captions: the ghost's and the hum's captions at once under the neon light, the power
// back.

#include "tools/screenshots/Steering.h"
#include "app/GameDriver.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "player/Camera.h"
#include "player/Gui.h"
#include "player/Input.h"
#include "render/FrameComposer.h"
#include "world/ElectricBox.h"

#include <AL/al.h>
#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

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
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s calibration|gamma|hud|captions FILE [WxH] [GAMMA] [SAMPLES]\n", argv[0]);
        return 2;
    }
    const std::string what = argv[1];
    const std::string path = argv[2];
    int width = 640;
    int height = 360;
    if (argc > 3 && std::sscanf(argv[3], "%dx%d", &width, &height) != 2)
        return 2;
    const float gamma = argc > 4 ? std::strtof(argv[4], nullptr) : 1.0f;
    const uint32_t samples = argc > 5 ? static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 10)) : Settings{}.samples;

    if (game.start(0, nullptr, [&](Settings& s) {
            s.width = static_cast<uint32_t>(width);
            s.height = static_cast<uint32_t>(height);
            s.fullscreen = false;
            s.gamma = gamma;
            s.samples = samples;
            s.captions = what == "captions";
        }) != 0)
        return 1;
    game.firstPass();
    game.play(0.5f, frameTime);

    bool ok = true;
    if (what == "captions") {
        // The power back, as the repaired switch box leaves it: the neon and its hum,
        // the box's crackle silenced.
        camera->neonTubeOff = false;
        alSourcePlay(camera->humSource);
        for (Object3D* object : objects)
            if (auto* box = dynamic_cast<ElectricBox*>(object))
                alSourcePause(box->source);
        ok = walkTo({-1.2f, 0.0f, -3.4f}) && walkTo({-3.6f, 0.0f, -2.4f}) && walkTo({-5.4f, 0.0f, -2.8f});
        look(110.0f, 12.0f);
        game.play(0.5f, frameTime);
        // The ghost is heard under the hum.
        alSourcePlay(gui->ghostSource);
    } else {
        look(-90.0f, -5.0f);
        if (what == "calibration")
            game.tapKey(GLFW_KEY_G);
        if (what == "hud")
            gui->showMessage("Pick up Battery");
    }
    ok = ok && capture(path, what == "captions" ? 1 : 10);
    game.shutdown();
    return ok && !game.glErrorReported ? 0 : 1;
}
