/*
 * Turns a stream of frame times into an index, level, into a descending list of scales. addFrame
 * gathers times into a window and hands each full one to judgeWindow, which moves level by
 * comparing the median with the target; startFrom sets level directly from one measured frame.
 * Cost is taken to grow with the square of the scale.
 */
#include "render/AdaptiveScale.h"

#include <algorithm>
#include <cmath>

AdaptiveScale::AdaptiveScale(float targetFps, float floor) : targetSeconds(1.0f / targetFps)
{
    // Eighths of the side: 1, 0.875, ... as long as they stay above the floor, then the
    // floor itself.
    for (int eighths = 8; eighths >= 1; --eighths) {
        const float s = static_cast<float>(eighths) / 8.0f;
        // The tolerance keeps a floor that is itself an eighth from being listed twice: 0.5 gives
        // 1, 0.875, 0.75, 0.625, 0.5.
        if (s <= floor + 1e-4f)
            break;
        steps.push_back(s);
    }
    steps.push_back(std::min(floor, 1.0f));
}

void AdaptiveScale::startFrom(float frameSeconds, float drawnAtScale)
{
    level = 0;
    window.clear();
    windowLength = 0.0f;
    slowWindows = 0;
    fastWindows = 0;
    if (!(frameSeconds > 0.0f) || !std::isfinite(frameSeconds) || !(drawnAtScale > 0.0f))
        return;
    auto share = [&](float step) { return (step / drawnAtScale) * (step / drawnAtScale); };
    // At 60 fps, 25 ms at full scale becomes 19.1 ms at 0.875 and 14.1 ms at 0.75, so level stops
    // at 2.
    while (level + 1 < steps.size() && frameSeconds * share(steps[level]) > targetSeconds)
        ++level;
}

bool AdaptiveScale::addFrame(float seconds)
{
    if (!(seconds > 0.0f) || !std::isfinite(seconds))
        return false;
    window.push_back(seconds);
    windowLength += seconds;
    if (windowLength < windowSeconds || static_cast<int>(window.size()) < windowFrames)
        return false;
    const size_t before = level;
    judgeWindow();
    window.clear();
    windowLength = 0.0f;
    return level != before;
}

void AdaptiveScale::judgeWindow()
{
    // This reorders the window, which is harmless because addFrame clears it next.
    std::nth_element(window.begin(), window.begin() + static_cast<long>(window.size() / 2), window.end());
    const float median = window[window.size() / 2];

    if (median > targetSeconds) {
        fastWindows = 0;
        if (level + 1 == steps.size()) {
            slowWindows = 0;
            return;
        }
        if (median > farTooSlow * targetSeconds) {
            // Far off (the first frames on a slow machine): straight to the largest step
            // whose share of pixels would bring the frame within the target, at least one.
            size_t to = level + 1;
            while (to + 1 < steps.size() && median * (steps[to] / steps[level]) * (steps[to] / steps[level]) > targetSeconds)
                ++to;
            level = to;
            slowWindows = 0;
            return;
        }
        if (++slowWindows >= slowWindowsToLower) {
            ++level;
            slowWindows = 0;
        }
        return;
    }
    slowWindows = 0;
    if (level == 0) {
        fastWindows = 0;
        return;
    }
    // From 0.875 to 1 the pixels grow by 1.31, so at 60 fps the median must be at most about 11.5
    // ms.
    const float grow = steps[level - 1] / steps[level];
    if (median * grow * grow <= raiseHeadroom * targetSeconds) {
        if (++fastWindows >= fastWindowsToRaise) {
            --level;
            fastWindows = 0;
        }
    } else {
        fastWindows = 0;
    }
}
