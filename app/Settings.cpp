#include "app/Settings.h"

#include <INIReader.h>

#include <cmath>

Settings settings;

namespace {

uint32_t sideOrDefault(long value, uint32_t fallback)
{
    return value >= 1 && value <= static_cast<long>(maxWindowSide) ? static_cast<uint32_t>(value) : fallback;
}

} // namespace

Settings readSettingsFile(const std::string& path)
{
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

    const float fov = static_cast<float>(reader.GetReal("camera", "fov", defaults.fov));
    result.fov = fov > 0.0f && fov < 180.0f ? fov : defaults.fov;

    // Any finite brightness is meaningful to the shaders, even zero (a dark flashlight).
    const float brightness = static_cast<float>(reader.GetReal("camera", "brightness", defaults.brightness));
    result.brightness = std::isfinite(brightness) ? brightness : defaults.brightness;

    result.vsync = reader.GetBoolean("window", "vsync", defaults.vsync);
    return result;
}

void loadSettings()
{
    settings = readSettingsFile("assets/settings.ini");
}
