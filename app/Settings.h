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
};

extern Settings settings;

// Values outside these bounds would break the window, the projection or the physics
// clock, so they fall back to the defaults instead of being stored as read.
constexpr uint32_t maxWindowSide = 16384;
constexpr uint32_t maxRefreshRate = 1000;

// Reads "assets/settings.ini" into the global record; anything missing or unusable
// silently keeps its default.
void loadSettings();

// The same, from any file; what the tests use.
Settings readSettingsFile(const std::string& path);
