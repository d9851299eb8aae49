#pragma once

// The two flicker rules of the game's lights, as plain functions of a small state, the
// frame time and a source of random numbers, so that a test can run them for hours of
// game time: the flashlight's on a low battery, and the neon tube's once the power is
// back. Each light is lit while its timer is not negative and dark (or, with
// reduce_flashing, dimmed) while it is.
//
// With reduce_flashing a light changes (dims or comes back) at most once in any
// minChangeSpacing seconds, whatever the frame times: photosensitivity analysers count
// each change as a transition and fail more than 6 in any one second, and changes
// spaced further apart than 1/6 s cannot make 7. So it also dims at most 3 times in any
// second. A phase due to end sooner lasts until the change is allowed; the phases are
// otherwise drawn exactly as without the key. The flashlight's last change is its
// battery running out, at a moment known in advance: it holds still for the last
// minChangeSpacing seconds of the charge, so that going dark keeps that spacing too.

#include <functional>

// One draw in [lo, hi).
using FlickerRandom = std::function<float(double lo, double hi)>;

// What a step did to the light.
enum class FlickerChange { None, WentDark, CameBack };

struct FlickerState {
    float timer = 0.0f; // seconds left in this phase; negative while dark
    // Seconds since the light last changed; large at first, so the first change is allowed.
    float sinceChange = 1.0e9f;
};

// The shortest time between two changes of a light under reduce_flashing, seconds: above
// 1/6 s, so a seventh change cannot fall within one second of the first.
inline constexpr float minChangeSpacing = 0.175f;

// The share of a light that stays on in its dark phase under reduce_flashing.
inline constexpr float dimmedShare = 0.5f;

// The low-battery rule: lit and dark phases both drawn from [-0.1, 0.3). chargeLeft is
// the battery's charge after this frame, in seconds of light.
FlickerChange stepFlashlightFlicker(FlickerState& state, float dt, float chargeLeft, bool reduceFlashing,
                                    const FlickerRandom& random);

// The neon rule: a lit phase ends into a draw from [-0.1, 0.3), a dark one into a draw
// from [-0.1, 0.9).
FlickerChange stepNeonFlicker(FlickerState& state, float dt, bool reduceFlashing, const FlickerRandom& random);

// One draw from an engine seeded afresh by the system's random device: the lights must
// not flicker the same way in every run.
float deviceRandom(double lo, double hi);
