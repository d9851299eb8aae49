#pragma once

// The frame counter a player switches on with [graphics] show_fps to tune the settings:
// frames per second over the last half second of frame time, and the scene scale in use,
// as the text the HUD shows.
// Pure arithmetic on the frame times it is given, so any frame rate can be tested.

#include <string>

class FrameCounter {
public:
    // How much frame time one figure averages over.
    static constexpr float windowSeconds = 0.5f;

    // Counts one frame of the given length; returns true when the figure changed.
    bool addFrame(float seconds);

    // "--" until the first window is full; then "24 fps", or "2.5 fps" below 10.
    const std::string& text() const { return label; }
    float framesPerSecond() const { return rate; }

private:
    int frames = 0;
    float elapsed = 0.0f;
    float rate = 0.0f;
    std::string label = "-- fps";
};

// The HUD's line: the counter's text and the scene scale, "24 fps at scale 0.75"; the
// scale with up to three decimals, "1" for the full picture.
std::string frameRateLine(const FrameCounter& counter, float scale);
