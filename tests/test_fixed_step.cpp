#include "app/FixedStep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(FixedStepClock, RunsWholeStepsAndCarriesTheRest)
{
    FixedStepClock clock(1.0f / 60.0f);
    EXPECT_EQ(clock.advance(3.5f / 60.0f), 3);
    EXPECT_NEAR(clock.accumulator, 0.5f / 60.0f, 1e-6f);
    // The carried half step completes with the next half.
    EXPECT_EQ(clock.advance(0.5f / 60.0f), 1);
    EXPECT_NEAR(clock.accumulator, 0.0f, 1e-6f);
}

TEST(FixedStepClock, FastFramesRunNoStepUntilTimeAddsUp)
{
    FixedStepClock clock(1.0f / 60.0f);
    int steps = 0;
    for (int frame = 0; frame < 240; ++frame) // 240 frames at 240 Hz: one second
        steps += clock.advance(1.0f / 240.0f);
    EXPECT_NEAR(steps, 60, 1);
}

TEST(FixedStepClock, IgnoresNonsenseFrameTimes)
{
    FixedStepClock clock(1.0f / 60.0f);
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_EQ(clock.advance(bad), 0) << bad;
    EXPECT_EQ(clock.accumulator, 0.0f);
}

TEST(FixedStepClock, SlowFrameCatchUpIsBounded)
{
    struct Case {
        float step;
        float frame;
    } cases[] = {
        {1.0f / 60.0f, 10.0f},   // a ten-second stall
        {1.0f / 1000.0f, 2.0f},  // the highest rate the settings allow
        {1.0f / 1.0f, 100.0f},   // the lowest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        FixedStepClock clock(c.step);
        const int steps = clock.advance(c.frame);
        // Half a second of catch-up at most (and a step for the rounding).
        EXPECT_LE(steps * c.step, 0.5f + 2 * c.step);
        EXPECT_GE(steps, 1); // the world still advances
        EXPECT_LT(clock.accumulator, c.step);
        // The frame after the stall is an ordinary one again.
        EXPECT_LE(clock.advance(c.step), 2);
    }
}

TEST(FixedStepClock, KeepsPaceDownToTwoFramesASecond)
{
    // At 2 to 5 frames a second the loose bodies still run in real time: every frame's
    // time is simulated, in whole steps, with less than a step carried.
    for (const float step : {1.0f / 60.0f, 1.0f / 144.0f, 1.0f / 30.0f})
        for (const float frame : {0.5f, 0.4f, 0.3f, 0.2f}) {
            SCOPED_TRACE(testing::Message() << "step 1/" << 1.0f / step << ", frame " << frame);
            FixedStepClock clock(step);
            int steps = 0;
            for (int i = 0; i < 20; ++i)
                steps += clock.advance(frame);
            EXPECT_NEAR(steps * step, 20 * frame, 1.01f * step);
        }
}

TEST(FixedStepClock, BrokenStepNeverLoops)
{
    for (float step : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        FixedStepClock clock(step);
        EXPECT_EQ(clock.advance(1.0f), 0);
    }
}

TEST(FrameClock, FirstFrameAfterLoadingExcludesTheLoadingTime)
{
    FrameClock frames;
    FixedStepClock physics(1.0f / 60.0f);
    frames.restart(0.5f);       // start-up
    frames.restart(12.5f);      // twelve seconds of loading end here
    const float delta = frames.tick(12.504f);
    EXPECT_NEAR(delta, 0.004f, 1e-5f);
    EXPECT_EQ(physics.advance(delta), 0); // no burst of catch-up steps
    EXPECT_NEAR(frames.tick(12.504f + 1.0f / 30.0f), 1.0f / 30.0f, 1e-5f);
}
