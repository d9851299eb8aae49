// The options view in the running game: every row steps through its values, holds at its
// ends, takes effect at once (or at the next start for the window's rows) and writes only
// its own line of the settings file; the pad alone reaches it; and while a view is open
// the world stands still at every frame rate, its sounds paused, and goes on exactly
// where it stopped.

#include "app/SettingsWriter.h"
#include "app/SoundSources.h"
#include "app/Window.h"
#include "player/Options.h"
#include "render/ParticleSystem.h"
#include "render/Shader.h"
#include "test_game_fixture.h"
#include "test_render_fixtures.h"
#include "world/Door3D.h"
#include "world/ElevatorDoor.h"
#include "world/ObjectsOf.h"

#include <AL/al.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <random>

namespace {

std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int lastSwapInterval = -1;

class OptionsTest : public GameTest {
protected:
    void SetUp() override
    {
        saved = settings;
        windowSwapIntervalCall = [](int interval) { lastSwapInterval = interval; };
        GameTest::SetUp();
    }

    void TearDown() override
    {
        GameTest::TearDown();
        windowSwapIntervalCall = glfwSwapInterval;
        settings = saved;
    }

    // Opens the options view with the row of this key in focus.
    void focusRow(const std::string& key)
    {
        if (!gui->options.open)
            game->tapKey(GLFW_KEY_P);
        ASSERT_TRUE(gui->options.open);
        const std::vector<OptionRow>& rows = optionRows();
        for (size_t i = 0; i < rows.size(); ++i)
            game->sendKey(GLFW_KEY_UP, GLFW_PRESS);
        for (size_t i = 0; i < rows.size() && gui->options.focusedRow().key != key; ++i)
            game->sendKey(GLFW_KEY_DOWN, GLFW_PRESS);
        ASSERT_EQ(gui->options.focusedRow().key, key);
    }

    void press(int key, int times)
    {
        for (int i = 0; i < times; ++i)
            game->sendKey(key, GLFW_PRESS);
    }

    Settings saved;
};

// The value each row's setting has in the running game, read from where the game uses it
// (the projection, the listener, the frame targets ...) rather than from the settings.
std::map<std::string, std::function<float()>> effects()
{
    return {
        {"vsync", [] { return static_cast<float>(lastSwapInterval); }},
        {"samples",
         [] {
             GLint bound = 0, samples = -1;
             glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
             glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
             glGetIntegerv(GL_SAMPLES, &samples);
             glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(bound));
             return static_cast<float>(samples);
         }},
        {"fov", [] { return 2.0f * std::atan(1.0f / camera->projection[1][1]) * 57.2957795f; }},
        {"brightness", [] { return camera->brightness; }},
        {"volume",
         [] {
             float gain = -1.0f;
             alGetListenerf(AL_GAIN, &gain);
             return gain;
         }},
        {"gamma",
         [] {
             GLfloat gamma = 0.0f;
             glGetUniformfv(bloomShader->programId, glGetUniformLocation(bloomShader->programId, "gamma"), &gamma);
             return gamma;
         }},
        {"render_scale",
         [] {
             return settings.adaptiveScale() ? autoRenderScale
                                             : static_cast<float>(frameTargets().sceneWidth) / settings.width;
         }},
        {"glow_scale",
         [] { return static_cast<float>(frameTargets().glowWidth) / static_cast<float>(frameTargets().sceneWidth); }},
    };
}

TEST_F(OptionsTest, EveryRowStepsHoldsAtItsEndsTakesEffectAndWritesOnlyItsLine)
{
    loadEmptyLevel();
    const std::string directory = makeTempDirectory();
    const std::string path = directory + "settings.ini";
    // A player's file: comments, CRLF line ends, some keys and sections missing.
    const std::string original = "; my settings\r\n[window]\r\nwidth = 320 ; this laptop\r\n\r\n[graphics]\r\n"
                                 "# kept\r\nshow_fps = false\r\n";
    const Settings defaults;
    const auto effectOf = effects();
    for (const OptionRow& row : optionRows()) {
        SCOPED_TRACE(row.key);
        writeTextFile(path, original);
        gui->options.savePath = path;
        focusRow(row.key);
        Settings& record = gui->options.recordOf(row);
        const Settings live = settings;

        if (row.kind == OptionKind::Toggle) {
            const float before = row.get(record);
            press(GLFW_KEY_RIGHT, 1);
            EXPECT_NE(row.get(record), before);
            press(GLFW_KEY_LEFT, 1);
            EXPECT_EQ(row.get(record), before);
            press(GLFW_KEY_RIGHT, 1);
        } else {
            // The default is one of the row's values, and one step is the next of them.
            const std::vector<float>& values = row.values;
            const auto at = std::find(values.begin(), values.end(), row.get(defaults));
            ASSERT_NE(at, values.end()) << "the default is a step";
            row.set(record, row.get(defaults));
            press(GLFW_KEY_RIGHT, 1);
            EXPECT_FLOAT_EQ(row.get(record), at + 1 == values.end() ? values.back() : *(at + 1));
            const int all = static_cast<int>(values.size()) + 2;
            press(GLFW_KEY_LEFT, all);
            EXPECT_FLOAT_EQ(row.get(record), values.front());
            press(GLFW_KEY_RIGHT, all);
            EXPECT_FLOAT_EQ(row.get(record), values.back());
            press(GLFW_KEY_LEFT, 1);
            EXPECT_FLOAT_EQ(row.get(record), values[values.size() - 2]);
            // A value other than the running game's, so that the change has to show.
            if (row.get(record) == row.get(live)) {
                press(GLFW_KEY_LEFT, 1);
                EXPECT_FLOAT_EQ(row.get(record), values[values.size() - 3]);
            }
        }
        const float chosen = row.get(record);
        EXPECT_EQ(readWhole(path), original) << "written as the focus leaves the row";

        // Leaving the row writes its line, and only that line.
        game->sendKey(&row == &optionRows().front() ? GLFW_KEY_DOWN : GLFW_KEY_UP, GLFW_PRESS);
        EXPECT_EQ(readWhole(path), withSettingReplaced(original, row.section, row.key, fileText(row, chosen)));
        EXPECT_FLOAT_EQ(row.get(readSettingsFile(path)), chosen) << "the file reads back as the view showed it";
        EXPECT_TRUE(gui->options.notice.empty()) << gui->options.notice;

        game->pass(step);
        if (row.nextStart) {
            // The window keeps what it opened with; the row says when its value applies.
            EXPECT_EQ(row.get(settings), row.get(live));
            EXPECT_NE(gui->options.valueLine(row).find("at the next start"), std::string::npos);
            if (const auto effect = effectOf.find(row.key); effect != effectOf.end()) {
                EXPECT_NEAR(effect->second(), row.get(live), 0.02f) << "the window as it opened";
            }
        } else {
            EXPECT_FLOAT_EQ(row.get(settings), chosen);
            if (const auto effect = effectOf.find(row.key); effect != effectOf.end()) {
                EXPECT_NEAR(effect->second(), chosen, 0.02f) << "in effect at once";
            }
        }
        gui->options.close();
        settings = live;
        settings.renderScale = 1.0f;
        gui->options.nextStart = settings;
        game->pass(step);
    }
    // The frame-rate rule took the new floor and target.
    settings.renderScale = autoRenderScale;
    settings.renderScaleFloor = 0.5f;
    game->pass(step);
    EXPECT_FLOAT_EQ(game->sceneScale.scales().back(), 0.5f);
    EXPECT_FALSE(game->glErrorReported);
    std::filesystem::remove_all(directory);
}

TEST_F(OptionsTest, AFileThatCannotBeWrittenKeepsTheValueForTheRunAndSaysSo)
{
    loadEmptyLevel();
    const std::string path = "/proc/sys/kernel/osrelease";
    const std::string before = readWhole(path);
    gui->options.savePath = path;
    focusRow("volume");
    press(GLFW_KEY_LEFT, 2);
    game->tapKey(GLFW_KEY_ESCAPE);
    EXPECT_FALSE(gui->options.open);
    EXPECT_FALSE(game->closeRequested()) << "Escape closes the view, not the game";
    EXPECT_EQ(readWhole(path), before);
    EXPECT_FLOAT_EQ(settings.volume, 0.9f) << "kept for this run";
    const std::string notice = gui->options.notice;
    EXPECT_NE(notice.find("kept for this run only"), std::string::npos) << notice;
    EXPECT_NE(notice.find(path), std::string::npos) << notice;
}

TEST_F(OptionsTest, ThePadAloneOpensTheViewSetsGammaAndCaptionsAndClosesIt)
{
    loadEmptyLevel();
    const std::string directory = makeTempDirectory();
    const std::string path = directory + "settings.ini";
    const std::string original = "[graphics]\ngamma = 1.0\n";
    writeTextFile(path, original);
    gui->options.savePath = path;
    gui->calibration.savePath = path;

    // Each button is pressed for one pass and let go in the next.
    GamepadState pad = GamepadState::atRest();
    game->pass(step, pad);
    auto tap = [&](int button) {
        pad.buttons[static_cast<size_t>(button)] = true;
        game->pass(step, pad);
        pad.buttons[static_cast<size_t>(button)] = false;
        game->pass(step, pad);
    };
    tap(GLFW_GAMEPAD_BUTTON_START);
    ASSERT_TRUE(gui->options.open);
    while (std::string(gui->options.focusedRow().key) != "gamma")
        tap(GLFW_GAMEPAD_BUTTON_DPAD_DOWN);
    tap(GLFW_GAMEPAD_BUTTON_A);
    ASSERT_TRUE(gui->calibration.open) << "the gamma row opens the test pattern";
    tap(GLFW_GAMEPAD_BUTTON_DPAD_UP);
    tap(GLFW_GAMEPAD_BUTTON_DPAD_UP);
    EXPECT_FLOAT_EQ(settings.gamma, 1.1f);
    tap(GLFW_GAMEPAD_BUTTON_B);
    EXPECT_FALSE(gui->calibration.open);
    EXPECT_TRUE(gui->options.open) << "back in the options";

    // The left stick leaned down moves too; held, it repeats.
    pad.axes[GLFW_GAMEPAD_AXIS_LEFT_Y] = 0.9f;
    game->pass(step, pad);
    pad.axes[GLFW_GAMEPAD_AXIS_LEFT_Y] = 0.0f;
    game->pass(step, pad);
    while (std::string(gui->options.focusedRow().key) != "captions")
        tap(GLFW_GAMEPAD_BUTTON_DPAD_DOWN);
    tap(GLFW_GAMEPAD_BUTTON_DPAD_RIGHT);
    EXPECT_TRUE(settings.captions);
    tap(GLFW_GAMEPAD_BUTTON_START);
    EXPECT_FALSE(gui->options.open);

    const Settings read = readSettingsFile(path);
    EXPECT_FLOAT_EQ(read.gamma, 1.1f);
    EXPECT_TRUE(read.captions);
    EXPECT_EQ(readWhole(path), "[graphics]\ngamma = 1.10\n[audio]\ncaptions = true\n");
    std::filesystem::remove_all(directory);
}

TEST(MenuPad, AHeldDirectionRepeatsAlikeAtEveryFrameRate)
{
    for (const float dt : {1.0f / 10.0f, 1.0f / 60.0f, 1.0f / 360.0f}) {
        SCOPED_TRACE(dt);
        MenuPadMemory memory;
        GamepadState pad = GamepadState::atRest();
        readMenuPad(memory, pad, dt);
        pad.buttons[GLFW_GAMEPAD_BUTTON_DPAD_DOWN] = true;
        int rows = 0;
        for (float t = 0.0f; t < 1.0f - 1.0e-4f; t += dt)
            rows += readMenuPad(memory, pad, dt).rows;
        // At once, then after 0.4 s every 0.1 s: 1 + 6 in a second.
        EXPECT_NEAR(rows, 7, 1);
        pad.buttons[GLFW_GAMEPAD_BUTTON_DPAD_DOWN] = false;
        EXPECT_EQ(readMenuPad(memory, pad, dt).rows, 0);
    }
    // A button down as the pad arrives acts only from its next press.
    MenuPadMemory memory;
    GamepadState pad = GamepadState::atRest();
    pad.buttons[GLFW_GAMEPAD_BUTTON_START] = true;
    EXPECT_FALSE(readMenuPad(memory, pad, 0.1f).toggle);
    pad.buttons[GLFW_GAMEPAD_BUTTON_START] = false;
    readMenuPad(memory, pad, 0.1f);
    pad.buttons[GLFW_GAMEPAD_BUTTON_START] = true;
    EXPECT_TRUE(readMenuPad(memory, pad, 0.1f).toggle);
}

// --- The pause ---

struct WorldState {
    float battery = 0.0f;
    float darkness = 0.0f;
    float flashlightFlicker = 0.0f;
    float neonFlicker = 0.0f;
    bool gameOver = false;
    long physicsSteps = 0;
    float yaw = 0.0f;
    glm::vec3 foot{0.0f};
    std::vector<float> poses;     // every placed object's actor
    std::vector<float> particles; // every live particle's life and place
    bool operator==(const WorldState&) const = default;
};

// A frame time for each pass: fixed, or uneven from 1/360 s to 1/10 s (dt 0).
class FrameTimes {
public:
    explicit FrameTimes(float dt) : dt(dt) {}
    float next() { return dt > 0.0f ? dt : std::uniform_real_distribution<float>(1.0f / 360.0f, 0.1f)(random); }

private:
    float dt;
    std::mt19937 random{7};
};

class PauseTest : public GameTest, public ::testing::WithParamInterface<float> {
protected:
    WorldState state() const
    {
        WorldState s{gui->batteryCharge,         gui->darknessTime,     gui->flashlightFlickerTimer,
                     camera->neonFlickerTimer,   gui->gameOver,         game->physicsSteps,
                     camera->yaw,                foot(),                {},
                     {}};
        for (Object3D* object : objects)
            if (object->actor != nullptr) {
                const Pose pose = object->actor->getGlobalPose();
                s.poses.insert(s.poses.end(), {pose.q.x, pose.q.y, pose.q.z, pose.q.w, pose.p.x, pose.p.y, pose.p.z});
            }
        for (ParticleSystem* system : particleSystems)
            for (const Particle& particle : system->particles)
                s.particles.insert(s.particles.end(),
                                   {particle.life, particle.position.x, particle.position.y, particle.position.z});
        return s;
    }

    // Plays this long with W held and the pointer moving, as a player leaning on the keys.
    void play(float seconds, FrameTimes& times)
    {
        for (float t = 0.0f; t < seconds;) {
            const float dt = times.next();
            cursorX += 7.0;
            game->sendCursor(cursorX, 90.0);
            game->pass(dt, 1);
            t += dt;
        }
    }

    static ALint sourceState(ALuint source)
    {
        ALint value = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &value);
        return value;
    }

    static float secondsIn(ALuint source)
    {
        float seconds = 0.0f;
        alGetSourcef(source, AL_SEC_OFFSET, &seconds);
        return seconds;
    }

    static bool looping(ALuint source)
    {
        ALint value = AL_FALSE;
        alGetSourcei(source, AL_LOOPING, &value);
        return value == AL_TRUE;
    }

    // How far apart two places in a looping sound are, the short way round.
    static float loopDistance(ALuint source, float a, float b)
    {
        ALint buffer = 0;
        ALint bytes = 0;
        ALint frequency = 1;
        ALint channels = 1;
        ALint bits = 16;
        alGetSourcei(source, AL_BUFFER, &buffer);
        alGetBufferi(static_cast<ALuint>(buffer), AL_SIZE, &bytes);
        alGetBufferi(static_cast<ALuint>(buffer), AL_FREQUENCY, &frequency);
        alGetBufferi(static_cast<ALuint>(buffer), AL_CHANNELS, &channels);
        alGetBufferi(static_cast<ALuint>(buffer), AL_BITS, &bits);
        const float length = static_cast<float>(bytes) / static_cast<float>(frequency * channels * (bits / 8));
        const float d = std::fmod(std::fabs(a - b), length);
        return std::min(d, length - d);
    }

    double cursorX = 160.0;
};

TEST_P(PauseTest, AnOpenViewHoldsTheWorldAndItsSoundsAndLetsThemGoOnWhereTheyStopped)
{
    FrameTimes times(GetParam());
    game->firstPass();
    // The door and the elevator on their way, the sparks flying, a crate or two falling.
    gui->hasKey = true;
    objectsOf<Door3D>().front()->interact(*gui);
    objectsOf<ElevatorDoor>().front()->startOpening();
    play(0.4f, times);
    ASSERT_TRUE(objectsOf<Door3D>().front()->keyTurning || objectsOf<Door3D>().front()->doorOpening);

    for (const int viewKey : {GLFW_KEY_P, GLFW_KEY_G}) {
        SCOPED_TRACE(viewKey == GLFW_KEY_P ? "options" : "calibration");
        const WorldState before = state();
        game->tapKey(viewKey);
        ASSERT_TRUE(gui->viewOpen());
        game->pass(times.next(), 1);
        // Nothing plays on; what played is paused (a short sound may have ended before).
        std::vector<ALuint> playing;
        std::vector<float> offsets;
        for (ALuint source : soundSources()) {
            EXPECT_NE(sourceState(source), AL_PLAYING);
            if (sourceState(source) == AL_PAUSED) {
                playing.push_back(source);
                offsets.push_back(secondsIn(source));
            }
        }
        ASSERT_FALSE(playing.empty()) << "the ambient sound at least";
        play(0.6f, times);
        EXPECT_TRUE(state() == before) << "the world moved while the view was open";
        for (size_t i = 0; i < playing.size(); ++i) {
            EXPECT_EQ(sourceState(playing[i]), AL_PAUSED);
            EXPECT_EQ(secondsIn(playing[i]), offsets[i]);
        }

        game->tapKey(viewKey);
        ASSERT_FALSE(gui->viewOpen());
        game->pass(times.next());
        for (size_t i = 0; i < playing.size(); ++i) {
            // Going on from where it stopped, give or take the mixer's own update; a short
            // sound may have ended since.
            EXPECT_NE(sourceState(playing[i]), AL_PAUSED);
            if (looping(playing[i])) {
                EXPECT_EQ(sourceState(playing[i]), AL_PLAYING);
                EXPECT_LT(loopDistance(playing[i], secondsIn(playing[i]), offsets[i]), 0.25f);
            }
        }
        // And the world goes on: the battery drains the time played after.
        play(0.3f, times);
        EXPECT_LT(gui->batteryCharge, before.battery - 0.25f);
        EXPECT_GT(game->physicsSteps, before.physicsSteps);
    }
    EXPECT_FALSE(game->glErrorReported);
}

TEST_P(PauseTest, TheDarknessAndTheGhostWaitForAClosedView)
{
    FrameTimes times(GetParam());
    loadEmptyLevel();
    addFloor();
    holdTheView();
    // The battery ran out a while ago.
    gui->spareBatteries = 0;
    gui->batteryCharge = 0.0f;
    gui->darknessTime = 4.5f;
    play(0.2f, times);
    const float darkness = gui->darknessTime;
    ASSERT_LT(darkness, 4.85f);

    // The ghost comes at 5 s of darkness and the game ends after 9, counted without the
    // pauses.
    game->tapKey(GLFW_KEY_P);
    play(1.0f, times);
    EXPECT_EQ(gui->darknessTime, darkness);
    EXPECT_FALSE(gui->ghostAttackPlayed);
    game->tapKey(GLFW_KEY_P);
    play(5.0f - darkness - 0.15f, times);
    EXPECT_FALSE(gui->ghostAttackPlayed);
    play(0.3f, times);
    EXPECT_TRUE(gui->ghostAttackPlayed);

    gui->darknessTime = 8.7f;
    game->tapKey(GLFW_KEY_G);
    play(1.0f, times);
    EXPECT_FALSE(gui->gameOver);
    game->tapKey(GLFW_KEY_G);
    play(0.4f, times);
    EXPECT_TRUE(gui->gameOver);
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, PauseTest, ::testing::Values(0.1f, 1.0f / 60.0f, 1.0f / 360.0f, 0.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             if (info.param == 0.0f)
                                 return std::string("Uneven");
                             return "Every" + std::to_string(static_cast<int>(std::lround(1.0f / info.param))) +
                                    "thOfASecond";
                         });

} // namespace
