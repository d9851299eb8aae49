// The two flicker rules (the low-battery flashlight and the neon tube) run for hours of
// game time at several frame times, counting in the worst one-second window the flashes
// (the light going dark) and the transitions (every change, going dark or coming back,
// as photosensitivity analysers count them): with reduce_flashing at most 3 flashes and
// 6 transitions, whatever the frame times, the flashlight's final going-dark included,
// while the rule without the key goes past that.

#include "player/Flicker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <random>
#include <string>

namespace {

using Rule = FlickerChange (*)(FlickerState&, float, bool, const FlickerRandom&);

// The flashlight far from its battery's end.
FlickerChange flashlightMidBattery(FlickerState& state, float dt, bool reduceFlashing, const FlickerRandom& random)
{
    return stepFlashlightFlicker(state, dt, 1.0e9f, reduceFlashing, random);
}

// Frame times: fixed, or (0) uneven, drawn evenly from 1/360 s to 1/10 s.
struct Frames {
    const char* name;
    double dt;
};
const Frames frameCases[] = {{"1/10 s", 0.1}, {"1/60 s", 1.0 / 60.0}, {"1/360 s", 1.0 / 360.0}, {"uneven", 0.0}};

// The moments of one kind of event within the last second (ends included), and the most
// there ever were.
struct Window {
    std::deque<double> moments;
    int most = 0;
    void add(double now)
    {
        moments.push_back(now);
        while (now - moments.front() > 1.0)
            moments.pop_front();
        most = std::max(most, static_cast<int>(moments.size()));
    }
};

struct Count {
    Window flashes;     // goings-dark
    Window transitions; // goings-dark and returns
    long allFlashes = 0;
    long brightens = 0; // returns to full light
    void add(FlickerChange change, double now)
    {
        if (change == FlickerChange::None)
            return;
        transitions.add(now);
        if (change == FlickerChange::WentDark) {
            flashes.add(now);
            ++allFlashes;
        } else {
            ++brightens;
        }
    }
};

struct Clock {
    Clock(const Frames& frames, uint32_t seed) : frames(frames), engine(seed + 1) {}
    double next() { return frames.dt > 0.0 ? frames.dt : uneven(engine); }
    Frames frames;
    std::mt19937 engine;
    std::uniform_real_distribution<double> uneven{1.0 / 360.0, 0.1};
};

FlickerRandom seededRandom(std::mt19937& engine)
{
    return [&engine](double lo, double hi) {
        return static_cast<float>(std::uniform_real_distribution<double>(lo, hi)(engine));
    };
}

// Runs the rule for `seconds` of game time.
Count countFlashes(Rule rule, bool reduceFlashing, const Frames& frames, double seconds, uint32_t seed)
{
    std::mt19937 engine(seed);
    const FlickerRandom random = seededRandom(engine);
    Clock clock(frames, seed);
    FlickerState state;
    Count count;
    for (double now = 0.0; now < seconds;) {
        const double dt = clock.next();
        now += dt;
        count.add(rule(state, static_cast<float>(dt), reduceFlashing, random), now);
    }
    return count;
}

// The worst draws a rule can be given: the light goes dark as soon as it may and comes
// back as soon as it may, except that every fourth time it stays dark for 0.1 s, so that
// its return leads three quick flickers into the same second.
struct Adversary {
    bool dark = false;
    double darkSince = 0.0;
    double now = 0.0;
    long flashes = 0;
    float draw(double lo, double)
    {
        if (!dark)
            return static_cast<float>(std::max(lo, -0.001));
        return flashes % 4 == 1 && now - darkSince < 0.1 ? static_cast<float>(std::max(lo, -0.001)) : 0.0f;
    }
    void saw(FlickerChange change)
    {
        if (change == FlickerChange::WentDark) {
            dark = true;
            darkSince = now;
            ++flashes;
        } else if (change == FlickerChange::CameBack) {
            dark = false;
        }
    }
};

// Low-battery stretches one after another: each runs the flashlight's rule from 3 s of
// charge down to the frame that empties the battery, where the light goes dark for good
// (a transition however the light stood), then a new battery. Each stretch's count is
// its own; the most of any stretch is returned.
Count lowBatteryStretches(bool reduceFlashing, const Frames& frames, int stretches, uint32_t seed, bool adversary)
{
    std::mt19937 engine(seed);
    Adversary worst;
    const FlickerRandom random =
        adversary ? FlickerRandom([&worst](double lo, double hi) { return worst.draw(lo, hi); }) : seededRandom(engine);
    Clock clock(frames, seed);
    FlickerState state;
    Count most;
    double now = 0.0;
    for (int i = 0; i < stretches; ++i) {
        Count count;
        for (double charge = 3.0;;) {
            const double dt = clock.next();
            now += dt;
            worst.now = now;
            charge -= dt;
            if (charge <= 0.0) {
                count.transitions.add(now);
                break;
            }
            const FlickerChange change =
                stepFlashlightFlicker(state, static_cast<float>(dt), static_cast<float>(charge), reduceFlashing, random);
            worst.saw(change);
            count.add(change, now);
        }
        // The next battery's stretch begins in the phase this one ended in.
        worst.dark = state.timer < 0.0f;
        most.transitions.most = std::max(most.transitions.most, count.transitions.most);
        most.flashes.most = std::max(most.flashes.most, count.flashes.most);
        most.allFlashes += count.allFlashes;
    }
    return most;
}

struct RuleCase {
    const char* name;
    Rule rule;
};
const RuleCase rules[] = {{"flashlight", flashlightMidBattery}, {"neon", stepNeonFlicker}};

} // namespace

TEST(Flicker, AtMostThreeFlashesAndSixTransitionsInAnySecondWithReduceFlashing)
{
    for (const RuleCase& r : rules)
        for (const Frames& f : frameCases) {
            SCOPED_TRACE(std::string(r.name) + " at " + f.name);
            const Count on = countFlashes(r.rule, true, f, 4000.0, 7u);
            EXPECT_LE(on.flashes.most, 3);
            EXPECT_LE(on.transitions.most, 6);
            // Still a flicker: the light keeps going dim and coming back.
            EXPECT_GT(on.allFlashes, 1000);
            EXPECT_GE(on.brightens, on.allFlashes - 1);
        }
}

// The worst draws, against both rules and through the flashlight's last seconds.
TEST(Flicker, TheWorstDrawsStayWithinSixTransitionsInAnySecond)
{
    for (const Frames& f : frameCases) {
        SCOPED_TRACE(f.name);
        for (const RuleCase& r : rules) {
            SCOPED_TRACE(r.name);
            Adversary worst;
            const FlickerRandom random = [&worst](double lo, double hi) { return worst.draw(lo, hi); };
            Clock clock(f, 3u);
            FlickerState state;
            Count count;
            for (double now = 0.0; now < 600.0;) {
                const double dt = clock.next();
                now += dt;
                worst.now = now;
                const FlickerChange change = r.rule(state, static_cast<float>(dt), true, random);
                worst.saw(change);
                count.add(change, now);
            }
            EXPECT_LE(count.transitions.most, 6);
            EXPECT_LE(count.flashes.most, 3);
            EXPECT_GT(count.allFlashes, 100);
        }
        const Count ends = lowBatteryStretches(true, f, 200, 3u, true);
        EXPECT_LE(ends.transitions.most, 6) << "the flashlight's last seconds";
        EXPECT_LE(ends.flashes.most, 3) << "the flashlight's last seconds";
        EXPECT_GT(ends.allFlashes, 200);
    }
}

// Drawn at random, many batteries' last seconds, the final going-dark counted.
TEST(Flicker, TheBatterysLastSecondsStayWithinSixTransitionsWithTheGoingDark)
{
    for (const Frames& f : frameCases) {
        SCOPED_TRACE(f.name);
        const Count ends = lowBatteryStretches(true, f, 3000, 11u, false);
        EXPECT_LE(ends.transitions.most, 6);
        EXPECT_LE(ends.flashes.most, 3);
        EXPECT_GT(ends.allFlashes, 3000);
    }
}

// The rule as the game has it without the key: the limit above is what holds it back.
TEST(Flicker, WithoutTheKeyTheRulesGoPastThreeFlashesInASecond)
{
    for (const RuleCase& r : rules)
        for (const Frames& f : {frameCases[1], frameCases[2], frameCases[3]}) {
            SCOPED_TRACE(std::string(r.name) + " at " + f.name);
            const Count off = countFlashes(r.rule, false, f, 4000.0, 7u);
            EXPECT_GT(off.flashes.most, 3);
            EXPECT_GT(off.transitions.most, 6);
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
    EXPECT_EQ(stepFlashlightFlicker(state, 0.1f, 2.0f, false, draw), FlickerChange::WentDark);
    EXPECT_FLOAT_EQ(state.timer, -0.04f);
    // A dark phase of 0.04 s ending into another dark phase stays dark: no change.
    EXPECT_EQ(stepFlashlightFlicker(state, 0.05f, 2.0f, false, draw), FlickerChange::None);
    EXPECT_FLOAT_EQ(state.timer, -0.04f);
    // Nor does the battery's end hold it back.
    state.timer = 0.01f;
    EXPECT_EQ(stepFlashlightFlicker(state, 0.05f, 0.01f, false, draw), FlickerChange::WentDark);

    // With the key, going dark again 0.05 s after the last change waits: the phase is lit
    // until 0.175 s have passed since then.
    FlickerState limited;
    limited.timer = 0.01f;
    limited.sinceChange = 0.0f;
    EXPECT_EQ(stepNeonFlicker(limited, 0.05f, true, draw), FlickerChange::None);
    EXPECT_NEAR(limited.timer, 0.125f, 1e-6f);
    limited.timer = 0.0f;
    EXPECT_EQ(stepNeonFlicker(limited, 0.13f, true, draw), FlickerChange::WentDark);
    // And the flashlight holds still in the battery's last 0.175 s.
    FlickerState last;
    last.timer = 0.01f;
    EXPECT_EQ(stepFlashlightFlicker(last, 0.05f, 0.17f, true, draw), FlickerChange::None);
    // With more charge left, the same phase ends there.
    FlickerState earlier;
    earlier.timer = 0.01f;
    EXPECT_EQ(stepFlashlightFlicker(earlier, 0.05f, 0.18f, true, draw), FlickerChange::WentDark);
}
