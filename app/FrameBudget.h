#pragma once

// Where the real frame's time goes: the loop's steps timed one by one, frame after frame,
// for the frame-budget tool (tools/framebudget). While a budget is attached to the game
// driver, each step ends by waiting for the renderer to finish it (glFinish), so that a
// step's drawing is charged to that step and not to whichever later call happens to
// wait for it; without one the loop runs exactly as the game does.

#include <array>
#include <string>
#include <vector>

enum class FrameStep {
    Events,    // glfwPollEvents: the window system's input
    Logic,     // walking, the aiming ray, the player, the HUD's state, sounds
    Scene,     // the lit scene and the particles into the scene targets
    Blur,      // the glow's blur passes
    Composite, // scene plus glow, mapped for the screen
    Upscale,   // the composite scaled up onto the window (none at the full scale)
    Hud,       // the HUD over the composite
    Present,   // swapping the buffers: the picture handed to the window system
    Physics,   // the fixed physics steps of the frame
    Other,     // everything else in the pass (the scale's bookkeeping, error check)
};
inline constexpr int frameStepCount = 10;

const char* frameStepName(FrameStep step);

class FrameBudget {
public:
    // Starts timing one pass.
    void beginFrame();
    // Ends the step that has been running since the previous mark (or beginFrame).
    void mark(FrameStep step);
    // Ends the pass; the time since the last mark is charged to Other.
    void endFrame();

    // Seconds per step of each timed pass, in order.
    std::vector<std::array<double, frameStepCount>> frames;

private:
    double last = 0.0;
    std::array<double, frameStepCount> current{};
};

// The p-th percentile (0 to 100) of the values, by the nearest rank; 0 when empty.
double percentile(std::vector<double> values, double p);

// The table of a run: per step the median, mean and 95th percentile in milliseconds,
// and their share of the mean frame; the frames' own line last.
std::string budgetTable(const FrameBudget& budget);
