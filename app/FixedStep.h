#pragma once

// The physics clock: real time is collected and spent in fixed steps, the remainder
// carried into the next frame. The backlog is capped so that one slow frame (a stall,
// a debugger break) cannot make the next frames slower and slower catching up.
struct FixedStepClock {
    float step = 1.0f / 60.0f;
    float accumulator = 0.0f;
    // Seconds of real time one frame may catch up at most: a whole frame at two frames a
    // second, so the world keeps its pace down to that rate.
    float maxBacklog = 0.5f;

    explicit FixedStepClock(float stepSeconds) : step(stepSeconds) {}

    // Adds one frame's time; returns how many fixed steps to simulate now.
    int advance(float frameSeconds);
};

// Frame timing. Loading happens inside the first pass; restarting the clock when it ends
// keeps the loading time out of the first measured frame.
struct FrameClock {
    float lastFrameTime = 0.0f;

    void restart(float now) { lastFrameTime = now; }
    // Seconds since the previous call (or restart).
    float tick(float now)
    {
        const float delta = now - lastFrameTime;
        lastFrameTime = now;
        return delta;
    }
};
