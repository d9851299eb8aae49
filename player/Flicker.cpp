/*
 * Each step function adds the frame time to sinceChange, then counts the timer towards zero from
 * either side. Once it gets there, beginPhase takes a random draw: its sign picks dark or lit and
 * its size the length in seconds. The caller keeps FlickerState from frame to frame.
 */
#include "player/Flicker.h"

#include <random>

namespace {

// A new phase t begins. Under reduce_flashing a change due too soon after the last one
// waits: the phase the light is in lasts until the change is allowed.
FlickerChange beginPhase(FlickerState& state, float t, bool wasDark, bool reduceFlashing)
{
    const bool changes = (t < 0.0f) != wasDark;
    if (reduceFlashing && changes && state.sinceChange < minChangeSpacing) {
        const float wait = minChangeSpacing - state.sinceChange;
        // The wait keeps the old phase's sign: 0.1 s after going dark the timer becomes -0.075,
        // and a fresh draw follows.
        state.timer = wasDark ? -wait : wait;
        return FlickerChange::None;
    }
    state.timer = t;
    // A draw of the same sign only prolongs the phase, so sinceChange keeps running.
    if (!changes)
        return FlickerChange::None;
    state.sinceChange = 0.0f;
    return wasDark ? FlickerChange::CameBack : FlickerChange::WentDark;
}

} // namespace

FlickerChange stepFlashlightFlicker(FlickerState& state, float dt, float chargeLeft, bool reduceFlashing,
                                    const FlickerRandom& random)
{
    state.sinceChange += dt;
    if (reduceFlashing && chargeLeft < minChangeSpacing)
        return FlickerChange::None;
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
    state.sinceChange += dt;
    float t = state.timer;
    if (t < 0.0f) {
        t += dt;
        if (t < 0.0f) {
            state.timer = t;
            return FlickerChange::None;
        }
        // About one draw in ten is negative and keeps the tube dark.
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
    // A new engine per call leaves no generator state shared between lights.
    std::mt19937 engine(std::random_device{}());
    return static_cast<float>(std::uniform_real_distribution<double>(lo, hi)(engine));
}
