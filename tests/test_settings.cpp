/*
 * Feeds small INI texts through temporary files to readSettingsFile and compares the resulting
 * Settings field by field with expected values, where a default-constructed Settings stands for
 * "nothing usable was given". It also parses the shipped assets/settings.ini directly with
 * INIReader and holds it against those same defaults, so a default changed in code must be changed
 * in that file too. loadSettings fills the global settings object instead of returning a value, so
 * the check that needs another working directory runs in a child process and reports back through
 * printed text.
 */
#include "app/Settings.h"

#include "support/ChildProcess.h"

#include <INIReader.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

// mkstemp replaces the six X characters in place and creates the file, so path has to be a
// writable array and each call gets its own name. The descriptor is closed at once because the
// text goes through a stream opened by name. That stream is a temporary, flushed and closed at the
// end of its statement, so the text is on disk before a caller reads it. The caller removes the
// file.
std::string writeTemp(const std::string& text)
{
    char path[] = "/tmp/duskhall-settings-XXXXXX";
    const int fd = mkstemp(path);
    close(fd);
    std::ofstream(path) << text;
    return path;
}

// One row of the table. The expected value is a whole Settings, so a row also states that the
// compared fields its text does not mention stay at their defaults.
struct SettingsCase {
    const char* name;
    const char* file; // nullptr: no file at all
    Settings expected;
};

// Starts from the defaults and changes only what edit touches, so rows don't have to restate
// default numbers. The parameter is a plain function pointer: a lambda passed here must not
// capture anything.
Settings with(void (*edit)(Settings&))
{
    Settings s;
    edit(s);
    return s;
}

} // namespace

TEST(Settings, TableOfFiles)
{
    // Positional values in the "every key" row follow the order width, height, refresh rate,
    // fullscreen, fov, brightness. The rows show that a number is read as far as it parses:
    // "1920px" gives 1920, 0x400 is 4 * 256 = 1024, and 0100 is octal, so 64. Text without a
    // leading number gives the default. Zero is refused for sizes and rate but is a real choice
    // for samples, where it turns multisampling off.
    const SettingsCase cases[] = {
        {"no file", nullptr, Settings{}},
        {"empty file", "", Settings{}},
        {"every key", "[window]\nwidth=800\nheight=600\nrefresh_rate=144\nfullscreen=true\n[camera]\nfov=70.5\nbrightness=0.25\n",
         Settings{800, 600, 144, true, 70.5f, 0.25f}},
        {"YES in capitals", "[window]\nfullscreen = YES\n", with([](Settings& s) { s.fullscreen = true; })},
        {"fullscreen 2 keeps default", "[window]\nfullscreen = 2\n", Settings{}},
        {"1920px", "[window]\nwidth = 1920px\n", with([](Settings& s) { s.width = 1920; })},
        {"letters only", "[window]\nwidth = wide\n", Settings{}},
        {"key in capitals", "[window]\nWIDTH = 1024\n", with([](Settings& s) { s.width = 1024; })},
        {"section with capital", "[Window]\nheight = 480\n", with([](Settings& s) { s.height = 480; })},
        {"key in the other section", "[window]\nfov = 90\n[camera]\nwidth = 300\n", Settings{}},
        {"hex and octal integers", "[window]\nwidth = 0x400\nheight = 0100\n",
         with([](Settings& s) { s.width = 1024; s.height = 64; })},
        {"colon and inline comment", "[camera]\nfov: 60 ; wide\n", with([](Settings& s) { s.fov = 60.0f; })},
        {"real prefix", "[camera]\nbrightness = 1.5e0x\n", with([](Settings& s) { s.brightness = 1.5f; })},
        {"comments only", "; nothing\n# here\n", Settings{}},
        // Values the game cannot use fall back to the defaults.
        {"zero sizes and rate", "[window]\nwidth=0\nheight=0\nrefresh_rate=0\n", Settings{}},
        {"negative width", "[window]\nwidth=-5\n", Settings{}},
        {"absurd sizes", "[window]\nwidth=100000\nheight=99999999999\nrefresh_rate=5000\n", Settings{}},
        {"fov 0 and 180", "[camera]\nfov=0\n", Settings{}},
        {"fov 180", "[camera]\nfov=180\n", Settings{}},
        {"fov nan", "[camera]\nfov=nan\nbrightness=inf\n", Settings{}},
        {"largest rate kept", "[window]\nrefresh_rate=1000\n", with([](Settings& s) { s.refreshRate = 1000; })},
        {"vsync off", "[window]\nvsync = false\n", with([](Settings& s) { s.vsync = false; })},
        {"vsync 0", "[window]\nvsync = 0\n", with([](Settings& s) { s.vsync = false; })},
        {"vsync on", "[window]\nvsync = on\n", Settings{}},
        {"vsync nonsense keeps default", "[window]\nvsync = maybe\n", Settings{}},
        {"vsync in the other section", "[camera]\nvsync = false\n", Settings{}},
        {"no multisampling", "[window]\nsamples = 0\n", with([](Settings& s) { s.samples = 0; })},
        {"2 samples", "[window]\nsamples = 2\n", with([](Settings& s) { s.samples = 2; })},
        {"8 samples", "[window]\nsamples = 8\n", with([](Settings& s) { s.samples = 8; })},
        // Counts between and beyond the offered ones keep the window's 4.
        {"samples 3", "[window]\nsamples = 3\n", Settings{}},
        {"samples 1", "[window]\nsamples = 1\n", Settings{}},
        {"samples 16", "[window]\nsamples = 16\n", Settings{}},
        {"samples -4", "[window]\nsamples = -4\n", Settings{}},
        {"samples nonsense", "[window]\nsamples = many\n", Settings{}},
    };
    for (const SettingsCase& c : cases) {
        // Puts the row's name into each failure message of this pass. The EXPECT checks below
        // don't leave the function, so one bad row neither hides the others nor skips the removal
        // of its file.
        SCOPED_TRACE(c.name);
        // A null file is not the same as an empty one: it picks a path that cannot be opened, to
        // show that an absent file also yields plain defaults.
        const std::string path = c.file ? writeTemp(c.file) : "/nonexistent/settings.ini";
        const Settings s = readSettingsFile(path);
        EXPECT_EQ(s.width, c.expected.width);
        EXPECT_EQ(s.height, c.expected.height);
        EXPECT_EQ(s.refreshRate, c.expected.refreshRate);
        EXPECT_EQ(s.fullscreen, c.expected.fullscreen);
        // NaN compares unequal to everything, so a "nan" from the file that slipped through as fov
        // would fail here.
        EXPECT_FLOAT_EQ(s.fov, c.expected.fov);
        EXPECT_FLOAT_EQ(s.brightness, c.expected.brightness);
        EXPECT_EQ(s.vsync, c.expected.vsync);
        EXPECT_EQ(s.samples, c.expected.samples);
        if (c.file)
            std::remove(path.c_str());
    }
}

TEST(Settings, ShippedFileStatesTheDefaultsAndIsTheFileRead)
{
    // Tests run from the repository root. The shipped file spells out every default...
    const INIReader shipped("assets/settings.ini");
    // Stops the test if the file was not opened and parsed without error; otherwise every look-up
    // below would just return its fallback and bury the real cause.
    ASSERT_EQ(shipped.ParseError(), 0);
    const Settings defaults;
    // The fallback -1 differs from the default, so a key deleted from the shipped file fails
    // instead of passing unnoticed. The empty strings below do the same for text values.
    EXPECT_EQ(shipped.GetInteger("window", "width", -1), defaults.width);
    EXPECT_EQ(shipped.GetInteger("window", "height", -1), defaults.height);
    EXPECT_EQ(shipped.GetInteger("window", "refresh_rate", -1), defaults.refreshRate);
    EXPECT_EQ(shipped.Get("window", "fullscreen", ""), "false");
    EXPECT_FLOAT_EQ(shipped.GetReal("camera", "fov", -1), defaults.fov);
    EXPECT_FLOAT_EQ(shipped.GetReal("camera", "brightness", -1), defaults.brightness);
    EXPECT_EQ(shipped.Get("window", "vsync", ""), "true");
    EXPECT_EQ(shipped.GetInteger("window", "samples", -1), defaults.samples);
    // The two checks after this call would also pass if no file were read, because file and
    // defaults agree. The edited copy further down settles that question.
    loadSettings();
    EXPECT_EQ(settings.width, defaults.width);
    EXPECT_FLOAT_EQ(settings.fov, defaults.fov);

    // ...and it is what loadSettings reads: the same text with other values, under
    // another working directory, gives those values.
    std::stringstream text;
    text << std::ifstream("assets/settings.ini").rdbuf();
    std::string edited = text.str();
    // Each search text must occur in the shipped file exactly, spaces included. Without the
    // ASSERT, a missing one would hand npos to replace, which throws. Only the first entry names
    // std::pair, since the element type deduced from it serves the second as well.
    for (const auto& [from, to] : {std::pair{"width = 1280", "width = 1000"}, {"fov = 50", "fov = 65"}}) {
        ASSERT_NE(edited.find(from), std::string::npos) << from;
        edited.replace(edited.find(from), std::strlen(from), to);
    }
    // The process id keeps simultaneous runs apart. Below this root the file has the same relative
    // path, assets/settings.ini, as in the repository.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("duskhall-settings-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "assets");
    std::ofstream(root / "assets/settings.ini") << edited;
    // Both chdir and loadSettings change state of the whole process, so they happen in the child,
    // and the tests that follow keep their working directory and settings. If chdir fails, the
    // child leaves before printing and the output comparison fails.
    const ChildResult r = runInChild([&] {
        if (chdir(root.c_str()) != 0)
            std::_Exit(3);
        loadSettings();
        // %g drops trailing zeros, so 65.0f prints as 65 and matches the expected text.
        std::printf("%u %g\n", settings.width, settings.fov);
    });
    std::filesystem::remove_all(root);
    EXPECT_EQ(r.output, "1000 65\n");
}

TEST(Settings, GraphicsKeysForSlowMachines)
{
    // A render_scale of 0 stands for auto: the scale that follows the frame time.
    constexpr float automatic = 0.0f;
    // The rows give plain numbers instead of a Settings, so changing a graphics default means
    // editing them. The initializer on sharp lets rows that don't concern upscale leave out the
    // last value.
    struct GraphicsCase {
        const char* name;
        const char* file;
        float renderScale;
        float glowScale;
        bool showFps;
        float targetFps;
        float floor;
        bool sharp = true; // upscale
    };
    // Both ends of a range are accepted: 0.25 and 1 for scales, 1000 for target_fps. Just outside,
    // 0.2, 1.5 and 1001 give the default. For render_scale that default is automatic, so a file
    // value of 3 is expected as 0.0, not clamped to 1. Trailing text is dropped as for the window
    // keys: "0.75%" is 0.75 and "24fps" is 24.
    const GraphicsCase cases[] = {
        {"missing section", "[window]\nwidth = 800\n", automatic, 1.0f, false, 30.0f, 0.375f},
        {"every key",
         "[graphics]\nrender_scale = 0.5\nglow_scale = 0.25\nshow_fps = yes\ntarget_fps = 60\n"
         "render_scale_floor = 0.625\nupscale = smooth\n",
         0.5f, 0.25f, true, 60.0f, 0.625f, false},
        {"upscale in any case", "[graphics]\nupscale = Smooth\n", automatic, 1.0f, false, 30.0f, 0.375f, false},
        {"upscale sharp", "[graphics]\nupscale = SHARP\n", automatic, 1.0f, false, 30.0f, 0.375f, true},
        {"upscale unknown", "[graphics]\nupscale = bicubic\n", automatic, 1.0f, false, 30.0f,
         0.375f, true},
        {"upscale empty", "[graphics]\nupscale =\n", automatic, 1.0f, false, 30.0f, 0.375f, true},
        {"upscale as a boolean", "[graphics]\nupscale = false\n", automatic, 1.0f, false, 30.0f, 0.375f, true},
        {"auto, spelled any way", "[graphics]\nrender_scale = AUTO\n", automatic, 1.0f, false, 30.0f, 0.375f},
        {"a fixed full picture", "[graphics]\nrender_scale = 1\n", 1.0f, 1.0f, false, 30.0f, 0.375f},
        {"smallest and largest scales kept",
         "[graphics]\nrender_scale = 0.25\nglow_scale = 1\nrender_scale_floor = 0.25\ntarget_fps = 1000\n", 0.25f,
         1.0f, false, 1000.0f, 0.25f},
        {"scales out of range",
         "[graphics]\nrender_scale = 0.2\nglow_scale = 1.5\nrender_scale_floor = 0.2\ntarget_fps = 1001\n",
         automatic, 1.0f, false, 30.0f, 0.375f},
        {"floor above one", "[graphics]\nrender_scale_floor = 1.5\nglow_scale = 0.2\n", automatic, 1.0f, false,
         30.0f, 0.375f},
        {"zero, negative", "[graphics]\nrender_scale = 0\nglow_scale = -0.5\ntarget_fps = 0\nrender_scale_floor = -1\n",
         automatic, 1.0f, false, 30.0f, 0.375f},
        {"nan and inf", "[graphics]\nrender_scale = nan\nglow_scale = inf\ntarget_fps = inf\nrender_scale_floor = nan\n",
         automatic, 1.0f, false, 30.0f, 0.375f},
        {"words", "[graphics]\nrender_scale = half\nshow_fps = maybe\ntarget_fps = many\n", automatic, 1.0f, false,
         30.0f, 0.375f},
        {"percent sign ignored", "[Graphics]\nRENDER_SCALE = 0.75%\nshow_fps = ON\nTarget_FPS = 24fps\n", 0.75f, 1.0f,
         true, 24.0f, 0.375f},
        {"keys in the wrong section", "[window]\nrender_scale = 0.5\nshow_fps = true\ntarget_fps = 60\n", automatic,
         1.0f, false, 30.0f, 0.375f},
        {"each scale judged by its own value", "[graphics]\nrender_scale = 0.5\nglow_scale = 1.5\n", 0.5f, 1.0f, false,
         30.0f, 0.375f},
        {"each scale judged by its own value, the other way", "[graphics]\nrender_scale = 3\nglow_scale = 0.5\n",
         automatic, 0.5f, false, 30.0f, 0.375f},
    };
    for (const GraphicsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeTemp(c.file);
        const Settings s = readSettingsFile(path);
        EXPECT_FLOAT_EQ(s.renderScale, c.renderScale);
        // Exact float comparison works here because automatic rows hold the very same constant,
        // with no arithmetic in between.
        EXPECT_EQ(s.adaptiveScale(), c.renderScale == automatic);
        EXPECT_FLOAT_EQ(s.glowScale, c.glowScale);
        EXPECT_EQ(s.showFps, c.showFps);
        EXPECT_FLOAT_EQ(s.targetFps, c.targetFps);
        EXPECT_FLOAT_EQ(s.renderScaleFloor, c.floor);
        EXPECT_EQ(s.sharpUpscale, c.sharp);
        std::remove(path.c_str());
    }

    // The shipped file states the defaults: the scale follows the frame time, no counter.
    const INIReader shipped("assets/settings.ini");
    const Settings defaults;
    EXPECT_TRUE(defaults.adaptiveScale());
    // Compared as text because "auto" is no number; GetReal would return its fallback whatever
    // word stood there.
    EXPECT_EQ(shipped.Get("graphics", "render_scale", ""), "auto");
    EXPECT_FLOAT_EQ(shipped.GetReal("graphics", "target_fps", -1), defaults.targetFps);
    EXPECT_FLOAT_EQ(shipped.GetReal("graphics", "render_scale_floor", -1), defaults.renderScaleFloor);
    EXPECT_FLOAT_EQ(shipped.GetReal("graphics", "glow_scale", -1), defaults.glowScale);
    EXPECT_EQ(shipped.Get("graphics", "show_fps", ""), "false");
    EXPECT_TRUE(defaults.sharpUpscale);
    EXPECT_EQ(shipped.Get("graphics", "upscale", ""), "sharp");
}
