// The battery and the darkness as the HUD runs them each frame, with injected frame
// times, a real Camera on real Bullet and real OpenAL (null back end): drain and
// percentage, the low-battery flicker and its switch sounds, the ghost and the game over,
// reloading, and the limits that keep the battery and the spare count sane.

#include "app/Globals.h"
#include "app/Physics.h"
#include "player/Camera.h"
#include "player/Gui.h"
#include "support/GlContext.h"

#include <AL/alut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float frame = 1.0f / 60.0f;

ALint sourceInt(ALuint source, ALenum what)
{
    ALint value = 0;
    alGetSourcei(source, what, &value);
    return value;
}

// A source leaves the initial state once it has been started, and stays out of it
// whether or not the null back end has finished playing it.
bool started(ALuint source)
{
    return sourceInt(source, AL_SOURCE_STATE) != AL_INITIAL;
}

class ThreatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(ensureGlContext(1280, 720), nullptr) << "no OpenGL 4.3 core context (is a display running?)";
        ASSERT_TRUE(alutInit(nullptr, nullptr)) << alutGetErrorString(alutGetError());
        initPhysics();
        player.reset(createCamera());
        camera = player.get();
        hud = std::make_unique<Gui>(1280, 720);
    }
    void TearDown() override
    {
        hud.reset();
        player.reset();
        camera = nullptr;
        releasePhysics();
        alutExit();
    }

    // Runs the battery out in one frame: the light goes dark with no darkness yet counted.
    void blackout()
    {
        hud->batteryCharge = 0.5f;
        hud->update(0.5f);
        ASSERT_EQ(hud->darknessTime, 0.5f);
    }

    std::unique_ptr<Camera> player;
    std::unique_ptr<Gui> hud;
};

} // namespace

TEST_F(ThreatTest, BatteryLastsSixtySecondsAndFlickersInTheLastThree)
{
    Gui& g = *hud;
    g.update(0.25f);
    EXPECT_EQ(g.batteryCharge, 59.75f) << "falls by exactly the frame time";
    EXPECT_EQ(g.batteryPercentText.text, "99 %");

    g.batteryCharge = 60.0f;
    int frames = 0;
    float flickerFrom = -1.0f;
    while (g.darknessTime == 0.0f && frames < 4000) {
        g.update(frame);
        ++frames;
        if (g.batteryCharge > 3.0f) {
            EXPECT_TRUE(camera->flashlightOn) << "only a low battery flickers";
        }
        if (flickerFrom < 0.0f && g.flashlightFlickerTimer != 0.0f)
            flickerFrom = g.batteryCharge;
    }
    EXPECT_NEAR(frames, 3600, 1) << "60 s of frame time";
    EXPECT_LE(flickerFrom, 3.0f);
    EXPECT_GT(flickerFrom, 3.0f - 2 * frame);
    EXPECT_EQ(g.batteryPercentText.text, "0 %");
    EXPECT_FALSE(camera->flashlightOn);
}

TEST_F(ThreatTest, AnEmptyBatteryStaysEmptyWhateverTheFrameTimes)
{
    Gui& g = *hud;
    // The last charged frame leaves 0.3 s; a long frame empties the battery; then frames
    // shorter than that rest must not bring the light or the count back.
    g.batteryCharge = 0.9f;
    g.update(0.6f);
    ASSERT_EQ(g.batteryPercentText.text, "0 %");
    g.batteryCharge = 1.5f;
    g.update(0.9f);
    EXPECT_EQ(g.batteryPercentText.text, "1 %");
    g.update(1.0f);
    EXPECT_EQ(g.darknessTime, 1.0f);
    EXPECT_EQ(g.batteryPercentText.text, "0 %") << "an empty battery reads 0";
    for (float dt : {0.1f, 0.0f, 0.5f, 0.01f})
        g.update(dt);
    EXPECT_FLOAT_EQ(g.darknessTime, 1.61f);
    EXPECT_FALSE(camera->flashlightOn);
}

TEST_F(ThreatTest, SwitchSoundsOnlyWhenTheLightChanges)
{
    Gui& g = *hud;
    EXPECT_EQ(sourceInt(g.switchSource, AL_BUFFER), 0) << "no buffer until first used";
    g.batteryCharge = 3.0f;
    // The phases are random; whatever they are, a sound goes with each change and only then.
    int changes = 0;
    while (g.batteryCharge > 2 * frame) {
        alSourceRewind(g.switchSource);
        const bool before = camera->flashlightOn;
        g.update(frame);
        const bool after = camera->flashlightOn;
        EXPECT_EQ(started(g.switchSource), before != after) << "at charge " << g.batteryCharge;
        if (before != after) {
            ++changes;
            const ALuint expected = after ? g.flashlightOnBuffer : g.flashlightOffBuffer;
            EXPECT_EQ(ALuint(sourceInt(g.switchSource, AL_BUFFER)), expected);
        }
    }
    EXPECT_EQ(changes % 2 == 1, !camera->flashlightOn);

    // A reload in a dark phase lights the flashlight while the stored phase is still dark;
    // the lit phase that follows is no change and makes no sound.
    g.flashlightFlickerTimer = -0.05f;
    camera->flashlightOn = false;
    ASSERT_TRUE(g.reload());
    g.batteryCharge = 2.0f;
    for (int i = 0; i < 10; ++i) {
        alSourceRewind(g.switchSource);
        const bool before = camera->flashlightOn;
        g.update(0.1f);
        EXPECT_EQ(started(g.switchSource), before != camera->flashlightOn);
    }
}

// Under reduce_flashing a dark phase dims the light; a new battery ends the phase and
// gives the full light back at once, and the full battery does not flicker.
TEST_F(ThreatTest, WithReduceFlashingAReloadEndsADimmedPhase)
{
    settings.reduceFlashing = true;
    Gui& g = *hud;
    g.batteryCharge = 2.0f;
    g.flashlightFlickerTimer = -0.05f; // in a dark phase, as the low battery leaves it
    camera->flashlightDimmed = true;
    g.addBattery(false);
    ASSERT_TRUE(g.reload());
    EXPECT_TRUE(camera->flashlightOn);
    EXPECT_FALSE(camera->flashlightDimmed);
    for (int i = 0; i < 60; ++i) {
        g.update(frame);
        ASSERT_FALSE(camera->flashlightDimmed) << "frame " << i;
    }
    settings.reduceFlashing = false;
}

TEST_F(ThreatTest, GhostAfterFiveSecondsGameOverAfterNine)
{
    Gui& g = *hud;
    ALfloat position[3] = {1.0f, 1.0f, 1.0f};
    alGetSource3f(g.ghostSource, AL_POSITION, &position[0], &position[1], &position[2]);
    EXPECT_EQ(position[0] * position[0] + position[1] * position[1] + position[2] * position[2], 0.0f)
        << "heard from the world origin";
    EXPECT_EQ(sourceInt(g.ghostSource, AL_SOURCE_RELATIVE), AL_FALSE);
    ALfloat gain = 0.0f;
    alGetSourcef(g.ghostSource, AL_GAIN, &gain);
    EXPECT_EQ(gain, 0.3f);

    g.spareBatteries = 0;
    blackout();
    EXPECT_FALSE(camera->flashlightOn);
    g.update(4.5f);
    EXPECT_EQ(g.darknessTime, 5.0f);
    EXPECT_FALSE(started(g.ghostSource)) << "exactly 5 s is not yet more than 5";
    EXPECT_FALSE(g.ghostAttackPlayed);

    g.update(0.25f);
    EXPECT_TRUE(started(g.ghostSource));
    EXPECT_TRUE(g.ghostAttackPlayed);

    camera->flashlightOn = true; // the empty battery forces it off in every frame
    g.update(3.75f);
    EXPECT_EQ(g.darknessTime, 9.0f);
    EXPECT_FALSE(camera->flashlightOn);
    EXPECT_FALSE(g.gameOver) << "exactly 9 s is not yet more than 9";

    g.update(0.25f);
    EXPECT_TRUE(g.gameOver);
    EXPECT_FALSE(g.reload()) << "no spare left";
    for (int i = 0; i < 10; ++i)
        g.update(frame);
    EXPECT_TRUE(g.gameOver) << "there is no way back";
}

TEST_F(ThreatTest, GameOverNeverInTheGhostsFrame)
{
    Gui& g = *hud;
    blackout();
    g.update(9.5f); // 10 s of darkness in one frame: the ghost is heard first
    EXPECT_TRUE(g.ghostAttackPlayed);
    EXPECT_FALSE(g.gameOver);
    g.update(0.0f);
    EXPECT_TRUE(g.gameOver) << "the next frame of the same darkness";
}

TEST_F(ThreatTest, ReloadAfterSevenSecondsThenASecondBlackoutLosesWithoutAGhost)
{
    Gui& g = *hud;
    blackout();
    g.update(6.5f);
    ASSERT_TRUE(g.ghostAttackPlayed);

    ASSERT_TRUE(g.reload());
    EXPECT_TRUE(started(g.reloadSource));
    EXPECT_EQ(g.spareBatteries, 4u);
    EXPECT_EQ(g.batteryCountText.text, "x4");
    EXPECT_EQ(g.batteryCharge, 60.0f);
    EXPECT_TRUE(camera->flashlightOn) << "the light returns at once";
    g.update(frame);
    EXPECT_EQ(g.darknessTime, 0.0f);
    EXPECT_EQ(g.batteryCharge, 60.0f - frame);
    EXPECT_TRUE(camera->flashlightOn);
    EXPECT_FALSE(g.gameOver);

    alSourceRewind(g.ghostSource);
    blackout();
    g.update(8.5f);
    EXPECT_FALSE(g.gameOver);
    g.update(0.25f);
    EXPECT_TRUE(g.gameOver);
    EXPECT_FALSE(started(g.ghostSource)) << "the ghost is heard once per run";
}

TEST_F(ThreatTest, BatteryNeverAboveSixtySecondsAndSpareCountNeverWraps)
{
    Gui& g = *hud;
    // A reload at full charge still spends a spare, but adds no light.
    ASSERT_TRUE(g.reload());
    EXPECT_EQ(g.batteryCharge, 60.0f);
    EXPECT_EQ(g.spareBatteries, 4u);

    // Frame times a clock set back could produce charge nothing and count no darkness.
    for (float dt : {-0.5f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        g.update(dt);
        EXPECT_EQ(g.batteryCharge, 60.0f) << dt;
    }
    blackout();
    g.update(-3.0f);
    g.update(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(g.darknessTime, 0.5f);

    // Out of spares: a reload changes nothing, makes no sound, and the count stays at 0.
    g.spareBatteries = 0;
    g.batteryCharge = 20.0f;
    alSourceRewind(g.reloadSource);
    EXPECT_FALSE(g.reload());
    EXPECT_EQ(g.spareBatteries, 0u);
    EXPECT_EQ(g.batteryCharge, 20.0f);
    EXPECT_FALSE(started(g.reloadSource));

    g.addBattery(false);
    EXPECT_EQ(g.batteryCountText.text, "x1");
    ASSERT_TRUE(g.reload());
    EXPECT_EQ(g.batteryCountText.text, "x0");
    g.addBattery(true);
    EXPECT_EQ(g.spareBatteries, 99u);
    EXPECT_EQ(g.batteryCountText.text, "x99");
    g.spareBatteries = std::numeric_limits<unsigned>::max();
    g.addBattery(false);
    EXPECT_EQ(g.spareBatteries, std::numeric_limits<unsigned>::max()) << "the count never wraps to 0";
}

TEST_F(ThreatTest, RunsWithoutACamera)
{
    // The HUD alone, as the start picture draws before the player exists.
    camera = nullptr;
    Gui& g = *hud;
    g.batteryCharge = 1.0f;
    for (int i = 0; i < 12 * 60; ++i)
        g.update(frame);
    EXPECT_TRUE(g.gameOver);
    EXPECT_TRUE(g.reload());
    EXPECT_TRUE(player->flashlightOn) << "untouched when no camera is set";
}
