#include "app/FixedStep.h"

#include <algorithm>
#include <cmath>

int FixedStepClock::advance(float frameSeconds)
{
    if (!(step > 0.0f) || !std::isfinite(step))
        return 0;
    if (std::isfinite(frameSeconds) && frameSeconds > 0.0f)
        accumulator += frameSeconds;
    // Keep the remainder but drop whatever lies beyond the backlog cap.
    const float cap = std::max(maxBacklog, step);
    if (accumulator > cap + step)
        accumulator = cap + std::fmod(accumulator, step);
    int steps = 0;
    while (accumulator >= step) {
        accumulator -= step;
        ++steps;
    }
    return steps;
}
