#include "player/Flicker.h"

#include <random>

namespace {

// A new phase t begins; going dark too soon after the last time becomes a lit phase that
// lasts until going dark is allowed again.
FlickerChange beginPhase(FlickerState& state, float t, bool wasDark, bool reduceFlashing)
{
    if (reduceFlashing && !wasDark && t < 0.0f && state.sinceDark < minDarkSpacing)
        t = minDarkSpacing - state.sinceDark;
    state.timer = t;
    const bool dark = t < 0.0f;
    if (dark && !wasDark) {
        state.sinceDark = 0.0f;
        return FlickerChange::WentDark;
    }
    return !dark && wasDark ? FlickerChange::CameBack : FlickerChange::None;
}

} // namespace

FlickerChange stepFlashlightFlicker(FlickerState& state, float dt, bool reduceFlashing, const FlickerRandom& random)
{
    state.sinceDark += dt;
    const float t = state.timer;
    if (t < 0.0f) {
        if (t + dt < 0.0f) {
            state.timer = t + dt;
            return FlickerChange::None;
        }
        return beginPhase(state, random(-0.1, 0.3), true, reduceFlashing);
    }
    if (t - dt >= 0.0f) {
        state.timer = t - dt;
        return FlickerChange::None;
    }
    return beginPhase(state, random(-0.1, 0.3), false, reduceFlashing);
}

FlickerChange stepNeonFlicker(FlickerState& state, float dt, bool reduceFlashing, const FlickerRandom& random)
{
    state.sinceDark += dt;
    float t = state.timer;
    if (t < 0.0f) {
        t += dt;
        if (t < 0.0f) {
            state.timer = t;
            return FlickerChange::None;
        }
        return beginPhase(state, random(-0.1, 0.9), true, reduceFlashing);
    }
    t -= dt;
    if (t >= 0.0f) {
        state.timer = t;
        return FlickerChange::None;
    }
    return beginPhase(state, random(-0.1, 0.3), false, reduceFlashing);
}

float deviceRandom(double lo, double hi)
{
    std::mt19937 engine(std::random_device{}());
    return static_cast<float>(std::uniform_real_distribution<double>(lo, hi)(engine));
}
