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
    // A hair of tolerance: float rounding must not drop a whole step when frame times
    // add up to exactly a multiple of it.
    const float due = step * (1.0f - 1e-4f);
    int steps = 0;
    while (accumulator >= due) {
        accumulator = std::max(accumulator - step, 0.0f);
        ++steps;
    }
    return steps;
}
