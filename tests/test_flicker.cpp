// The two flicker rules (the low-battery flashlight and the neon tube) run for hours of
// game time at several frame times, counting the largest number of flashes (the light
// going dark) within any one second: at most 3 with reduce_flashing, whatever the frame
// times, while the rule without the key goes past that.

#include "player/Flicker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <random>
#include <string>

namespace {

using Rule = FlickerChange (*)(FlickerState&, float, bool, const FlickerRandom&);

// Frame times: fixed, or (0) uneven, drawn evenly from 1/360 s to 1/10 s.
struct Frames {
    const char* name;
    double dt;
};
const Frames frameCases[] = {{"1/10 s", 0.1}, {"1/60 s", 1.0 / 60.0}, {"1/360 s", 1.0 / 360.0}, {"uneven", 0.0}};

struct Count {
    int most = 0;       // flashes in the worst one-second window
    long flashes = 0;   // all of them
    long brightens = 0; // returns to full light
};

// Runs the rule for `seconds` of game time and slides a one-second window (ends
// included) over the moments the light went dark.
Count countFlashes(Rule rule, bool reduceFlashing, const Frames& frames, double seconds, uint32_t seed)
{
    std::mt19937 engine(seed);
    const FlickerRandom random = [&engine](double lo, double hi) {
        return static_cast<float>(std::uniform_real_distribution<double>(lo, hi)(engine));
    };
    std::mt19937 frameEngine(seed + 1);
    std::uniform_real_distribution<double> uneven(1.0 / 360.0, 0.1);

    FlickerState state;
    Count count;
    std::deque<double> window;
    double now = 0.0;
    while (now < seconds) {
        const double dt = frames.dt > 0.0 ? frames.dt : uneven(frameEngine);
        now += dt;
        const FlickerChange change = rule(state, static_cast<float>(dt), reduceFlashing, random);
        if (change == FlickerChange::CameBack)
            ++count.brightens;
        if (change != FlickerChange::WentDark)
            continue;
        ++count.flashes;
        window.push_back(now);
        while (now - window.front() > 1.0)
            window.pop_front();
        count.most = std::max(count.most, static_cast<int>(window.size()));
    }
    return count;
}

struct RuleCase {
    const char* name;
    Rule rule;
};
const RuleCase rules[] = {{"flashlight", stepFlashlightFlicker}, {"neon", stepNeonFlicker}};

} // namespace

TEST(Flicker, AtMostThreeFlashesInAnySecondWithReduceFlashing)
{
    for (const RuleCase& r : rules)
        for (const Frames& f : frameCases) {
            SCOPED_TRACE(std::string(r.name) + " at " + f.name);
            const Count on = countFlashes(r.rule, true, f, 4000.0, 7u);
            EXPECT_LE(on.most, 3);
            // Still a flicker: the light keeps going dim and coming back.
            EXPECT_GT(on.flashes, 1000);
            EXPECT_GE(on.brightens, on.flashes - 1);
        }
}

// The rule as the game has it without the key: the limit above is what holds it back.
TEST(Flicker, WithoutTheKeyTheRulesGoPastThreeFlashesInASecond)
{
    for (const RuleCase& r : rules)
        for (const Frames& f : {frameCases[1], frameCases[2], frameCases[3]}) {
            SCOPED_TRACE(std::string(r.name) + " at " + f.name);
            EXPECT_GT(countFlashes(r.rule, false, f, 4000.0, 7u).most, 3);
        }
}

// Without the key the rules are the ones the game always had: the same draws give the
// same phases, and the timer is what the caller stores.
TEST(Flicker, WithoutTheKeyEachPhaseIsTheDrawItself)
{
    FlickerState state;
    state.timer = 0.05f;
    const FlickerRandom draw = [](double, double) { return -0.04f; };
    // A lit phase with 0.05 s left ends in a frame of 0.1 s into the dark draw.
    EXPECT_EQ(stepFlashlightFlicker(state, 0.1f, false, draw), FlickerChange::WentDark);
    EXPECT_FLOAT_EQ(state.timer, -0.04f);
    // A dark phase of 0.04 s ending into another dark phase stays dark: no change.
    EXPECT_EQ(stepFlashlightFlicker(state, 0.05f, false, draw), FlickerChange::None);
    EXPECT_FLOAT_EQ(state.timer, -0.04f);

    // With the key, going dark again 0.05 s after the last time waits: the phase is lit
    // until 0.35 s have passed since then.
    FlickerState limited;
    limited.timer = 0.01f;
    limited.sinceDark = 0.0f;
    EXPECT_EQ(stepNeonFlicker(limited, 0.05f, true, draw), FlickerChange::None);
    EXPECT_NEAR(limited.timer, 0.30f, 1e-6f);
    limited.timer = 0.0f;
    EXPECT_EQ(stepNeonFlicker(limited, 0.31f, true, draw), FlickerChange::WentDark);
}
