// Captions and the brightness calibration in the running game. The ghost's caption is
// on the HUD while OpenAL plays its sound and gone once it has ended; the calibration
// view is driven with key events, changes the gamma live and writes only its line of
// the settings file, and a file it cannot write leaves the game running and says so.

#include "app/SettingsWriter.h"
#include "player/Calibration.h"
#include "player/Captions.h"
#include "render/Shader.h"
#include "test_game_fixture.h"
#include "test_render_fixtures.h"

#include <AL/al.h>
#include <AL/alut.h>

#include <chrono>
#include <iterator>

namespace {

class CaptionTest : public GameTest {
protected:
    void TearDown() override
    {
        settings.captions = false;
        settings.gamma = 1.0f;
        GameTest::TearDown();
    }

    // The empty level still has the puzzle's objects around the origin, the sparking
    // switch box among them: the player stands far off, looking away from them.
    void awayFromThePuzzle()
    {
        addFloor();
        holdTheView();
        camera->controller->setFootPosition({20.0, -0.4, 20.0});
        camera->yaw = 90.0f;
        camera->updateVectors();
        game->pass(step);
    }

    bool ghostPlaying() const
    {
        ALint state = AL_STOPPED;
        alGetSourcei(gui->ghostSource, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    bool ghostCaptioned() const
    {
        for (Caption c : gui->captions.heard())
            if (c == Caption::GhostAttack)
                return true;
        return false;
    }

    // Bright pixels in the lower third of the window, where the captions go; the empty
    // level is black there.
    int captionPixels() const
    {
        std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 4));
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int bright = 0;
        for (int y = 0; y < height / 3; ++y)
            for (int x = 0; x < width; ++x)
                bright += pixels[static_cast<size_t>((y * width + x) * 4)] > 120 ? 1 : 0;
        return bright;
    }
};

std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST_F(CaptionTest, TheGhostIsCaptionedWhileItIsHeardAndNotAfter)
{
    settings.captions = true;
    loadEmptyLevel();
    awayFromThePuzzle();
    int drawn = 0;
    game->frameDrawn = [&] { drawn = captionPixels(); };
    gui->batteryCharge = 0.01f; // empty at the first frame: no flicker, no clicks

    // The darkness up to the ghost: no caption before it.
    while (!gui->ghostAttackPlayed) {
        EXPECT_FALSE(ghostCaptioned());
        game->pass(step);
        if (!gui->ghostAttackPlayed) {
            EXPECT_EQ(drawn, 0) << "no caption before the ghost, at " << gui->darknessTime << " s of darkness";
        }
    }
    EXPECT_GT(gui->darknessTime, 5.0f);
    ASSERT_TRUE(ghostPlaying());
    EXPECT_TRUE(ghostCaptioned());
    game->tapKey(GLFW_KEY_SPACE); // a fresh battery, so that the game goes on meanwhile

    // OpenAL plays the sound in real time, also on its null device. A frame drawn while
    // the source still plays after the frame shows the caption; once it has stopped, the
    // next frame shows none.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int whilePlaying = 0;
    while (ghostPlaying()) {
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the ghost's sound never ended";
        game->pass(step);
        if (ghostPlaying()) {
            EXPECT_GT(drawn, 20) << "caption drawn while the ghost is heard";
            EXPECT_TRUE(ghostCaptioned());
            ++whilePlaying;
        }
    }
    EXPECT_GT(whilePlaying, 0);
    game->pass(step);
    EXPECT_FALSE(ghostCaptioned());
    EXPECT_EQ(drawn, 0) << "the caption has gone with the sound";
    EXPECT_FALSE(gui->gameOver);
}

TEST_F(CaptionTest, OffByDefaultAndSeveralShowAtOnce)
{
    loadEmptyLevel();
    awayFromThePuzzle();
    int drawn = 0;
    game->frameDrawn = [&] { drawn = captionPixels(); };
    alSourcePlay(gui->ghostSource);
    alSourcei(gui->switchSource, AL_BUFFER, static_cast<ALint>(gui->flashlightOffBuffer));
    alSourcei(gui->switchSource, AL_LOOPING, AL_TRUE);
    alSourcePlay(gui->switchSource);
    game->pass(step);
    EXPECT_EQ(drawn, 0) << "captions are off unless asked for";

    settings.captions = true;
    game->pass(step);
    const std::vector<Caption> heard = gui->captions.heard();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(captionText(heard[0]), "[ghostly shriek]");
    EXPECT_EQ(captionText(heard[1]), "[flashlight clicks]");
    EXPECT_GT(drawn, 40);
    alSourceStop(gui->ghostSource);
    alSourceStop(gui->switchSource);
}

TEST_F(CaptionTest, CalibrationViewChangesTheGammaLiveAndSavesOnlyItsLine)
{
    loadEmptyLevel();
    const std::string directory = makeTempDirectory();
    const std::string path = directory + "settings.ini";
    const std::string original = "; my own settings\r\n[window]\r\nwidth = 1280 ; my monitor\r\n\r\n[graphics]\r\n"
                                 "; brighter, once\r\nGamma = 1.0   ; set by the game\r\nshow_fps = true\r\n";
    writeTextFile(path, original);
    // The game reaches the player's file through a link, as an installed game does.
    std::filesystem::create_symlink(path, directory + "link.ini");
    gui->calibration.savePath = directory + "link.ini";

    game->tapKey(GLFW_KEY_G);
    ASSERT_TRUE(gui->calibration.open);
    for (int i = 0; i < 3; ++i)
        game->sendKey(GLFW_KEY_UP, GLFW_PRESS);
    game->sendKey(GLFW_KEY_UP, GLFW_REPEAT); // held: repeats count
    game->sendKey(GLFW_KEY_UP, GLFW_RELEASE);
    game->sendKey(GLFW_KEY_DOWN, GLFW_PRESS);
    game->pass(step);
    EXPECT_FLOAT_EQ(settings.gamma, 1.15f);
    EXPECT_EQ(gui->calibration.valueLabel(), "Gamma 1.15");
    GLfloat composite = 0.0f;
    glGetUniformfv(bloomShader->programId, glGetUniformLocation(bloomShader->programId, "gamma"), &composite);
    EXPECT_FLOAT_EQ(composite, 1.15f) << "the frame just drawn used it";
    EXPECT_EQ(readWhole(path), original) << "nothing written while the view is open";

    // Escape leaves the view without quitting; the file then holds the new line.
    game->tapKey(GLFW_KEY_ESCAPE);
    EXPECT_FALSE(gui->calibration.open);
    EXPECT_FALSE(game->closeRequested());
    EXPECT_EQ(readWhole(path), "; my own settings\r\n[window]\r\nwidth = 1280 ; my monitor\r\n\r\n[graphics]\r\n"
                               "; brighter, once\r\nGamma = 1.15   ; set by the game\r\nshow_fps = true\r\n");
    EXPECT_FLOAT_EQ(readSettingsFile(path).gamma, 1.15f);
    EXPECT_EQ(gui->calibration.notice, "Gamma 1.15 saved in " + path) << "names the player's file, not the link";

    // The ends of the range hold; G leaves as Escape does.
    game->tapKey(GLFW_KEY_G);
    for (int i = 0; i < 40; ++i)
        game->sendKey(GLFW_KEY_DOWN, GLFW_PRESS);
    EXPECT_FLOAT_EQ(settings.gamma, 0.5f);
    game->tapKey(GLFW_KEY_G);
    EXPECT_FLOAT_EQ(readSettingsFile(path).gamma, 0.5f);
    // Up and Down do nothing with the view closed.
    game->sendKey(GLFW_KEY_UP, GLFW_PRESS);
    EXPECT_FLOAT_EQ(settings.gamma, 0.5f);
    std::filesystem::remove_all(directory);
}

// One source plays several sounds (a door: locked, unlocking, opening); each caption
// shows only while its own sound is the one playing. The splashing steps are watched
// this way too, so a dry floor's steps must not say "[splashing steps]".
TEST(CaptionRules, ASharedSourceIsCaptionedByTheSoundItPlays)
{
    ASSERT_TRUE(alutInit(nullptr, nullptr)) << alutGetErrorString(alutGetError());
    {
        ALuint buffers[2] = {alutCreateBufferWaveform(ALUT_WAVEFORM_SINE, 440.0f, 0.0f, 0.5f),
                             alutCreateBufferWaveform(ALUT_WAVEFORM_SINE, 660.0f, 0.0f, 0.5f)};
        ASSERT_NE(buffers[0], 0u);
        ASSERT_NE(buffers[1], 0u);
        ALuint source = 0;
        alGenSources(1, &source);
        alSourcei(source, AL_LOOPING, AL_TRUE); // plays until stopped, however slow the machine
        Captions captions(1280, 720, 1.0f);
        captions.watch(source, Caption::DoorLocked, buffers[0]);
        captions.watch(source, Caption::SplashingSteps, buffers[1]);
        EXPECT_TRUE(captions.heard().empty());
        for (int playing = 0; playing < 2; ++playing) {
            SCOPED_TRACE("sound " + std::to_string(playing));
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, static_cast<ALint>(buffers[playing]));
            alSourcePlay(source);
            const std::vector<Caption> heard = captions.heard();
            ASSERT_EQ(heard.size(), 1u);
            EXPECT_EQ(heard[0], playing == 0 ? Caption::DoorLocked : Caption::SplashingSteps);
        }
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        alDeleteSources(1, &source);
        alDeleteBuffers(2, buffers);
    }
    alutExit();
}

// The view's rules without the running game: the top of the range holds as the bottom
// does, and a visit that leaves the gamma where it was writes nothing and says nothing,
// even where the file spells the value otherwise or lacks the key.
TEST(CalibrationRules, TheTopOfTheRangeHoldsAndAnUnchangedGammaIsNotWritten)
{
    const std::string directory = makeTempDirectory();
    const std::string path = directory + "settings.ini";
    const std::string original = "[graphics]\ngamma = 1.0\n";
    writeTextFile(path, original);
    const float gammaBefore = settings.gamma;
    settings.gamma = 1.0f;
    {
        CalibrationView view(1280, 720, 1.0f);
        view.savePath = path;
        view.toggle();
        view.adjust(1);
        view.adjust(-1);
        view.toggle();
        EXPECT_FALSE(view.open);
        EXPECT_EQ(readWhole(path), original);
        EXPECT_EQ(view.notice, "");

        view.toggle();
        for (int i = 0; i < 40; ++i)
            view.adjust(1);
        EXPECT_FLOAT_EQ(settings.gamma, maxGamma);
        view.adjust(3);
        EXPECT_FLOAT_EQ(settings.gamma, maxGamma);
        view.leave();
        EXPECT_EQ(readWhole(path), "[graphics]\ngamma = 2.50\n");
        EXPECT_FLOAT_EQ(readSettingsFile(path).gamma, maxGamma) << "the next start takes it";
    }
    settings.gamma = gammaBefore;
    std::filesystem::remove_all(directory);
}

TEST_F(CaptionTest, AFileThatCannotBeWrittenLeavesTheGameRunningAndSaysSo)
{
    loadEmptyLevel();
    // Not even root may write this file.
    const std::string path = "/proc/sys/kernel/osrelease";
    const std::string before = readWhole(path);
    gui->calibration.savePath = path;
    game->tapKey(GLFW_KEY_G);
    game->sendKey(GLFW_KEY_UP, GLFW_PRESS);
    testing::internal::CaptureStdout();
    game->tapKey(GLFW_KEY_G);
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(gui->calibration.open);
    EXPECT_EQ(readWhole(path), before);
    EXPECT_FLOAT_EQ(settings.gamma, 1.05f) << "kept for this run";
    const std::string notice = gui->calibration.notice;
    EXPECT_NE(notice.find("kept for this run only"), std::string::npos) << notice;
    EXPECT_NE(notice.find(path), std::string::npos) << notice;
    EXPECT_EQ(logged, notice + "\n") << "the run's log keeps the notice";

    // The game goes on; the notice shows for a few seconds of game time, then goes.
    const long passes = game->passes;
    game->play(2.0f, step);
    EXPECT_GT(game->passes, passes);
    EXPECT_EQ(gui->calibration.notice, notice);
    game->play(5.0f, step);
    EXPECT_TRUE(gui->calibration.notice.empty());
    EXPECT_FALSE(game->glErrorReported);
}
