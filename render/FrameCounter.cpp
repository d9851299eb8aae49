/*
 * Frame times add up until a window is full, which sets the rate and label and starts the next
 * window at zero.
 */
#include "render/FrameCounter.h"

#include <cmath>
#include <cstdio>

bool FrameCounter::addFrame(float seconds)
{
    if (!(seconds >= 0.0f) || !std::isfinite(seconds))
        return false;
    ++frames;
    elapsed += seconds;
    if (elapsed < windowSeconds)
        return false;
    // The real sum counts the overshoot: 13 frames of 0.04 s give 13 / 0.52 = 25.
    rate = static_cast<float>(frames) / elapsed;
    char text[32];
    if (rate < 10.0f)
        std::snprintf(text, sizeof text, "%.1f fps", static_cast<double>(rate));
    else
        std::snprintf(text, sizeof text, "%.0f fps", static_cast<double>(rate));
    label = text;
    frames = 0;
    elapsed = 0.0f;
    return true;
}

std::string frameRateLine(const FrameCounter& counter, float scale)
{
    char text[32];
    // Three significant digits: 0.66667 shows as 0.667.
    std::snprintf(text, sizeof text, "%.3g", static_cast<double>(scale));
    return counter.text() + " at scale " + text;
}
