/*
 * Turns the settings file into a record whose numbers are all within the bounds the game can use.
 * Each value takes the same path: the reader is asked for the key with the default as its answer
 * when there is none, and the result is then tested against its range. A value that fails is
 * replaced, not clamped to the nearest bound. The parsing touches no global state, and only the
 * last function stores a record in the shared one.
 */
#include "app/Settings.h"

#include <INIReader.h>

#include <algorithm>
#include <cctype>
#include <cmath>

// Holds the built-in defaults until loadSettings runs, so code that reads it earlier sees those
// and not the player's choices.
Settings settings;

namespace {

// The range is tested while the value is still a signed long: cast first, -1 would become
// 4294967295. So 16384 is kept, while 0, -1 and 16385 all give the fallback.
uint32_t sideOrDefault(long value, uint32_t fallback)
{
    return value >= 1 && value <= static_cast<long>(maxWindowSide) ? static_cast<uint32_t>(value) : fallback;
}

// "sharp" or "smooth" in any case, as the file's true and false are read; anything
// else keeps the default.
bool upscaleIsSharp(std::string word, bool fallback)
{
    // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
    // char can hold for bytes outside ASCII.
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
    if (word == "sharp")
        return true;
    if (word == "smooth")
        return false;
    return fallback;
}

// The window's sample counts a player may ask for: none, or the usual counts (a driver
// without the count asked for gives the nearest it has; llvmpipe has only 4).
bool isWindowSampleCount(long samples)
{
    // Other counts are not rounded: 3 or 16 makes the caller use the default of 4.
    return samples == 0 || samples == 2 || samples == 4 || samples == 8;
}

} // namespace

Settings readSettingsFile(const std::string& path)
{
    // Stays untouched, so it can serve both as the answer for a missing key and as the replacement
    // for a value out of range.
    const Settings defaults;
    Settings result;
    INIReader reader(path);

    result.width = sideOrDefault(reader.GetInteger("window", "width", defaults.width), defaults.width);
    result.height = sideOrDefault(reader.GetInteger("window", "height", defaults.height), defaults.height);

    const long refresh = reader.GetInteger("window", "refresh_rate", defaults.refreshRate);
    result.refreshRate = refresh >= 1 && refresh <= static_cast<long>(maxRefreshRate)
                             ? static_cast<uint32_t>(refresh)
                             : defaults.refreshRate;

    result.fullscreen = reader.GetBoolean("window", "fullscreen", defaults.fullscreen);
    const long samples = reader.GetInteger("window", "samples", defaults.samples);
    result.samples = isWindowSampleCount(samples) ? static_cast<uint32_t>(samples) : defaults.samples;

    const float fov = static_cast<float>(reader.GetReal("camera", "fov", defaults.fov));
    // Both ends are excluded, as a perspective projection degenerates at 0 and at 180 degrees. NaN
    // fails every comparison, so this form of test also turns it away, here and in the range
    // checks below.
    result.fov = fov > 0.0f && fov < 180.0f ? fov : defaults.fov;

    // Any finite brightness is meaningful to the shaders, even zero (a dark flashlight).
    const float brightness = static_cast<float>(reader.GetReal("camera", "brightness", defaults.brightness));
    result.brightness = std::isfinite(brightness) ? brightness : defaults.brightness;

    result.vsync = reader.GetBoolean("window", "vsync", defaults.vsync);
    const float sensitivity =
        static_cast<float>(reader.GetReal("controls", "mouse_sensitivity", defaults.mouseSensitivity));
    result.mouseSensitivity =
        sensitivity > 0.0f && sensitivity <= maxMouseSensitivity ? sensitivity : defaults.mouseSensitivity;
    result.invertY = reader.GetBoolean("controls", "invert_y", defaults.invertY);
    const float volume = static_cast<float>(reader.GetReal("audio", "volume", defaults.volume));
    // Zero is allowed here, unlike for the mouse sensitivity above, because silence is a valid
    // choice.
    result.volume = volume >= 0.0f && volume <= 1.0f ? volume : defaults.volume;
    // A number is a fixed scale; "auto", and anything unreadable, the scale that follows
    // the frame time.
    const float renderScale = static_cast<float>(reader.GetReal("graphics", "render_scale", defaults.renderScale));
    // The fallback is named outright because 0 doubles as the marker for automatic scaling. The
    // word "auto" is no number, so the reader returns the default 0, which fails the lower bound
    // and ends as autoRenderScale; a 0.2 in the file ends there too.
    result.renderScale = renderScale >= minRenderScale && renderScale <= 1.0f ? renderScale : autoRenderScale;
    const float targetFps = static_cast<float>(reader.GetReal("graphics", "target_fps", defaults.targetFps));
    result.targetFps = targetFps > 0.0f && targetFps <= maxTargetFps ? targetFps : defaults.targetFps;
    const float floor = static_cast<float>(reader.GetReal("graphics", "render_scale_floor", defaults.renderScaleFloor));
    // A floor of 0.2 becomes the default 0.375, not the minimum 0.25.
    result.renderScaleFloor = floor >= minRenderScale && floor <= 1.0f ? floor : defaults.renderScaleFloor;
    const float glowScale = static_cast<float>(reader.GetReal("graphics", "glow_scale", defaults.glowScale));
    result.glowScale = glowScale >= minGlowScale && glowScale <= 1.0f ? glowScale : defaults.glowScale;
    result.showFps = reader.GetBoolean("graphics", "show_fps", defaults.showFps);
    result.sharpUpscale = upscaleIsSharp(reader.Get("graphics", "upscale", ""), defaults.sharpUpscale);

    // Accessibility and comfort.
    const float gamma = static_cast<float>(reader.GetReal("graphics", "gamma", defaults.gamma));
    // A gamma of 3 gives 1, the unchanged picture, and not the upper bound of 2.5.
    result.gamma = gamma >= minGamma && gamma <= maxGamma ? gamma : defaults.gamma;
    result.reduceFlashing = reader.GetBoolean("graphics", "reduce_flashing", defaults.reduceFlashing);
    const float headBob = static_cast<float>(reader.GetReal("camera", "head_bob", defaults.headBob));
    result.headBob = headBob >= 0.0f && headBob <= 1.0f ? headBob : defaults.headBob;
    result.toggleRun = reader.GetBoolean("controls", "toggle_run", defaults.toggleRun);
    result.captions = reader.GetBoolean("audio", "captions", defaults.captions);

    // The gamepad's sticks.
    const float stickSensitivity =
        static_cast<float>(reader.GetReal("controls", "stick_sensitivity", defaults.stickSensitivity));
    result.stickSensitivity = stickSensitivity > 0.0f && stickSensitivity <= maxStickSensitivity
                                  ? stickSensitivity
                                  : defaults.stickSensitivity;
    const float deadZone = static_cast<float>(reader.GetReal("controls", "stick_dead_zone", defaults.stickDeadZone));
    result.stickDeadZone = deadZone >= 0.0f && deadZone <= maxStickDeadZone ? deadZone : defaults.stickDeadZone;
    return result;
}

void loadSettings()
{
    // Replaces the whole record, so a repeated call also discards changes made only in memory.
    settings = readSettingsFile(settingsFilePath);
}
