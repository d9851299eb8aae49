// The scale render_scale = auto chooses, fed series of frame times as machines of
// different speeds would give them: a machine that holds the target keeps the full
// picture, a slow one steps down and back up without pumping.

#include "render/AdaptiveScale.h"
#include "render/FrameCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

// A machine whose frame costs `fixed` seconds plus `pixels` seconds at the full picture,
// the pixels shrinking with the scale's square; jitter adds a repeating +-10 %.
struct Machine {
    float fixed;
    float pixels;
    float frameAt(float scale, long frame) const
    {
        const float jitter = 1.0f + 0.1f * static_cast<float>((frame * 7) % 5 - 2) / 2.0f;
        return (fixed + pixels * scale * scale) * jitter;
    }
};

struct ScaleRun {
    std::vector<float> scales; // the scale after each change, the start's 1 first
    float lastChangeAt = 0.0f; // seconds of frame time
    float seconds = 0.0f;
};

// Plays `seconds` of frames on the machine, each frame's length following the scale in use.
void play(AdaptiveScale& adaptive, const std::function<float(float scale, long frame)>& frameAt, float seconds,
          ScaleRun& run)
{
    if (run.scales.empty())
        run.scales.push_back(adaptive.scale());
    const float end = run.seconds + seconds;
    for (long frame = 0; run.seconds < end; ++frame) {
        const float t = frameAt(adaptive.scale(), frame);
        run.seconds += t;
        if (adaptive.addFrame(t)) {
            run.scales.push_back(adaptive.scale());
            run.lastChangeAt = run.seconds;
        }
    }
}

// Every change is one step of the list, down or up; from `from` on.
void expectSingleSteps(const AdaptiveScale& adaptive, const ScaleRun& run, size_t first = 1)
{
    const std::vector<float>& steps = adaptive.scales();
    for (size_t i = std::max<size_t>(first, 1); i < run.scales.size(); ++i) {
        long from = -1;
        long to = -1;
        for (size_t k = 0; k < steps.size(); ++k) {
            from = steps[k] == run.scales[i - 1] ? long(k) : from;
            to = steps[k] == run.scales[i] ? long(k) : to;
        }
        ASSERT_GE(from, 0);
        ASSERT_GE(to, 0);
        EXPECT_EQ(std::abs(to - from), 1) << "change " << i;
    }
}

} // namespace

TEST(AdaptiveScale, StepsAreEighthsDownToTheFloor)
{
    EXPECT_EQ(AdaptiveScale(30, 0.5f).scales(), (std::vector<float>{1.0f, 0.875f, 0.75f, 0.625f, 0.5f}));
    EXPECT_EQ(AdaptiveScale(30, 0.4f).scales(), (std::vector<float>{1.0f, 0.875f, 0.75f, 0.625f, 0.5f, 0.4f}));
    EXPECT_EQ(AdaptiveScale(30, 0.25f).scales(),
              (std::vector<float>{1.0f, 0.875f, 0.75f, 0.625f, 0.5f, 0.375f, 0.25f}));
    EXPECT_EQ(AdaptiveScale(30, 1.0f).scales(), (std::vector<float>{1.0f}));
}

TEST(AdaptiveScale, AMachineThatHoldsTheTargetKeepsTheFullPicture)
{
    // From 360 frames a second down to just above the target of 30, jitter included,
    // with a stall of a second (a window drag) every ten seconds or so: exactly 1, always.
    for (float fps : {360.0f, 144.0f, 60.0f, 34.0f}) {
        SCOPED_TRACE(fps);
        const float base = 1.0f / fps;
        AdaptiveScale adaptive(30.0f, 0.5f);
        ScaleRun run;
        play(
            adaptive,
            [base](float, long frame) {
                const float jitter = 1.0f + 0.05f * static_cast<float>(frame % 3 - 1);
                return frame % 331 == 330 ? 1.0f : base * jitter;
            },
            120.0f, run);
        EXPECT_EQ(run.scales, std::vector<float>{1.0f});
        EXPECT_EQ(adaptive.scale(), 1.0f);
    }
}

TEST(AdaptiveScale, ASlowMachineStepsDownAndBackUpWithoutPumping)
{
    AdaptiveScale adaptive(30.0f, 0.5f);
    ScaleRun run;
    // 80 ms a frame at the full picture, 10 of them not pixels: 12.5 frames a second.
    const Machine slow{0.010f, 0.070f};
    play(adaptive, [&](float s, long f) { return slow.frameAt(s, f); }, 60.0f, run);
    // Far too slow at first: straight to 0.625, where the pixels alone would take
    // 80 * 0.39 = 31 ms; in fact 10 + 70 * 0.39 = 37 ms, still too slow, so one step more
    // to 0.5 (27.5 ms), which holds.
    EXPECT_EQ(run.scales, (std::vector<float>{1.0f, 0.625f, 0.5f}));
    EXPECT_LT(run.lastChangeAt, 3.0f) << "it took its steps within seconds";

    // The machine gets quick (the other programs end): back up to the full picture.
    const Machine quick{0.004f, 0.014f};
    const size_t before = run.scales.size();
    play(adaptive, [&](float s, long f) { return quick.frameAt(s, f); }, 60.0f, run);
    expectSingleSteps(adaptive, run, before);
    EXPECT_EQ(std::vector<float>(run.scales.begin() + long(before), run.scales.end()),
              (std::vector<float>{0.625f, 0.75f, 0.875f, 1.0f}));
    EXPECT_EQ(adaptive.scale(), 1.0f);
}

TEST(AdaptiveScale, HysteresisKeepsAScaleThatWouldNotHoldOneStepUp)
{
    // 49 ms at the full picture (slow, but not half as slow again: one step at a time),
    // 30 ms at 0.75 (below the target's 33.3 ms), 39 ms at 0.875 (above it): taking the
    // step up would be taken back at once. It settles and stays for minutes.
    for (float floor : {0.5f, 0.25f}) {
        SCOPED_TRACE(floor);
        AdaptiveScale adaptive(30.0f, floor);
        ScaleRun run;
        const Machine m{0.006f, 0.0427f};
        play(adaptive, [&](float s, long f) { return m.frameAt(s, f); }, 300.0f, run);
        expectSingleSteps(adaptive, run);
        EXPECT_EQ(run.scales, (std::vector<float>{1.0f, 0.875f, 0.75f}));
        EXPECT_LT(run.lastChangeAt, 5.0f);
    }
}

TEST(AdaptiveScale, OnlyASustainedSlowdownLowersTheScale)
{
    AdaptiveScale adaptive(30.0f, 0.5f);
    ScaleRun run;
    // 0.36 s of slow frames after every 0.9 s of fast ones, again and again: at most one
    // window at a time is slow, never two in a row.
    play(
        adaptive,
        [](float, long frame) { return (frame / 8) % 8 == 7 ? 0.045f : 0.016f; }, 60.0f, run);
    EXPECT_EQ(run.scales, std::vector<float>{1.0f});

    // A machine far too slow for any scale: down to the floor, and there it stays.
    const Machine crawling{0.1f, 0.2f};
    play(adaptive, [&](float s, long f) { return crawling.frameAt(s, f); }, 60.0f, run);
    EXPECT_EQ(adaptive.scale(), 0.5f);
    EXPECT_EQ(run.scales.back(), 0.5f);

    // Frame times that are no length at all change nothing.
    for (float t : {0.0f, -1.0f, NAN, INFINITY})
        EXPECT_FALSE(adaptive.addFrame(t));
}

TEST(AdaptiveScale, OtherTargetsAreHeldToo)
{
    // A 60 frames a second target on a machine of 24 ms at the full picture, 4 not pixels:
    // 0.75 (15.2 ms) is the largest step within 16.7 ms.
    AdaptiveScale adaptive(60.0f, 0.25f);
    ScaleRun run;
    const Machine m{0.004f, 0.020f};
    play(adaptive, [&](float s, long f) { return m.frameAt(s, f); }, 60.0f, run);
    expectSingleSteps(adaptive, run);
    EXPECT_EQ(adaptive.scale(), 0.75f);
}

// One full frame's cost picks the start: the full picture when it fits the target, else
// the largest step whose share of the pixels would fit, never below the floor.
TEST(AdaptiveScale, StartsFromTheCostOfOneFullFrame)
{
    struct Case {
        float seconds;
        float scale;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {{0.005f, 1.0f},  {1.0f / 30.0f, 1.0f}, {0.04f, 0.875f}, {0.08f, 0.625f},
                          {0.2f, 0.375f},  {5.0f, 0.375f},       {0.0f, 1.0f},    {-1.0f, 1.0f},
                          {nan, 1.0f},     {inf, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        AdaptiveScale adaptive(30.0f, 0.375f);
        // Whatever was judged before is forgotten.
        ScaleRun before;
        play(adaptive, [](float, long) { return 0.5f; }, 3.0f, before);
        adaptive.startFrom(c.seconds);
        EXPECT_FLOAT_EQ(adaptive.scale(), c.scale);
    }
    // Timed at a smaller scale, the cost grows by the pixels to each step: 20 ms at 0.5
    // would be 31 ms at 0.625 and 45 ms at 0.75.
    AdaptiveScale fromHalf(30.0f, 0.375f);
    fromHalf.startFrom(0.02f, 0.5f);
    EXPECT_FLOAT_EQ(fromHalf.scale(), 0.625f);
    fromHalf.startFrom(0.002f, 0.375f);
    EXPECT_FLOAT_EQ(fromHalf.scale(), 1.0f);

    // From a low start, frames that hold the target with room climb back as ever.
    AdaptiveScale adaptive(30.0f, 0.375f);
    adaptive.startFrom(0.2f);
    ScaleRun climb;
    play(adaptive, [](float, long) { return 0.01f; }, 20.0f, climb);
    EXPECT_FLOAT_EQ(adaptive.scale(), 1.0f);
}

TEST(FrameCounter, TheLineShowsTheScaleInUse)
{
    FrameCounter counter;
    EXPECT_EQ(frameRateLine(counter, 1.0f), "-- fps at scale 1");
    for (int i = 0; i < 16; ++i)
        counter.addFrame(1.0f / 30.0f);
    EXPECT_EQ(frameRateLine(counter, 0.625f), "30 fps at scale 0.625");
    EXPECT_EQ(frameRateLine(counter, 0.75f), "30 fps at scale 0.75");
}
