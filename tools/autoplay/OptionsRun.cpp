// autoplay options: the options view used as a player uses it, by keys or by the pad alone,
// with the world checked to have stood still meanwhile. Part of the Bot (Bot.h).

#include "app/GameDriver.h"
#include "app/Settings.h"
#include "app/SettingsWriter.h"
#include "app/SoundSources.h"
#include "player/Camera.h"
#include "player/Gui.h"
#include "tools/autoplay/Bot.h"

#include <AL/al.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <unistd.h>

namespace {

struct Heard {
    ALuint source;
    ALint state;
    float offset; // seconds into its sound
};

std::vector<Heard> everySound()
{
    std::vector<Heard> heard;
    for (ALuint source : soundSources()) {
        Heard h{source, AL_STOPPED, 0.0f};
        alGetSourcei(source, AL_SOURCE_STATE, &h.state);
        alGetSourcef(source, AL_SEC_OFFSET, &h.offset);
        heard.push_back(h);
    }
    return heard;
}

std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// How many lines of after are not in before at the same place, when neither file gained or
// lost a line; -1 when they did.
int changedLines(const std::string& before, const std::string& after)
{
    const std::vector<std::string> a = linesOf(before);
    const std::vector<std::string> b = linesOf(after);
    if (a.size() != b.size())
        return -1;
    int changed = 0;
    for (size_t i = 0; i < a.size(); ++i)
        changed += a[i] != b[i] ? 1 : 0;
    return changed;
}

} // namespace

void Bot::press(int key, int button)
{
    if (options.gamepad)
        padPress(button);
    else
        driver.tapKey(key);
}

bool Bot::optionsRun()
{
    reloading = true;
    // A copy of the settings file the game read: the run writes the copy.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("autoplay-options-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "settings.ini").string();
    std::filesystem::copy_file(settingsFilePath, path, std::filesystem::copy_options::overwrite_existing);
    const std::string original = readWhole(path);
    gui->options.savePath = path;
    gui->calibration.savePath = path;

    frame();
    event("the game has started");
    while (driver.gameTime < 10.0f && timeLeft())
        frame(WalkForward);

    press(GLFW_KEY_P, GLFW_GAMEPAD_BUTTON_START);
    if (!gui->options.open) {
        event("the options view did not open");
        return false;
    }
    event("opened the options view");
    // The world as the view found it: the pass a key or button opens the view in still
    // plays out the time before it, and its sounds stop as that pass ends.
    frame(WalkForward);
    const float battery = gui->batteryCharge;
    const float darkness = gui->darknessTime;
    const float neon = camera->neonFlickerTimer;
    const glm::dvec3 place = feet();
    const std::vector<Heard> paused = everySound();
    const float volume = settings.volume;
    const bool captions = settings.captions;

    const float openedAt = driver.gameTime;
    bool changed = false;
    while (driver.gameTime - openedAt < 30.0f && timeLeft()) {
        frame(WalkForward); // a key or stick held in the view moves nothing
        if (changed || driver.gameTime - openedAt < 15.0f)
            continue;
        // Half way: down to the volume, one step left; one down to the captions, one right.
        for (int i = 0; i < 40 && std::string(gui->options.focusedRow().key) != "volume"; ++i)
            press(GLFW_KEY_DOWN, GLFW_GAMEPAD_BUTTON_DPAD_DOWN);
        press(GLFW_KEY_LEFT, GLFW_GAMEPAD_BUTTON_DPAD_LEFT);
        press(GLFW_KEY_DOWN, GLFW_GAMEPAD_BUTTON_DPAD_DOWN);
        press(GLFW_KEY_RIGHT, GLFW_GAMEPAD_BUTTON_DPAD_RIGHT);
        event("turned the volume down a step and the captions on");
        changed = true;
    }
    // The world as the view leaves it.
    bool ok = true;
    auto fail = [&](const std::string& what) {
        std::printf("%8.3f s  %s\n", driver.gameTime, what.c_str());
        ok = false;
    };
    if (gui->batteryCharge != battery || gui->darknessTime != darkness || camera->neonFlickerTimer != neon)
        fail("the battery, the darkness or the flicker moved while the view was open");
    if (feet() != place)
        fail("the player moved while the view was open");
    const std::vector<Heard> stillPaused = everySound();
    press(GLFW_KEY_P, GLFW_GAMEPAD_BUTTON_START);
    event("closed the options view");
    if (gui->options.open)
        fail("the options view stayed open");
    frame();
    for (size_t i = 0; i < paused.size(); ++i) {
        const Heard& before = paused[i];
        const Heard& end = stillPaused[i];
        if (before.state == AL_PLAYING || end.state == AL_PLAYING)
            fail("a sound played on while the view was open");
        if (before.state == AL_PAUSED && (end.state != AL_PAUSED || end.offset != before.offset))
            fail("a paused sound moved while the view was open");
    }
    if (std::none_of(paused.begin(), paused.end(), [](const Heard& h) { return h.state == AL_PAUSED; }))
        fail("no sound was paused (the ambient sound plays all the time)");
    for (const Heard& h : paused) {
        if (h.state != AL_PAUSED)
            continue;
        ALint state = AL_STOPPED;
        alGetSourcei(h.source, AL_SOURCE_STATE, &state);
        if (state == AL_PAUSED)
            fail("a sound stayed paused after the view closed");
    }
    float gain = -1.0f;
    alGetListenerf(AL_GAIN, &gain);
    if (std::fabs(settings.volume - (volume - 0.05f)) > 1e-4f || std::fabs(gain - settings.volume) > 1e-4f)
        fail("the volume did not change to one step lower");
    if (settings.captions == captions)
        fail("the captions did not change");
    const std::string written = readWhole(path);
    const int lines = changedLines(original, written);
    std::printf("%8.3f s  the settings file differs in %d lines\n", driver.gameTime, lines);
    if (lines != 2)
        fail("the settings file should differ in exactly two lines");

    // And the world goes on.
    const float resumedAt = driver.gameTime;
    while (driver.gameTime - resumedAt < 2.0f && timeLeft())
        frame();
    if (!(gui->batteryCharge < battery))
        fail("the battery did not drain after the view closed");
    std::filesystem::remove_all(folder);
    if (ok)
        event("the world stood still for 30 s and went on");
    return ok;
}
