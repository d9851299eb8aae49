// The player's own settings beyond the window and camera: mouse sensitivity, inverted
// look and volume. Each is read with the same fallback rules as the other keys and each
// changes what the player feels through the game's own callbacks and sound set-up.

#include "app/Settings.h"
#include "test_game_fixture.h"

#include <AL/al.h>
#include <INIReader.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

struct PlayerKeysCase {
    const char* name;
    const char* file; // nullptr: no file at all
    float sensitivity;
    bool invertY;
    float volume;
};

const Settings defaults;

TEST(PlayerSettings, TableOfFiles)
{
    const float s0 = defaults.mouseSensitivity, v0 = defaults.volume;
    const PlayerKeysCase cases[] = {
        {"no file", nullptr, 0.1f, false, 1.0f},
        {"older file without the sections", "[window]\nwidth = 800\n[camera]\nfov = 60\n", 0.1f, false, 1.0f},
        {"every key", "[controls]\nmouse_sensitivity = 0.25\ninvert_y = true\n[audio]\nvolume = 0.5\n", 0.25f, true,
         0.5f},
        {"names in capitals", "[Controls]\nMOUSE_SENSITIVITY = 0.3\nInvert_Y = YES\n[AUDIO]\nVolume = 0.2\n", 0.3f, true,
         0.2f},
        {"bounds kept", "[controls]\nmouse_sensitivity = 10\n[audio]\nvolume = 0\n", 10.0f, false, 0.0f},
        {"full volume kept", "[audio]\nvolume = 1\n", s0, false, 1.0f},
        {"trailing text", "[controls]\nmouse_sensitivity = 0.15deg\n[audio]\nvolume = 0.75 ; quieter\n", 0.15f, false,
         0.75f},
        {"invert off words", "[controls]\ninvert_y = off\n", s0, false, v0},
        {"invert 1", "[controls]\ninvert_y = 1\n", s0, true, v0},
        // Out of range: the defaults.
        {"sensitivity zero", "[controls]\nmouse_sensitivity = 0\n", s0, false, v0},
        {"sensitivity negative", "[controls]\nmouse_sensitivity = -0.1\n", s0, false, v0},
        {"sensitivity too fast", "[controls]\nmouse_sensitivity = 10.5\n", s0, false, v0},
        {"volume below zero", "[audio]\nvolume = -0.01\n", s0, false, v0},
        {"volume above one", "[audio]\nvolume = 1.5\n", s0, false, v0},
        {"not numbers", "[controls]\nmouse_sensitivity = nan\n[audio]\nvolume = inf\n", s0, false, v0},
        // Unreadable: the defaults.
        {"words", "[controls]\nmouse_sensitivity = fast\ninvert_y = sometimes\n[audio]\nvolume = loud\n", s0, false, v0},
        {"invert 2", "[controls]\ninvert_y = 2\n", s0, false, v0},
        {"empty values", "[controls]\nmouse_sensitivity =\ninvert_y =\n[audio]\nvolume =\n", s0, false, v0},
        {"keys in other sections", "[audio]\nmouse_sensitivity = 0.5\ninvert_y = true\n[controls]\nvolume = 0.5\n", s0,
         false, v0},
        {"broken lines", "[controls\nmouse_sensitivity 0.5\n[audio]\n=0.5\n", s0, false, v0},
    };
    for (const PlayerKeysCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = "/nonexistent/settings.ini";
        if (c.file) {
            char pattern[] = "/tmp/duskhall-player-settings-XXXXXX";
            const int fd = mkstemp(pattern);
            close(fd);
            path = pattern;
            std::ofstream(path) << c.file;
        }
        const Settings s = readSettingsFile(path);
        EXPECT_FLOAT_EQ(s.mouseSensitivity, c.sensitivity);
        EXPECT_EQ(s.invertY, c.invertY);
        EXPECT_FLOAT_EQ(s.volume, c.volume);
        if (c.file)
            std::remove(path.c_str());
    }
}

TEST(PlayerSettings, AFolderWhereTheFileShouldBeGivesTheDefaults)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("duskhall-settings-folder-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const Settings s = readSettingsFile(folder.string());
    std::filesystem::remove_all(folder);
    EXPECT_FLOAT_EQ(s.mouseSensitivity, defaults.mouseSensitivity);
    EXPECT_EQ(s.invertY, defaults.invertY);
    EXPECT_FLOAT_EQ(s.volume, defaults.volume);
}

TEST(PlayerSettings, ShippedFileStatesTheDefaults)
{
    // Tests run from the repository root.
    const INIReader shipped("assets/settings.ini");
    ASSERT_EQ(shipped.ParseError(), 0);
    EXPECT_FLOAT_EQ(shipped.GetReal("controls", "mouse_sensitivity", -1), defaults.mouseSensitivity);
    EXPECT_EQ(shipped.Get("controls", "invert_y", ""), "false");
    EXPECT_FLOAT_EQ(shipped.GetReal("audio", "volume", -1), defaults.volume);
}

class MouseLookSettingsTest : public GameTest {};

// Yaw and pitch turned by one cursor move from (0, 0) by (dx, dy) after the first event.
struct Turn {
    float yaw;
    float pitch;
};

Turn turnBy(GameDriver& game, double dx, double dy)
{
    const float yaw = camera->yaw, pitch = camera->pitch;
    game.sendCursor(dx, dy);
    const Turn turn{camera->yaw - yaw, camera->pitch - pitch};
    game.sendCursor(0.0, 0.0); // back, so the next move starts from the same place
    return turn;
}

TEST_F(MouseLookSettingsTest, SensitivityIsDegreesOfTurnPerCursorUnit)
{
    game->sendCursor(0.0, 0.0); // the first event only records the position
    ASSERT_FLOAT_EQ(settings.mouseSensitivity, 0.1f) << "the shipped settings turn at the default rate";

    const Turn standard = turnBy(*game, 30.0, -20.0); // right 30, up 20
    EXPECT_NEAR(standard.yaw, 3.0f, 1e-4f);
    EXPECT_NEAR(standard.pitch, 2.0f, 1e-4f);

    settings.mouseSensitivity = 0.2f;
    const Turn twice = turnBy(*game, 30.0, -20.0);
    EXPECT_NEAR(twice.yaw, 2.0f * standard.yaw, 1e-4f);
    EXPECT_NEAR(twice.pitch, 2.0f * standard.pitch, 1e-4f);

    // The pitch limit holds at any rate.
    settings.mouseSensitivity = 10.0f;
    game->sendCursor(0.0, -100.0);
    EXPECT_EQ(camera->pitch, 89.0f);
}

TEST_F(MouseLookSettingsTest, InvertYFlipsThePitchDirectionOnly)
{
    game->sendCursor(0.0, 0.0);
    const Turn upright = turnBy(*game, 10.0, -20.0); // right 10, up 20
    EXPECT_NEAR(upright.pitch, 2.0f, 1e-4f);

    settings.invertY = true;
    const Turn inverted = turnBy(*game, 10.0, -20.0);
    EXPECT_NEAR(inverted.pitch, -upright.pitch, 1e-4f); // up on the mouse looks down
    EXPECT_NEAR(inverted.yaw, upright.yaw, 1e-4f);      // left and right stay as they are

    // Inverted, the view still stops at the limits.
    game->sendCursor(0.0, 5000.0);
    EXPECT_EQ(camera->pitch, 89.0f);
}

// The game brought up from a settings file, read by its own reader as loadSettings
// reads the shipped one: the listener's gain is the file's volume. The shipped file as it
// is, and a copy whose volume line says 0.5, so that full gain is seen to come from the
// file and not from the sound library's default of 1.
class ShippedVolumeTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedVolumeTest, ShippedVolumeLeavesTheListenerAtFullGain)
{
    const std::string volumeLine = GetParam();
    const INIReader shipped("assets/settings.ini");
    ASSERT_EQ(shipped.ParseError(), 0);
    EXPECT_EQ(shipped.GetReal("audio", "volume", -1.0), 1.0) << "the shipped file states full volume";

    std::ifstream in("assets/settings.ini");
    std::string text, line;
    bool replaced = false;
    while (std::getline(in, line)) {
        if (!volumeLine.empty() && line.rfind("volume", 0) == 0) {
            line = volumeLine;
            replaced = true;
        }
        text += line + "\n";
    }
    ASSERT_TRUE(volumeLine.empty() || replaced);
    char path[] = "/tmp/duskhall-volume-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(path) << text;
    const float expected = volumeLine.empty() ? 1.0f : 0.5f;

    GameDriver game;
    ASSERT_EQ(game.start(0, nullptr,
                         [&](Settings& s) {
                             s = readSettingsFile(path);
                             s.width = 320;
                             s.height = 180;
                             s.fullscreen = false;
                         }),
              0);
    std::remove(path);
    EXPECT_FLOAT_EQ(settings.volume, expected);
    ALfloat gain = -1.0f;
    alGetListenerf(AL_GAIN, &gain);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(gain, expected);
    alutExit();
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedVolumeTest, ::testing::Values("", "volume = 0.5"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[0] == '\0' ? "AsShipped" : "HalfVolumeCopy");
                         });

// The game brought up with a volume from the settings: the listener's gain is that
// volume, so at zero nothing is heard while the sounds themselves still play.
class VolumeSettingTest : public ::testing::TestWithParam<float> {};

TEST_P(VolumeSettingTest, TheListenersGainIsTheVolume)
{
    const float volume = GetParam();
    GameDriver game;
    ASSERT_EQ(game.start(0, nullptr,
                         [volume](Settings& s) {
                             s.width = 320;
                             s.height = 180;
                             s.fullscreen = false;
                             s.volume = volume;
                         }),
              0);
    ALfloat gain = -1.0f;
    alGetListenerf(AL_GAIN, &gain);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(gain, volume);
    // The game's own shutdown would unload the GL driver before the leak check (see
    // GameTest); the sound system is closed as the fixture does.
    alutExit();
}

INSTANTIATE_TEST_SUITE_P(Volumes, VolumeSettingTest, ::testing::Values(0.0f, 0.35f));

} // namespace
