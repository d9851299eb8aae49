#pragma once

#include <cstdint>
#include <string>

// render_scale = auto is stored as this scale, which no number in the file can give.
constexpr float autoRenderScale = 0.0f;

struct Settings {
    uint32_t width = 1280;
    uint32_t height = 720;
    uint32_t refreshRate = 60;
    bool fullscreen = false;
    float fov = 50.0f;
    float brightness = 1.0f;
    bool vsync = true; // wait for the monitor at each buffer swap
    // [window] samples: the window's multisampling, samples a pixel (0: none). Only the
    // full-window quad and the HUD are drawn into the window; the scene has its own targets.
    uint32_t samples = 4;

    // Player settings beyond the window and camera; the defaults are the game's fixed
    // behaviour without them.
    float mouseSensitivity = 0.1f; // [controls] mouse_sensitivity: degrees of turn per cursor unit
    bool invertY = false;          // [controls] invert_y: moving the mouse up looks down
    float volume = 1.0f;           // [audio] volume: the listener's gain, 0 (silent) to 1

    // [graphics]: cheaper frames for slow machines. The scene and its glow drawn at this
    // fraction of the window; autoRenderScale (the default, "auto") lets the frame time
    // choose it (render/AdaptiveScale.h), the full picture wherever the machine keeps up.
    float renderScale = autoRenderScale;
    float glowScale = 1.0f; // the glow's blur at this fraction of the scene's resolution
    bool showFps = false;   // frames per second on the HUD
    // upscale: a scene drawn below the window's size is scaled up edge-adaptively and
    // sharpened ("sharp", the default) or with the plain bilinear filter ("smooth").
    bool sharpUpscale = true;
    // With render_scale = auto: the frame rate to hold, and the smallest scale to take.
    float targetFps = 30.0f;
    float renderScaleFloor = 0.375f;

    bool adaptiveScale() const { return renderScale == autoRenderScale; }

    // Accessibility and comfort; each default is the game's picture, sound and feel
    // without the key.
    float gamma = 1.0f;          // [graphics] gamma: the final colour raised to 1/gamma
    bool reduceFlashing = false; // [graphics] reduce_flashing: flickers dim, at most 3 a second
    float headBob = 1.0f;        // [camera] head_bob: share of the sideways sway, 0 to 1
    bool toggleRun = false;      // [controls] toggle_run: Left Shift switches running on and off
    bool captions = false;       // [audio] captions: the telling sounds captioned on the HUD

    // [controls], the gamepad's sticks (invert_y above turns the right stick too).
    float stickSensitivity = 180.0f; // stick_sensitivity: degrees per second, right stick fully over
    float stickDeadZone = 0.2f;      // stick_dead_zone: stick tilt, 0 to 1, that still counts as rest
};

extern Settings settings;

// Values outside these bounds would break the window, the projection or the physics
// clock, so they fall back to the defaults instead of being stored as read.
constexpr uint32_t maxWindowSide = 16384;
constexpr uint32_t maxRefreshRate = 1000;
// Ten degrees per cursor unit already turns a full circle in 36 units; beyond that, and
// at zero or below, the view cannot be aimed.
constexpr float maxMouseSensitivity = 10.0f;

// The smallest render and glow scales; below them the picture is mush.
constexpr float minRenderScale = 0.25f;
constexpr float minGlowScale = 0.25f;
constexpr float maxTargetFps = 1000.0f;

// The gamma the player may choose: beyond these the picture is washed out or crushed.
constexpr float minGamma = 0.5f;
constexpr float maxGamma = 2.5f;

// The settings file the game reads, relative to the folder it runs in; the brightness
// calibration writes its one key back into it.
inline constexpr const char* settingsFilePath = "assets/settings.ini";

// Sticks: more than three turns a second cannot be aimed, and a dead zone wider than
// this leaves too little travel to walk slowly.
constexpr float maxStickSensitivity = 1080.0f;
constexpr float maxStickDeadZone = 0.8f;

// Reads "assets/settings.ini" into the global record; anything missing or unusable
// silently keeps its default.
void loadSettings();

// The same, from any file; what the tests use.
Settings readSettingsFile(const std::string& path);
