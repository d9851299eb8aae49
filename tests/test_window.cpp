/*
 * Starts the game's window in child processes, each with a scratch directory holding its own
 * settings, and judges it by the child's exit code and printed text. The child changes into that
 * directory before loadSettings(), because the settings are found under a relative assets/ path,
 * and createWindow() comes after both so that it sees them. A start that ends the process
 * therefore stays out of the test runner, and so do changes to the environment and working
 * directory. The cases cover the icon, failing starts, vsync and multisampling.
 */
#include "app/Settings.h"
#include "app/Window.h"
#include "player/Input.h"
#include "player/Interaction.h"
#include "support/ChildProcess.h"
#include "support/SwapInterval.h"
#include "support/WindowIcon.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A scratch working directory with its own assets/ folder.
struct GameDir {
    std::filesystem::path root;
    // The process id keeps test runs going on at the same time out of each other's folders. Within
    // one run a name may come back, as "vsync" does, because the destructor has emptied the place
    // by then.
    explicit GameDir(const std::string& name)
        : root(std::filesystem::temp_directory_path() / ("duskhall-window-" + name + "-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(root / "assets");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a child reads it. The size 320x200 comes back in expectedFacts, which has to change with
        // it.
        std::ofstream(root / "assets/settings.ini") << "[window]\nwidth = 320\nheight = 200\n";
    }
    ~GameDir() { std::filesystem::remove_all(root); }
};

// Opens the window in a child process and reports what it sees, one fact per line.
ChildResult openWindowIn(const GameDir& dir, const char* envName = nullptr, const char* envValue = nullptr)
{
    return runInChild([&] {
        // Set before the window library starts, so that a display or driver override is in force
        // when it looks, and set in the child, so that the next case does not inherit it.
        if (envName)
            setenv(envName, envValue, 1);
        // Exit code 3 tells a failed directory change from the 0 and the 255 the tests expect.
        if (chdir(dir.root.c_str()) != 0)
            std::_Exit(3);
        loadSettings();
        GLFWwindow* window = createWindow();
        int w = 0, h = 0;
        glfwGetWindowSize(window, &w, &h);
        GLint major = 0, minor = 0, profile = 0, viewport[4] = {};
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
        glGetIntegerv(GL_VIEWPORT, viewport);
        std::printf("size %dx%d\n", w, h);
        std::printf("resizable %d\n", glfwGetWindowAttrib(window, GLFW_RESIZABLE));
        // Version 4.6 gives 46 and passes, 3.3 gives 33 and fails. Printing yes or no instead of
        // the version lets drivers with a newer context pass too.
        std::printf("gl %d\n", major * 10 + minor >= 43 ? 1 : 0);
        std::printf("core %d\n", (profile & GL_CONTEXT_CORE_PROFILE_BIT) ? 1 : 0);
        std::printf("viewport %d %d %d %d\n", viewport[0], viewport[1], viewport[2], viewport[3]);
        std::printf("cursor %d\n", glfwGetInputMode(window, GLFW_CURSOR) == GLFW_CURSOR_DISABLED ? 1 : 0);
        // GLFW hands back the callback that was installed when a new one is set, so reading them
        // also removes them. That does no harm here, as the key steps below call keyCallback
        // directly.
        std::printf("callbacks %d\n", glfwSetKeyCallback(window, nullptr) == keyCallback &&
                                              glfwSetCursorPosCallback(window, nullptr) == cursorPositionCallback &&
                                              glfwSetMouseButtonCallback(window, nullptr) == mouseButtonCallback);
        std::printf("glerror %d\n", glGetError() != GL_NO_ERROR);
        std::printf("%s\n", windowIconFact(window).c_str());
        // The close flag is read after each step: neither another key nor the press of Escape may
        // set it, the release of Escape must.
        keyCallback(window, GLFW_KEY_A, 0, GLFW_PRESS, 0);
        std::printf("close-after-a %d\n", glfwWindowShouldClose(window));
        keyCallback(window, GLFW_KEY_ESCAPE, 0, GLFW_PRESS, 0);
        std::printf("close-after-escape-press %d\n", glfwWindowShouldClose(window));
        keyCallback(window, GLFW_KEY_ESCAPE, 0, GLFW_RELEASE, 0);
        std::printf("close-after-escape-release %d\n", glfwWindowShouldClose(window));
        // Output to a pipe or file is buffered, so it is pushed out before the shutdown and the
        // child's end.
        std::fflush(stdout);
        glfwTerminate();
    });
}

// The lines stand in the order openWindowIn prints them, since the output is compared as a whole.
// "icon none" is also the place where a case puts its own icon line.
const char* expectedFacts = "size 320x200\nresizable 0\ngl 1\ncore 1\nviewport 0 0 320 200\ncursor 1\ncallbacks 1\n"
                            "glerror 0\nicon none\nclose-after-a 0\nclose-after-escape-press 0\nclose-after-escape-release 1\n";

} // namespace

TEST(Window, OpensAsConfiguredWhateverTheIcon)
{
    struct Case {
        const char* name;
        // Receives the path the icon should have; doing nothing leaves the file missing. The empty
        // icon is made with braces because std::ofstream(p); would be read as a declaration of p.
        void (*makeIcon)(const std::filesystem::path&);
        const char* icon; // what the window manager is given
    } cases[] = {
        {"no icon", [](const std::filesystem::path&) {}, "icon none"},
        {"undecodable icon", [](const std::filesystem::path& p) { std::ofstream(p) << "not a png at all"; }, "icon none"},
        {"empty icon", [](const std::filesystem::path& p) { std::ofstream{p}; }, "icon none"},
        // The first pixel (R 0, G 7, B 14, A 21) arrives as ARGB 0x1500070e.
        {"valid icon",
         [](const std::filesystem::path& p) {
             unsigned char pixels[16 * 16 * 4];
             // The values wrap at 256: byte 36 is 252 and byte 37 is 259 - 256 = 3.
             for (int i = 0; i < 16 * 16 * 4; ++i)
                 pixels[i] = static_cast<unsigned char>(i * 7);
             stbi_write_png(p.c_str(), 16, 16, 4, pixels, 16 * 4);
         },
         "icon 16x16 1500070e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameDir dir(std::string("icon") + std::to_string(&c - cases));
        c.makeIcon(dir.root / "assets/icon.png");
        const ChildResult r = openWindowIn(dir);
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        std::string expected = expectedFacts;
        // 9 is the length of "icon none". Cases without a usable icon replace the text by itself.
        expected.replace(expected.find("icon none"), 9, c.icon);
        EXPECT_EQ(r.output, expected);
    }
}

TEST(Window, FailuresEndWithTheirMessages)
{
    struct Case {
        const char* name;
        const char* envName;
        const char* envValue;
        const char* message;
    } cases[] = {
        {"no display", "DISPLAY", ":4711", "Failed to init glfw.\n"},
        // The driver offers at most OpenGL 3.3: no 4.3 core context can be made.
        {"no OpenGL 4.3", "MESA_GL_VERSION_OVERRIDE", "3.3", "Failed to open window.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameDir dir("fail" + std::to_string(&c - cases));
        const ChildResult r = openWindowIn(dir, c.envName, c.envValue);
        EXPECT_EQ(r.exitCode, 255);
        // The whole output is compared, so none of the facts may appear: createWindow() must end
        // the process instead of returning.
        EXPECT_EQ(r.output, std::string(c.message) + "Press ENTER to close this window.\n");
    }
}

TEST(Window, VsyncSetsTheSwapIntervalBothWays)
{
    // Each value of the key, as the game reads it, the interval the window hands the
    // window library, and the one the context then reports where the driver can say
    // (Mesa under Xvfb offers no swap control).
    struct Case {
        const char* name;
        const char* lines; // added to [window]
        int expected;
    };
    const Case cases[] = {
        {"no key: on", "", 1},
        {"true", "vsync = true\n", 1},
        {"false", "vsync = false\n", 0},
        {"off", "vsync = off\n", 0},
        {"nonsense: on", "vsync = sometimes\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GameDir dir("vsync");
        // Opening the file again empties what GameDir wrote. The case's line comes last and so
        // still belongs to [window].
        std::ofstream(dir.root / "assets/settings.ini") << "[window]\nwidth = 64\nheight = 36\n" << c.lines;
        const ChildResult r = runInChild([&] {
            if (chdir(dir.root.c_str()) != 0)
                std::_Exit(3);
            loadSettings();
            // Static, so that the lambda can reach it without a capture. It stays -1 if the window
            // never makes the call.
            static int passed = -1;
            windowSwapIntervalCall = [](int interval) {
                passed = interval;
                glfwSwapInterval(interval);
            };
            GLFWwindow* window = createWindow();
            const int reported = swapIntervalOf(window);
            std::printf("asked %d\npassed %d\nreported %s\n", swapInterval(), passed,
                        reported < 0 ? "unknown" : (reported == swapInterval() ? "same" : "other"));
            std::fflush(stdout);
            glfwTerminate();
        });
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        // The first line with its newline. Without a newline, npos + 1 is 0 and the empty text
        // fails the comparison.
        EXPECT_EQ(r.output.substr(0, r.output.find('\n') + 1), "asked " + std::to_string(c.expected) + "\n");
        // The newlines on both sides make the number match whole, so 1 is not found in 10.
        EXPECT_NE(r.output.find("\npassed " + std::to_string(c.expected) + "\n"), std::string::npos)
            << "given to the window library: " << r.output;
        EXPECT_EQ(r.output.find("reported other"), std::string::npos) << r.output;
    }
}

TEST(Window, HasTheMultisamplingTheSettingsAskFor)
{
    // The samples of the window's own framebuffer, as the driver made it. A count the
    // driver lacks gives the nearest it has (llvmpipe has only 4), but never none.
    struct Case {
        const char* name;
        const char* lines; // added to [window]
        int least;
        int most;
    };
    const Case cases[] = {
        {"no key: 4", "", 4, 4},
        {"0: none", "samples = 0\n", 0, 0},
        {"2", "samples = 2\n", 2, 8},
        {"4", "samples = 4\n", 4, 4},
        {"8", "samples = 8\n", 2, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GameDir dir("samples");
        std::ofstream(dir.root / "assets/settings.ini") << "[window]\nwidth = 64\nheight = 36\n" << c.lines;
        const ChildResult r = runInChild([&] {
            if (chdir(dir.root.c_str()) != 0)
                std::_Exit(3);
            loadSettings();
            createWindow();
            // GL_SAMPLES describes the framebuffer bound for drawing, so the window's own one, 0,
            // is bound first.
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            GLint samples = -1;
            glGetIntegerv(GL_SAMPLES, &samples);
            std::printf("%d\n", samples);
            std::fflush(stdout);
            glfwTerminate();
        });
        // Fatal, because the output of a child that failed holds no count worth parsing.
        ASSERT_EQ(r.exitCode, 0) << r.output << r.errors;
        const int samples = std::atoi(r.output.c_str());
        EXPECT_GE(samples, c.least) << r.output;
        EXPECT_LE(samples, c.most) << r.output;
    }
}
