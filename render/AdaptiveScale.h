#pragma once

// The scene's resolution that follows the frame time ([graphics] render_scale = auto):
// a machine that cannot hold the target frame rate at the full picture draws the scene
// and its glow at a smaller scale, in steps of an eighth of the window's side down to a
// floor, and takes the full picture back once it can afford it again.
//
// The frames are judged in windows of half a second (at least three frames), by their
// median, so that a single stall (a window drag, a slow disk) moves nothing:
//  - down one step after two windows in a row slower than the target; after a single
//    window more than half as slow again as the target, straight down to the largest
//    step whose share of the pixels would bring the frame within it;
//  - up one step after four windows in a row whose median, grown by the next step's
//    share of pixels (as if the whole frame were pixels, which overstates it), would
//    still be at most 90 % of the target's frame time.
// The overstated guess and the longer wait keep a step up from being taken back at once,
// so the picture does not pump. Pure arithmetic on the frame times it is given, so any
// machine can be tested.

#include <cstddef>
#include <vector>

class AdaptiveScale {
public:
    // targetFps above 0; floor 0.25 to 1 (the smallest scale it may take).
    AdaptiveScale(float targetFps, float floor);

    // Counts one frame of the given length (seconds); returns true when the scale
    // changed with it. Lengths that are not a positive finite number are ignored.
    bool addFrame(float seconds);

    // Starts over from what one whole frame drawn at drawnAtScale costs (seconds; a frame
    // drawn while loading): the largest step at which that frame, grown by the step's
    // share of pixels against its own, would fit the target; the floor at the lowest. As
    // if the whole frame were pixels, which overstates a larger step's cost (the
    // window's own cost does not grow), so the start is never too high. A length that is
    // not a positive finite number gives the full picture. The judging of windows starts
    // afresh.
    void startFrom(float frameSeconds, float drawnAtScale = 1.0f);

    // The scale in use: 1 at the start, then one of the steps, never below the floor.
    float scale() const { return steps[level]; }

    // The scales it may take, largest first: 1, 0.875, ... and the floor last.
    const std::vector<float>& scales() const { return steps; }

    static constexpr float windowSeconds = 0.5f;
    static constexpr int windowFrames = 3;
    static constexpr int slowWindowsToLower = 2;
    static constexpr int fastWindowsToRaise = 4;
    static constexpr float raiseHeadroom = 0.9f;
    static constexpr float farTooSlow = 1.5f;

private:
    void judgeWindow();

    float targetSeconds;
    std::vector<float> steps;
    std::size_t level = 0;
    std::vector<float> window;
    float windowLength = 0.0f;
    int slowWindows = 0;
    int fastWindows = 0;
};
