#pragma once

#include <cstdint>
#include <string>

struct Settings {
    uint32_t width = 1280;
    uint32_t height = 720;
    uint32_t refreshRate = 60;
    bool fullscreen = false;
    float fov = 50.0f;
    float brightness = 1.0f;
    bool vsync = true; // wait for the monitor at each buffer swap

    // Player settings beyond the window and camera; the defaults are the game's fixed
    // behaviour without them.
    float mouseSensitivity = 0.1f; // [controls] mouse_sensitivity: degrees of turn per cursor unit
    bool invertY = false;          // [controls] invert_y: moving the mouse up looks down
    float volume = 1.0f;           // [audio] volume: the listener's gain, 0 (silent) to 1

    // [graphics]: cheaper frames for slow machines; the defaults draw the full picture.
    float renderScale = 1.0f; // the scene and its glow drawn at this fraction of the window
    float glowScale = 1.0f;   // the glow's blur at this fraction of the scene's resolution
    bool showFps = false;     // frames per second on the HUD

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

// Sticks: more than three turns a second cannot be aimed, and a dead zone wider than
// this leaves too little travel to walk slowly.
constexpr float maxStickSensitivity = 1080.0f;
constexpr float maxStickDeadZone = 0.8f;

// Reads "assets/settings.ini" into the global record; anything missing or unusable
// silently keeps its default.
void loadSettings();

// The same, from any file; what the tests use.
Settings readSettingsFile(const std::string& path);
