// The accessibility and comfort keys of the settings file (gamma, reduce_flashing,
// head_bob, toggle_run, captions) read with the same fallback rules as the other keys,
// and the writer that puts the calibrated gamma back into the player's file, keeping
// every other byte.

#include "app/Settings.h"
#include "app/SettingsWriter.h"
#include "test_render_fixtures.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
        {"a '#' note after the value kept", "[graphics]\ngamma = 0.8 # my monitor\n",
         "[graphics]\ngamma = 1.40 # my monitor\n"},
        {"a '#' note kept before a ';' one", "[graphics]\ngamma = 0.8 # mine ; really\n",
         "[graphics]\ngamma = 1.40 # mine ; really\n"},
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
    // After a word the reader takes a '#' note as part of the value; it goes with the
    // value, so that the word written reads back.
    const std::string word = withSettingReplaced("[graphics]\nreduce_flashing = false # it hurts\n", "graphics",
                                                 "reduce_flashing", "true");
    EXPECT_EQ(word, "[graphics]\nreduce_flashing = true\n");
    const std::string directory = makeTempDirectory();
    writeTextFile(directory + "settings.ini", word);
    EXPECT_TRUE(readSettingsFile(directory + "settings.ini").reduceFlashing);
    std::filesystem::remove_all(directory);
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

TEST(SettingsWriter, WritesThroughLinksAndReportsAFileItCannotWrite)
{
    const std::string directory = makeTempDirectory();
    const std::string own = directory + "config/own.ini";
    std::filesystem::create_directories(directory + "config");
    std::filesystem::create_directories(directory + "run/assets");
    writeTextFile(own, "[graphics]\ngamma = 1\n");
    std::filesystem::permissions(own, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                          std::filesystem::perms::group_read);
    // A chain of two links, the second relative: the file at its end is replaced, and
    // both links stay links.
    std::filesystem::create_symlink("../config/own.ini", directory + "run/middle.ini");
    std::filesystem::create_symlink(directory + "run/middle.ini", directory + "run/assets/settings.ini");
    const std::string link = directory + "run/assets/settings.ini";
    EXPECT_EQ(settingsFileTarget(link), own);
    EXPECT_EQ(saveSetting(link, "graphics", "gamma", "0.75"), "");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(std::filesystem::is_symlink(directory + "run/middle.ini"));
    EXPECT_EQ(readWhole(own), "[graphics]\ngamma = 0.75\n");
    EXPECT_EQ(std::filesystem::status(own).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read)
        << "the player's permissions kept";
    // Nothing else was left beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory + "config"))
        ++entries;
    EXPECT_EQ(entries, 1);

    // A missing file is made with the one line.
    EXPECT_EQ(saveSetting(directory + "new.ini", "graphics", "gamma", "2.00"), "");
    EXPECT_EQ(readWhole(directory + "new.ini"), "[graphics]\ngamma = 2.00\n");

    // Not even root may write this one; it is left as it was, and the message names it,
    // not the link that leads to it.
    const std::string readOnly = "/proc/sys/kernel/osrelease";
    const std::string before = readWhole(readOnly);
    std::filesystem::create_symlink(readOnly, directory + "kernel.ini");
    for (const std::string& path : {readOnly, directory + "kernel.ini"}) {
        SCOPED_TRACE(path);
        const std::string failure = saveSetting(path, "graphics", "gamma", "2.00");
        EXPECT_EQ(failure.rfind("cannot write " + readOnly + ": ", 0), 0u) << failure;
        EXPECT_EQ(failure.find('\n'), std::string::npos) << "one line";
        EXPECT_EQ(readWhole(readOnly), before);
    }
    std::filesystem::remove_all(directory);
}

// A player without a settings file of their own starts with the shipped one, through a
// link into the installed data (the folder holding the level file): that file is the
// game's and is never written. The same file reached directly (a game run from its own
// folder) is the player's.
TEST(SettingsWriter, NeverWritesTheShippedFileThroughALink)
{
    const std::string directory = makeTempDirectory();
    const std::string data = directory + "share/duskhall/assets/";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(directory + "run/assets");
    const std::string shipped = "[graphics]\ngamma = 1.0\n";
    writeTextFile(data + "settings.ini", shipped);
    writeTextFile(data + "positions.ini", "; the level\n");
    std::filesystem::create_symlink(data + "settings.ini", directory + "run/assets/settings.ini");
    std::filesystem::create_symlink(data + "positions.ini", directory + "run/assets/positions.ini");

    const std::string failure = saveSetting(directory + "run/assets/settings.ini", "graphics", "gamma", "1.50");
    EXPECT_EQ(failure, data + "settings.ini is the game's own file, not the player's");
    EXPECT_EQ(readWhole(data + "settings.ini"), shipped);

    EXPECT_EQ(saveSetting(data + "settings.ini", "graphics", "gamma", "1.50"), "");
    EXPECT_EQ(readWhole(data + "settings.ini"), "[graphics]\ngamma = 1.50\n");
    std::filesystem::remove_all(directory);
}

namespace {

// A settings file of 4094 bytes, just under one 4 KiB block, whose last line is the
// player's volume; saving the gamma as 1.25 makes it 4097 bytes, one over the block.
std::string nearlyABlock()
{
    std::string text = "[graphics]\ngamma = 1\n";
    while (text.size() < 4072)
        text += "; a long note of the player's about their monitor and their room\n";
    text.resize(4072);
    text += "\n[audio]\nvolume = 0.3\n";
    return text;
}

// The save of a file the disk has no room for: a message naming the file, the file as it
// was, and no temporary file left beside it.
void expectRefusedSave(const std::string& folder, const std::string& path, const std::string& why)
{
    const std::string before = readWhole(path);
    std::vector<std::string> entriesBefore;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        entriesBefore.push_back(entry.path().string());
    const std::string failure = saveSetting(path, "graphics", "gamma", "1.25");
    EXPECT_EQ(failure.rfind("cannot write " + settingsFileTarget(path) + ": " + why, 0), 0u) << failure;
    EXPECT_EQ(readWhole(path), before) << "the file changed";
    std::vector<std::string> entriesAfter;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        entriesAfter.push_back(entry.path().string());
    std::sort(entriesBefore.begin(), entriesBefore.end());
    std::sort(entriesAfter.begin(), entriesAfter.end());
    EXPECT_EQ(entriesAfter, entriesBefore) << "something was left beside the file";
}

} // namespace

// A full file system: a tmpfs of two 4 KiB pages holding the settings file and one page
// of something else, mounted in a mount namespace of this process's own (root only).
TEST(SettingsWriter, AFullFileSystemLeavesTheFileByteForByte)
{
    const std::string directory = makeTempDirectory();
    const std::string mountPoint = directory + "small";
    std::filesystem::create_directories(mountPoint);
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=8k") != 0) {
        std::filesystem::remove_all(directory);
        GTEST_SKIP() << "no small file system can be mounted here: " << std::strerror(errno);
    }
    writeTextFile(mountPoint + "/other", std::string(4096, 'x'));
    writeTextFile(mountPoint + "/settings.ini", nearlyABlock());
    // Reached through a link from elsewhere, as the game reaches the player's file.
    std::filesystem::create_symlink(mountPoint + "/settings.ini", directory + "settings.ini");
    expectRefusedSave(mountPoint, directory + "settings.ini", std::strerror(ENOSPC));
    umount2(mountPoint.c_str(), MNT_DETACH);
    std::filesystem::remove_all(directory);
}

// The same refusal from a limit on the size of any file this process writes: the write
// stops in the middle of the file. Runs for every user.
TEST(SettingsWriter, AWriteThatStopsHalfwayLeavesTheFileByteForByte)
{
    const std::string directory = makeTempDirectory();
    const std::string path = directory + "settings.ini";
    writeTextFile(path, nearlyABlock());
    ASSERT_EQ(readWhole(path).size(), 4094u);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limited = old;
    limited.rlim_cur = 4096;
    // Beyond the limit a write fails with EFBIG instead of ending the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::string before = readWhole(path);
    const std::string failure = saveSetting(path, "graphics", "gamma", "1.25");
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(failure.rfind("cannot write " + path + ": " + std::strerror(EFBIG), 0), 0u) << failure;
    EXPECT_EQ(readWhole(path), before) << "the file changed";
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory))
        ++entries;
    EXPECT_EQ(entries, 1) << "something was left beside the file";
    // With room again, the same save goes through and keeps the last line.
    EXPECT_EQ(saveSetting(path, "graphics", "gamma", "1.25"), "");
    EXPECT_TRUE(readWhole(path).ends_with("\n[audio]\nvolume = 0.3\n"));
    std::filesystem::remove_all(directory);
}
