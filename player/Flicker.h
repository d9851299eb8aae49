#pragma once

// The two flicker rules of the game's lights, as plain functions of a small state, the
// frame time and a source of random numbers, so that a test can run them for hours of
// game time: the flashlight's on a low battery, and the neon tube's once the power is
// back. Each light is lit while its timer is not negative and dark (or, with
// reduce_flashing, dimmed) while it is.
//
// With reduce_flashing a light may go dark at most once in any 0.35 s, so never more
// than 3 times in any one second whatever the frame times; a dark phase due sooner is
// turned into a lit phase lasting until the next one is allowed. The phases are
// otherwise drawn exactly as without the key.

#include <functional>

// One draw in [lo, hi).
using FlickerRandom = std::function<float(double lo, double hi)>;

// What a step did to the light.
enum class FlickerChange { None, WentDark, CameBack };

struct FlickerState {
    float timer = 0.0f; // seconds left in this phase; negative while dark
    // Seconds since the light last went dark; large at first, so the first is allowed.
    float sinceDark = 1.0e9f;
};

// The shortest time between two goings-dark under reduce_flashing, seconds: above 1/3 s,
// so a fourth cannot fall within one second of the first.
inline constexpr float minDarkSpacing = 0.35f;

// The share of a light that stays on in its dark phase under reduce_flashing.
inline constexpr float dimmedShare = 0.5f;

// The low-battery rule: lit and dark phases both drawn from [-0.1, 0.3).
FlickerChange stepFlashlightFlicker(FlickerState& state, float dt, bool reduceFlashing, const FlickerRandom& random);

// The neon rule: a lit phase ends into a draw from [-0.1, 0.3), a dark one into a draw
// from [-0.1, 0.9).
FlickerChange stepNeonFlicker(FlickerState& state, float dt, bool reduceFlashing, const FlickerRandom& random);

// One draw from an engine seeded afresh by the system's random device: the lights must
// not flicker the same way in every run.
float deviceRandom(double lo, double hi);
