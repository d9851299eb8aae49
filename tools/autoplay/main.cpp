// autoplay: plays Duskhall by itself in a real window, through the player's own inputs,
// at a fixed frame time or at uneven ones, and says whether it reached the asked outcome.
//
//   autoplay win|lose|options|wander MINUTES [--shots DIR] [--size WxH] [--dt SECONDS] [--uneven SEED]
//                     [--limit SECONDS] [--level FILE] [--verbose] [--gamepad]
//
// Run it from the repository root (where assets/ lives). With no reachable display it
// starts a private virtual X server (Xvfb) for the run; sound goes to OpenAL Soft's
// null back end unless ALSOFT_DRIVERS says otherwise. Exit status: 0 when the outcome
// was reached, 1 when it was not (time limit, no way found), 2 on a usage or start-up
// error. wander plays on without winning and checks what the game holds (Wander.h);
// it exits 1 when something grew.

#include "app/GameDriver.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "tools/autoplay/Bot.h"
#include "tools/autoplay/Wander.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr const char* usage =
    "usage: autoplay win|lose|options|wander MINUTES [--shots DIR] [--size WxH] [--dt SECONDS] [--uneven SEED] [--limit SECONDS]\n"
    "                         [--level FILE] [--verbose] [--gamepad]\n"
    "  win    take the key, open the door, repair the switch box, fix the panel, ride the elevator\n"
    "  lose   stand still without reloading until the game is over\n"
    "  options play 10 s, hold the options view open 30 s at uneven frame times, change the volume and\n"
    "         the captions through it; fail unless the world and its sounds stood still and only\n"
    "         those two lines of (a copy of) the settings file changed\n"
    "  wander after the cheat, play MINUTES (1 to 60) of game time without winning, at uneven frame\n"
    "         times; every 10 s record memory, descriptors, GL and OpenAL objects and frame costs;\n"
    "         fail when any of them grows after the first minute\n"
    "  --shots DIR     save a screenshot at each event into DIR\n"
    "  --size WxH      window size (default 320x180)\n"
    "  --dt SECONDS    fixed frame time (default 0.0333); with --uneven the longest frame (default 0.1)\n"
    "  --uneven SEED   uneven frame times from 1/360 s up, drawn from this seed (a number, or random)\n"
    "  --limit SECONDS game time before giving up (default 300)\n"
    "  --level FILE    the level file to build instead of assets/positions.ini\n"
    "  --verbose       also print the routes taken and the places aimed from\n"
    "  --gamepad       play through a gamepad's state alone, no key and no mouse\n";

// Whether an X server answers on the local socket of display ":N" (or ":N.S").
bool localDisplayAnswers(int number)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%d", number);
    const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answers;
}

bool displayReachable()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return false;
    if (display[0] != ':')
        return true; // a remote or TCP display: let the window system decide
    return localDisplayAnswers(std::atoi(display + 1));
}

// Starts Xvfb on a free display and points DISPLAY at it. Xvfb picks the number itself
// and reports it once it accepts clients (-displayfd), so bots started together never
// share or steal one display. Returns its process id, 0 when a display was already
// reachable, -1 when none could be started.
pid_t startVirtualDisplay()
{
    if (displayReachable())
        return 0;
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        close(ready[0]);
        [[maybe_unused]] FILE* quietOut = std::freopen("/dev/null", "w", stdout);
        [[maybe_unused]] FILE* quietErr = std::freopen("/dev/null", "w", stderr);
        const std::string fd = std::to_string(ready[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, 20000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(ready[0]);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return pid;
}

// The private display goes with the bot, also when the bot is interrupted.
volatile pid_t virtualDisplay = 0;

void stopDisplayAndDie(int signalNumber)
{
    if (virtualDisplay > 0)
        kill(virtualDisplay, SIGTERM);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

void stopVirtualDisplay(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

bool parseFloat(const char* text, float& value)
{
    char* end = nullptr;
    value = std::strtof(text, &end);
    return end != text && *end == '\0' && std::isfinite(value) && value > 0.0f;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || (std::strcmp(argv[1], "win") != 0 && std::strcmp(argv[1], "lose") != 0 &&
                     std::strcmp(argv[1], "wander") != 0 && std::strcmp(argv[1], "options") != 0)) {
        std::fputs(usage, stderr);
        return 2;
    }
    const bool winning = std::strcmp(argv[1], "win") == 0;
    BotOptions options;
    // options: the frames are always uneven (seed 1 unless given).
    const bool optionsRun = std::strcmp(argv[1], "options") == 0;
    if (optionsRun) {
        options.uneven = true;
        options.seed = 1;
    }
    bool frameTimeGiven = false;
    // wander: the minutes come first, and the frames are always uneven (seed 1 unless given).
    const bool wandering = std::strcmp(argv[1], "wander") == 0;
    float wanderMinutes = 0.0f;
    if (wandering) {
        if (argc < 3 || !parseFloat(argv[2], wanderMinutes) || wanderMinutes < 1.0f || wanderMinutes > 60.0f) {
            std::fputs(usage, stderr);
            return 2;
        }
        options.uneven = true;
        options.seed = 1;
        options.timeLimit = wanderMinutes * 60.0f + 60.0f;
    }
    unsigned width = 320;
    unsigned height = 180;
    std::string level = positionsFilePath;
    for (int i = wandering ? 3 : 2; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (option == "--verbose") {
            options.verbose = true;
            continue;
        }
        if (option == "--gamepad") {
            options.gamepad = true;
            continue;
        }
        bool ok = value != nullptr;
        if (ok && option == "--shots")
            options.screenshotDir = value;
        else if (ok && option == "--size")
            ok = std::sscanf(value, "%ux%u", &width, &height) == 2 && width >= 64 && height >= 64 &&
                 width <= maxWindowSide && height <= maxWindowSide;
        else if (ok && option == "--dt") {
            ok = parseFloat(value, options.frameTime) && options.frameTime <= 0.1f;
            frameTimeGiven = true;
        } else if (ok && option == "--uneven") {
            options.uneven = true;
            char* end = nullptr;
            const unsigned long seed = std::strtoul(value, &end, 10);
            if (std::strcmp(value, "random") == 0)
                options.seed = std::random_device{}();
            else
                ok = end != value && *end == '\0' && value[0] != '-' && seed <= 0xFFFFFFFFul;
            if (ok && std::strcmp(value, "random") != 0)
                options.seed = static_cast<unsigned>(seed);
        }
        else if (ok && option == "--level")
            level = value;
        else if (ok && option == "--limit")
            ok = parseFloat(value, options.timeLimit);
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "autoplay: bad option %s %s\n%s", option.c_str(), value ? value : "", usage);
            return 2;
        }
        ++i;
    }
    if (options.uneven) {
        if (!frameTimeGiven)
            options.frameTime = 0.1f;
        if (options.frameTime < options.shortestFrame) {
            std::fprintf(stderr, "autoplay: --dt is shorter than the shortest uneven frame\n%s", usage);
            return 2;
        }
        // Printed first, so a failed run can be played again exactly.
        std::printf("uneven frame times from %.4f to %.4f s, seed %u (again: --uneven %u)\n", options.shortestFrame,
                    options.frameTime, options.seed, options.seed);
        std::fflush(stdout);
    }
    if (!std::filesystem::exists("assets/shaders")) {
        std::fputs("autoplay: run it from the repository root, where assets/ lives\n", stderr);
        return 2;
    }
    if (!std::filesystem::exists(level)) {
        std::fprintf(stderr, "autoplay: no level file %s\n", level.c_str());
        return 2;
    }
    if (!options.screenshotDir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.screenshotDir, error);
        if (error) {
            std::fprintf(stderr, "autoplay: cannot make %s\n", options.screenshotDir.c_str());
            return 2;
        }
    }

    const pid_t display = startVirtualDisplay();
    if (display < 0) {
        std::fputs("autoplay: no display, and no virtual one (Xvfb) could be started\n", stderr);
        return 2;
    }
    virtualDisplay = display;
    signal(SIGINT, stopDisplayAndDie);
    signal(SIGTERM, stopDisplayAndDie);
    // The bot needs no loudspeaker; OpenAL Soft then needs no sound device either.
    setenv("ALSOFT_DRIVERS", "null", 0);

    GameDriver driver;
    if (driver.start(argc, argv, [&](Settings& s) {
            s.width = width;
            s.height = height;
            s.fullscreen = false;
            s.renderScale = 1.0f; // its shots show the full picture at any frame time
        }) != 0) {
        stopVirtualDisplay(display);
        return 2;
    }
    driver.firstPass(level);

    bool reached = false;
    if (wandering) {
        {
            // Its map of the floor borrows the game's shapes: gone before the physics world.
            Wander wander(driver, options, wanderMinutes);
            reached = wander.run() == 0;
        }
        driver.shutdown();
        stopVirtualDisplay(display);
        return reached ? 0 : 1;
    }
    {
        Bot bot(driver, options);
        reached = optionsRun ? bot.optionsRun() : winning ? bot.win() : bot.lose();
    }
    std::printf("%8.3f s  %s\n", driver.gameTime,
                reached ? (optionsRun ? "the options view held the world, as asked" : winning ? "won" : "lost, as asked")
                        : "the asked outcome was not reached");
    driver.shutdown();
    stopVirtualDisplay(display);
    return reached ? 0 : 1;
}
