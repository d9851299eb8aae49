// The accessibility and comfort keys of the settings file (gamma, reduce_flashing,
// head_bob, toggle_run, captions) read with the same fallback rules as the other keys,
// and the writer that puts the calibrated gamma back into the player's file, keeping
// every other byte.

#include "app/Settings.h"
#include "app/SettingsWriter.h"
#include "test_render_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct ComfortCase {
    const char* name;
    const char* file; // nullptr: no file at all
    float gamma;
    bool reduceFlashing;
    float headBob;
    bool toggleRun;
    bool captions;
};

std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(AccessibilitySettings, TableOfFiles)
{
    const ComfortCase cases[] = {
        {"no file", nullptr, 1.0f, false, 1.0f, false, false},
        {"older file without the keys", "[graphics]\nshow_fps = true\n[camera]\nfov = 60\n", 1.0f, false, 1.0f, false,
         false},
        {"every key", "[graphics]\ngamma = 1.8\nreduce_flashing = true\n[camera]\nhead_bob = 0.25\n"
                      "[controls]\ntoggle_run = yes\n[audio]\ncaptions = on\n",
         1.8f, true, 0.25f, true, true},
        {"names in capitals", "[GRAPHICS]\nGamma = 0.8\nReduce_Flashing = TRUE\n[Camera]\nHEAD_BOB = 0.5\n", 0.8f, true,
         0.5f, false, false},
        {"range ends kept", "[graphics]\ngamma = 0.5\n[camera]\nhead_bob = 0\n", 0.5f, false, 0.0f, false, false},
        {"upper ends kept", "[graphics]\ngamma = 2.5\n[camera]\nhead_bob = 1\n", 2.5f, false, 1.0f, false, false},
        {"trailing text", "[graphics]\ngamma = 1.2 ; brighter\n[camera]\nhead_bob = 0.5m\n", 1.2f, false, 0.5f, false,
         false},
        {"booleans off", "[graphics]\nreduce_flashing = off\n[controls]\ntoggle_run = 0\n[audio]\ncaptions = no\n",
         1.0f, false, 1.0f, false, false},
        // Out of range: the defaults.
        {"gamma too low", "[graphics]\ngamma = 0.49\n", 1.0f, false, 1.0f, false, false},
        {"gamma too high", "[graphics]\ngamma = 2.51\n", 1.0f, false, 1.0f, false, false},
        {"gamma zero", "[graphics]\ngamma = 0\n", 1.0f, false, 1.0f, false, false},
        {"head bob negative", "[camera]\nhead_bob = -0.1\n", 1.0f, false, 1.0f, false, false},
        {"head bob above one", "[camera]\nhead_bob = 1.5\n", 1.0f, false, 1.0f, false, false},
        {"not numbers", "[graphics]\ngamma = nan\n[camera]\nhead_bob = inf\n", 1.0f, false, 1.0f, false, false},
        // Unreadable: the defaults.
        {"words", "[graphics]\ngamma = bright\nreduce_flashing = please\n[camera]\nhead_bob = lots\n"
                  "[controls]\ntoggle_run = maybe\n[audio]\ncaptions = 2\n",
         1.0f, false, 1.0f, false, false},
        {"empty values", "[graphics]\ngamma =\nreduce_flashing =\n[camera]\nhead_bob =\n", 1.0f, false, 1.0f, false,
         false},
        {"keys in other sections", "[camera]\ngamma = 2\nreduce_flashing = true\n[graphics]\nhead_bob = 0\n"
                                   "[audio]\ntoggle_run = true\n[controls]\ncaptions = true\n",
         1.0f, false, 1.0f, false, false},
    };
    const std::string directory = makeTempDirectory();
    for (const ComfortCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = "/nonexistent/settings.ini";
        if (c.file) {
            path = directory + "settings.ini";
            writeTextFile(path, c.file);
        }
        const Settings s = readSettingsFile(path);
        EXPECT_FLOAT_EQ(s.gamma, c.gamma);
        EXPECT_EQ(s.reduceFlashing, c.reduceFlashing);
        EXPECT_FLOAT_EQ(s.headBob, c.headBob);
        EXPECT_EQ(s.toggleRun, c.toggleRun);
        EXPECT_EQ(s.captions, c.captions);
    }
    std::filesystem::remove_all(directory);
}

// The shipped file names every key at its default.
TEST(AccessibilitySettings, ShippedFileHoldsTheDefaults)
{
    const Settings shipped = readSettingsFile("assets/settings.ini");
    const std::string text = readWhole("assets/settings.ini");
    for (const char* key : {"gamma = ", "reduce_flashing = ", "head_bob = ", "toggle_run = ", "captions = "})
        EXPECT_NE(text.find(key), std::string::npos) << key;
    EXPECT_EQ(shipped.gamma, 1.0f);
    EXPECT_FALSE(shipped.reduceFlashing);
    EXPECT_EQ(shipped.headBob, 1.0f);
    EXPECT_FALSE(shipped.toggleRun);
    EXPECT_FALSE(shipped.captions);
}

TEST(SettingsWriter, ReplacesOnlyTheValueOfTheKeysFirstLine)
{
    struct Case {
        const char* name;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"value replaced, comment and spacing kept",
         "; mine\n[graphics]\n; darker, please\ngamma   =  0.80   ; my monitor\nshow_fps = true\n",
         "; mine\n[graphics]\n; darker, please\ngamma   =  1.40   ; my monitor\nshow_fps = true\n"},
        {"names in capitals, colon",
         "[Graphics]\nGAMMA: 2\n", "[Graphics]\nGAMMA: 1.40\n"},
        {"an unreadable value replaced", "[graphics]\ngamma = bright\n", "[graphics]\ngamma = 1.40\n"},
        {"an empty value replaced", "[graphics]\ngamma =\n", "[graphics]\ngamma = 1.40\n"},
        {"the first of two lines, which the reader takes",
         "[graphics]\ngamma = 2\n[graphics]\ngamma = 0.6\n", "[graphics]\ngamma = 1.40\n[graphics]\ngamma = 0.6\n"},
        {"the same key in another section left alone",
         "[camera]\ngamma = 2\n[graphics]\ngamma = 0.6\n", "[camera]\ngamma = 2\n[graphics]\ngamma = 1.40\n"},
        {"a commented-out line left alone", "[graphics]\n;gamma = 2\n# gamma = 3\ngamma = 0.6\n",
         "[graphics]\n;gamma = 2\n# gamma = 3\ngamma = 1.40\n"},
        {"a key that only begins like it", "[graphics]\ngamma_extra = 2\ngamma = 1\n",
         "[graphics]\ngamma_extra = 2\ngamma = 1.40\n"},
        {"Windows line ends kept", "[graphics]\r\ngamma = 1\r\nshow_fps = false\r\n",
         "[graphics]\r\ngamma = 1.40\r\nshow_fps = false\r\n"},
        {"Windows line ends on an added key", "[graphics]\r\nshow_fps = false\r\n",
         "[graphics]\r\ngamma = 1.40\r\nshow_fps = false\r\n"},
        {"Windows line ends on an added section", "[window]\r\nwidth = 800\r\n",
         "[window]\r\nwidth = 800\r\n[graphics]\r\ngamma = 1.40\r\n"},
        {"Windows line ends, the last line without one", "[window]\r\nwidth = 800",
         "[window]\r\nwidth = 800\r\n[graphics]\r\ngamma = 1.40\r\n"},
        {"no final line end", "[graphics]\ngamma = 1", "[graphics]\ngamma = 1.40"},
        {"an indented header after a key is more of that key's value", "[window]\nwidth = 800\n [graphics]\n",
         "[window]\nwidth = 800\n [graphics]\n[graphics]\ngamma = 1.40\n"},
        {"an indented line before any key is a key", "[graphics]\n  gamma = 2\n", "[graphics]\n  gamma = 1.40\n"},
        {"a broken header with a colon is no key", "[a: b\n [graphics]\ngamma = 1\n",
         "[a: b\n [graphics]\ngamma = 1.40\n"},
        {"an indented key after a key is that key's value", "[graphics]\nfov = 60\n  gamma = 2\n",
         "[graphics]\ngamma = 1.40\nfov = 60\n  gamma = 2\n"},
        {"byte order mark kept", "\xEF\xBB\xBF[graphics]\ngamma = 1\n", "\xEF\xBB\xBF[graphics]\ngamma = 1.40\n"},
        {"a missing key goes under the section's first header",
         "[window]\nwidth = 800\n[graphics]\nshow_fps = true\n\n[audio]\nvolume = 1\n",
         "[window]\nwidth = 800\n[graphics]\ngamma = 1.40\nshow_fps = true\n\n[audio]\nvolume = 1\n"},
        {"header on the last line without a line end", "[graphics]", "[graphics]\ngamma = 1.40\n"},
        {"a missing section is appended", "[window]\nwidth = 800", "[window]\nwidth = 800\n[graphics]\ngamma = 1.40\n"},
        {"an empty file", "", "[graphics]\ngamma = 1.40\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withSettingReplaced(c.before, "graphics", "gamma", "1.40"), c.after);
        // What was written reads back as the new value.
        const std::string directory = makeTempDirectory();
        writeTextFile(directory + "settings.ini", withSettingReplaced(c.before, "graphics", "gamma", "1.40"));
        EXPECT_FLOAT_EQ(readSettingsFile(directory + "settings.ini").gamma, 1.4f);
        std::filesystem::remove_all(directory);
    }
}

// Files the fuzzer found the writer and the reader disagreeing on, kept as they were
// found: the gamma written must be the gamma read.
TEST(SettingsWriter, FilesFoundByFuzzingReadBackTheWrittenGamma)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator("tests/fixtures/fuzz/settings")) {
        SCOPED_TRACE(entry.path().string());
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::string directory = makeTempDirectory();
        for (const char* value : {"0.60", "2.50"}) {
            const std::string written = withSettingReplaced(text, "graphics", "gamma", value);
            writeTextFile(directory + "settings.ini", written);
            EXPECT_FLOAT_EQ(readSettingsFile(directory + "settings.ini").gamma, std::stof(value));
        }
        std::filesystem::remove_all(directory);
    }
    EXPECT_GT(files, 0);
}

TEST(SettingsWriter, WritesThroughALinkAndReportsAFileItCannotWrite)
{
    const std::string directory = makeTempDirectory();
    const std::string own = directory + "own.ini";
    writeTextFile(own, "[graphics]\ngamma = 1\n");
    std::filesystem::create_symlink(own, directory + "link.ini");
    EXPECT_EQ(saveSetting(directory + "link.ini", "graphics", "gamma", "0.75"), "");
    EXPECT_TRUE(std::filesystem::is_symlink(directory + "link.ini"));
    EXPECT_EQ(readWhole(own), "[graphics]\ngamma = 0.75\n");

    // A missing file is made with the one line.
    EXPECT_EQ(saveSetting(directory + "new.ini", "graphics", "gamma", "2.00"), "");
    EXPECT_EQ(readWhole(directory + "new.ini"), "[graphics]\ngamma = 2.00\n");

    // Not even root may write this one; it is left as it was.
    const std::string readOnly = "/proc/sys/kernel/osrelease";
    const std::string before = readWhole(readOnly);
    const std::string failure = saveSetting(readOnly, "graphics", "gamma", "2.00");
    EXPECT_NE(failure.find("cannot write " + readOnly), std::string::npos) << failure;
    EXPECT_EQ(readWhole(readOnly), before);
    std::filesystem::remove_all(directory);
}
