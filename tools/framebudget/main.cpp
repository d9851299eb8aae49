// The real frame's budget: plays the shipped level in real time through the game driver,
// exactly as the game's own loop does (the clock, the events, every step), either
// standing at the start view or walking a round through the corridor, the hall and the
// flooded room with the movement keys and the cursor, and prints where each frame's time
// went, step by step, and the frame rate. Run from the repository root, on a display:
//   xvfb-run -a -s "-screen 0 1920x1080x24" ./build/tools/duskhall_framebudget --walk
// Each step ends with glFinish, so that its drawing is charged to it; --frames-only
// leaves those out and times only whole frames, as the game runs.

#include "app/FrameBudget.h"
#include "app/GameDriver.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "player/Camera.h"
#include "player/Input.h"
#include "render/FrameComposer.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

struct Options {
    float seconds = 60.0f;
    bool walk = false;
    int width = 1280;
    int height = 720;
    std::string scale;       // empty: as the settings say
    std::string upscale;     // empty: as the settings say
    int samples = -1;        // the window's multisampling; below 0: as the settings say
    bool shippedSettings = false; // read assets/settings.ini instead of taking the defaults
    bool framesOnly = false;
    std::string csv;
};

void usage()
{
    std::fputs("usage: duskhall_framebudget [--walk | --still] [--seconds S] [--size WxH]\n"
               "                            [--scale auto|NUMBER] [--upscale sharp|smooth] [--samples 0|2|4|8]\n"
               "                            [--settings] [--frames-only] [--csv FILE]\n",
               stderr);
}

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--walk")
            o.walk = true;
        else if (a == "--still")
            o.walk = false;
        else if (a == "--settings")
            o.shippedSettings = true;
        else if (a == "--frames-only")
            o.framesOnly = true;
        else if (a == "--seconds" && hasValue)
            o.seconds = std::strtof(argv[++i], nullptr);
        else if (a == "--scale" && hasValue)
            o.scale = argv[++i];
        else if (a == "--upscale" && hasValue) {
            o.upscale = argv[++i];
            if (o.upscale != "sharp" && o.upscale != "smooth")
                return false;
        } else if (a == "--samples" && hasValue) {
            o.samples = std::atoi(argv[++i]);
            if (o.samples != 0 && o.samples != 2 && o.samples != 4 && o.samples != 8)
                return false;
        } else if (a == "--csv" && hasValue)
            o.csv = argv[++i];
        else if (a == "--size" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2 || o.width < 1 || o.height < 1)
                return false;
        } else
            return false;
    }
    return o.seconds > 0.0f;
}

GameDriver game;

// The real clock, as the game's loop has it, and the keys of the walk.
class RealTimeInput : public FrameInput {
public:
    explicit RealTimeInput(bool walking) : walking(walking) {}
    void loadingEnded() override { clock.restart(static_cast<float>(glfwGetTime())); }
    float frameTime() override { return clock.tick(static_cast<float>(glfwGetTime())); }
    int movementFlags() override { return walking ? WalkForward : 0; }
    bool run() override { return false; }

private:
    bool walking;
    FrameClock clock;
};

glm::vec3 foot()
{
    return glm::vec3(camera->controller->getFootPosition());
}

// Turns the view toward a point on the floor with one cursor move, as the mouse would.
void faceTowards(glm::vec3 target)
{
    glm::vec3 way = target - foot();
    way.y = 0.0f;
    if (glm::length(way) < 1e-3f)
        return;
    if (firstCursorEvent)
        game.sendCursor(lastCursorX, lastCursorY);
    const float yaw = glm::degrees(std::atan2(way.z, way.x));
    const float turn = std::remainder(yaw - camera->yaw, 360.0f);
    game.sendCursor(lastCursorX + turn / settings.mouseSensitivity, lastCursorY);
}

// A round from the start through the corridor into the hall, past the work lamp, to the
// flooded room's door and back, walked again and again.
const glm::vec3 walkRound[] = {{0.0f, 0.0f, -2.0f}, {-1.2f, 0.0f, -3.4f}, {3.0f, 0.0f, -3.4f},
                           {5.0f, 0.0f, -3.0f}, {3.0f, 0.0f, -3.4f},  {0.0f, 0.0f, -1.0f}};
constexpr size_t roundPoints = sizeof walkRound / sizeof walkRound[0];

double loadAverage()
{
    double one = -1.0;
    std::ifstream("/proc/loadavg") >> one;
    return one;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, o)) {
        usage();
        return 2;
    }
    if (game.start(0, nullptr, [&](Settings& s) {
            if (!o.shippedSettings)
                s = Settings{};
            s.width = static_cast<uint32_t>(o.width);
            s.height = static_cast<uint32_t>(o.height);
            s.fullscreen = false;
            if (o.scale == "auto")
                s.renderScale = autoRenderScale;
            else if (!o.scale.empty())
                s.renderScale = std::strtof(o.scale.c_str(), nullptr);
            if (!o.upscale.empty())
                s.sharpUpscale = o.upscale == "sharp";
            if (o.samples >= 0)
                s.samples = static_cast<uint32_t>(o.samples);
        }) != 0)
        return 1;
    // What the driver made of the request: a count it lacks gives the nearest it has.
    GLint windowSamples = -1, bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glGetIntegerv(GL_SAMPLES, &windowSamples);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(bound));

    const double loadBefore = loadAverage();
    FrameBudget budget;
    game.budget = o.framesOnly ? nullptr : &budget;
    RealTimeInput input(o.walk);
    const double loadStart = glfwGetTime();
    game.runPass(input);
    const double loadSeconds = glfwGetTime() - loadStart;
    budget.frames.clear(); // the loading pass is not a frame of play

    std::vector<double> frameTimes; // deltaTime of each pass after the first
    std::map<float, double> timeAtScale;
    size_t target = 0;
    const double end = glfwGetTime() + o.seconds;
    while (glfwGetTime() < end && !game.closeRequested()) {
        if (o.walk) {
            glm::vec3 way = walkRound[target] - foot();
            way.y = 0.0f;
            if (glm::length(way) < 0.3f)
                target = (target + 1) % roundPoints;
            faceTowards(walkRound[target]);
        }
        game.runPass(input);
        frameTimes.push_back(deltaTime);
        timeAtScale[sceneScaleInUse()] += deltaTime;
    }
    const double loadAfter = loadAverage();

    // The first frame time measured is the one after loading: kept apart.
    std::printf("%s for %.0f s at %dx%d, render_scale %s, upscale %s, %s\n",
                o.walk ? "walking" : "standing at the start view", o.seconds, o.width, o.height,
                settings.adaptiveScale() ? "auto" : std::to_string(settings.renderScale).c_str(),
                settings.sharpUpscale ? "sharp" : "smooth",
                o.shippedSettings ? "shipped settings" : "no settings file (the defaults)");
    std::printf("window samples %u asked, %d given\n", settings.samples, windowSamples);
    std::printf("load average %.2f before, %.2f after; loading took %.2f s\n\n", loadBefore, loadAfter, loadSeconds);
    if (!o.framesOnly)
        std::printf("%s\n", budgetTable(budget).c_str());
    if (frameTimes.size() < 2) {
        std::puts("too few frames");
        return 1;
    }
    const double first = frameTimes.front();
    std::vector<double> rest(frameTimes.begin() + 1, frameTimes.end());
    double longest = 0.0;
    for (double t : rest)
        longest = std::max(longest, t);
    const double median = percentile(rest, 50);
    const double p95 = percentile(rest, 95);
    std::printf("frames: %zu; median %.1f ms (%.1f fps); 95th percentile %.1f ms (%.2f x the median); "
                "longest after the first %.1f ms; the first after loading %.1f ms\n",
                frameTimes.size(), 1e3 * median, 1.0 / median, 1e3 * p95, p95 / median, 1e3 * longest, 1e3 * first);
    std::printf("time at each scale:");
    for (const auto& [scale, seconds] : timeAtScale)
        std::printf("  %.3g: %.1f s", static_cast<double>(scale), seconds);
    std::printf("\n");

    if (!o.csv.empty()) {
        std::ofstream csv(o.csv);
        // Each pass's steps beside the frame time measured at the start of the next.
        csv << "frame_ms";
        for (int s = 0; s < frameStepCount; ++s)
            csv << ',' << frameStepName(FrameStep(s));
        csv << '\n';
        for (size_t f = 0; f + 1 < frameTimes.size(); ++f) {
            csv << 1e3 * frameTimes[f + 1];
            if (f < budget.frames.size())
                for (double step : budget.frames[f])
                    csv << ',' << 1e3 * step;
            csv << '\n';
        }
    }
    game.shutdown();
    return 0;
}
