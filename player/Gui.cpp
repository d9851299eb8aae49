#include "player/Gui.h"

#include "app/Globals.h"
#include "app/Settings.h"
#include "app/SoundSources.h"
#include "player/Camera.h"
#include "player/Flicker.h"
#include "render/Shader.h"

#include <AL/alut.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const std::string fontPath = "assets/gui/Roboto-Regular.ttf";
constexpr float textAlpha = 0.75f;
constexpr float iconSide = 0.05f; // icon side as a share of the window width
constexpr float blinkCharge = 10.0f; // the percentage blinks below this charge ...
constexpr float steadyCharge = 0.5f; // ... and stays on again from here down
constexpr float humCaptionDistance = 5.0f; // metres from the neon tube its hum is captioned

void setUpSource(ALuint source, float gain, ALuint buffer, bool relative)
{
    alSourcef(source, AL_PITCH, 1.0f);
    alSourcef(source, AL_GAIN, gain);
    if (buffer != 0)
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    if (relative)
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
}

} // namespace

std::string batteryPercentLabel(float charge)
{
    // Single precision on purpose: 60 / 0.6f is just below 100, so a full battery reads 99.
    const float percent = std::trunc(charge / 0.6f);
    return std::to_string(static_cast<long>(percent)) + " %";
}

float hudReferenceWidth(int W, int H)
{
    // W / 1920 <= H / 1080 exactly when 9 W <= 16 H; integers keep 16:9 itself exact.
    if (9LL * W <= 16LL * H)
        return static_cast<float>(W);
    return static_cast<float>(H) * 16.0f / 9.0f;
}

// The HUD's sizes and its upper-left cluster follow u, the window's width on 16:9 and
// narrower windows; heights stay shares of the window's height.
Gui::Gui(int W, int H) : Gui(W, H, hudReferenceWidth(W, H)) {}

Gui::Gui(int W, int H, float u)
    : componentShader(std::make_shared<Shader>("assets/shaders/quad.vert", "assets/shaders/guiComponent.frag")),
      textShader(std::make_shared<Shader>("assets/shaders/quad.vert", "assets/shaders/guiText.frag")),
      // An icon's side is W times its scale: u / W is exactly 1 where u is the width.
      batteryIcon(W, H, false, "assets/gui/battery.png", 0.0f, 0.99f * H, iconSide * (u / W)),
      keyIcon(W, H, false, "assets/gui/key.png", 0.005f * u, 0.9f * H, iconSide * (u / W)),
      resistanceIcon(W, H, false, "assets/gui/resistance.png", 0.004f * u, 0.81f * H, iconSide * (u / W)),
      buttonIcon(W, H, false, "assets/gui/button.png", 0.004f * u, 0.81f * H, iconSide * (u / W)),
      startScreen(W, H, true, "assets/gui/start_screen.jpg", 0.0f, static_cast<float>(H), 1.0f),
      // Decoded while the level loads (loadEndingScreens), not before the first picture.
      gameOverScreen(GuiComponent::LoadLater{}, W, H, true, "assets/gui/game_over_screen.jpg", 0.0f,
                     static_cast<float>(H), 1.0f),
      endScreen(GuiComponent::LoadLater{}, W, H, true, "assets/gui/end_screen.jpg", 0.0f, static_cast<float>(H), 1.0f),
      // The scales show the 100-pixel glyphs 30, 40 and 50 pixels high on a 1920-wide window.
      batteryCountText(W, H, fontPath, "x5", 0.045f * u, 0.955f * H, 0.3f * u / 1920.0f, textAlpha),
      batteryPercentText(W, H, fontPath, batteryPercentLabel(fullBatteryCharge), 0.045f * u, 0.915f * H,
                         0.4f * u / 1920.0f, textAlpha),
      messageText(W, H, fontPath, "", 0.015f * u, 0.8f * H, 0.5f * u / 1920.0f, textAlpha),
      captions(W, H, u), calibration(W, H, u), options(W, H, u)
{
    // A sound file that cannot be read leaves its buffer empty (0); the game stays silent there.
    ghostAttackBuffer = alutCreateBufferFromFile("assets/audio/ghost_attack.wav");
    batteryReloadBuffer = alutCreateBufferFromFile("assets/audio/battery_reload.wav");
    flashlightOnBuffer = alutCreateBufferFromFile("assets/audio/flashlight_on.wav");
    flashlightOffBuffer = alutCreateBufferFromFile("assets/audio/flashlight_off.wav");
    alGetError(); // a missing sound is silent, not an error for whoever checks next

    reloadSource = makeSoundSource();
    setUpSource(reloadSource, 1.0f, batteryReloadBuffer, true);
    switchSource = makeSoundSource();
    setUpSource(switchSource, 1.0f, 0, true);
    // Heard from the world origin, not at the player.
    ghostSource = makeSoundSource();
    setUpSource(ghostSource, 0.3f, ghostAttackBuffer, false);

    captions.watch(ghostSource, Caption::GhostAttack);
    captions.watch(switchSource, Caption::FlashlightClicks);
    // The player's own sounds, made before the HUD: the hum heard near the neon tube,
    // which starts when the power comes back, and the steps in water.
    if (camera != nullptr) {
        captions.watch(camera->humSource, Caption::Humming, 0, humCaptionDistance);
        for (ALuint source : camera->footstepSources)
            for (ALuint buffer : camera->waterStepBuffers)
                captions.watch(source, Caption::SplashingSteps, buffer);
    }
}

void Gui::loadEndingScreens()
{
    gameOverScreen.load();
    endScreen.load();
}

// The sources first: a buffer still attached to one cannot be deleted.
Gui::~Gui()
{
    for (ALuint* source : {&reloadSource, &switchSource, &ghostSource})
        deleteSoundSource(*source);
    const ALuint buffers[] = {ghostAttackBuffer, batteryReloadBuffer, flashlightOnBuffer, flashlightOffBuffer};
    alDeleteBuffers(4, buffers);
}

void Gui::draw(float brightness)
{
    if (showStartScreen) {
        startScreen.draw(componentShader, brightness);
        return;
    }
    if (gameOver)
        gameOverScreen.draw(componentShader, brightness);
    else if (gameEnded)
        endScreen.draw(componentShader, brightness);
    else
        drawHud(brightness);
    // The calibration, reached from the options, covers them while it is open.
    if (!calibration.open)
        options.draw(textShader, componentShader);
    calibration.draw(textShader, componentShader, brightness);
}

void Gui::drawHud(float brightness)
{
    batteryIcon.draw(componentShader, brightness);
    batteryCountText.draw(textShader, brightness);
    // In the last 10 s the percentage shows for the odd half seconds only; in the last
    // half second and while the battery is empty it stays.
    const bool oddHalfSecond = static_cast<long>(std::trunc(2.0f * batteryCharge)) % 2 != 0;
    if (batteryCharge > blinkCharge || oddHalfSecond || batteryCharge <= steadyCharge)
        batteryPercentText.draw(textShader, brightness);
    if (hasKey)
        keyIcon.draw(componentShader, brightness);
    if (hasResistance)
        resistanceIcon.draw(componentShader, brightness);
    else if (hasButton)
        buttonIcon.draw(componentShader, brightness);
    messageText.draw(textShader, brightness);
    if (settings.captions)
        captions.draw(textShader, componentShader, brightness);
}

void Gui::update(float dt)
{
    // A frame time that is negative or not a number (a clock set back) counts as no time:
    // it must neither charge the battery nor undo darkness.
    if (!(dt >= 0.0f))
        dt = 0.0f;
    calibration.update(dt);

    const float rest = batteryCharge - dt;
    if (rest > 0.0f) {
        drainBattery(rest, dt);
        return;
    }
    // Empty for good until a reload: a later frame shorter than the last positive charge
    // must not bring the light back or reset the darkness.
    if (batteryCharge > 0.0f) {
        batteryCharge = 0.0f;
        batteryPercentText.setText(batteryPercentLabel(0.0f));
    }
    advanceDarkness(dt);
}

void Gui::drainBattery(float charge, float dt)
{
    batteryCharge = std::min(charge, fullBatteryCharge);
    batteryPercentText.setText(batteryPercentLabel(batteryCharge));
    if (batteryCharge <= lowBatteryCharge)
        flickerFlashlight(dt);
    darknessTime = 0.0f;
}

void Gui::flickerFlashlight(float dt)
{
    FlickerState state{flashlightFlickerTimer, flashlightSinceChange};
    const FlickerChange change = stepFlashlightFlicker(state, dt, batteryCharge, settings.reduceFlashing, deviceRandom);
    flashlightFlickerTimer = state.timer;
    flashlightSinceChange = state.sinceChange;
    if (change == FlickerChange::WentDark)
        switchFlashlight(false);
    else if (change == FlickerChange::CameBack)
        switchFlashlight(true);
}

void Gui::switchFlashlight(bool on)
{
    // Without a camera (the HUD on its own) the phase change itself counts as the switch.
    // With one, a phase that begins in the state the light already has is silent: a reload
    // in a dark phase turns the light on while the stored timer still says dark. Under
    // reduce_flashing the dark phase dims the light instead of putting it out.
    if (camera != nullptr) {
        bool& state = settings.reduceFlashing ? camera->flashlightDimmed : camera->flashlightOn;
        const bool wanted = settings.reduceFlashing ? !on : on;
        if (state == wanted)
            return;
        state = wanted;
    }
    alSourceStop(switchSource);
    alSourcei(switchSource, AL_BUFFER, static_cast<ALint>(on ? flashlightOnBuffer : flashlightOffBuffer));
    alSourcePlay(switchSource);
}

void Gui::advanceDarkness(float dt)
{
    if (camera != nullptr)
        camera->flashlightOn = false;
    darknessTime += dt;
    if (!ghostAttackPlayed && darknessTime > ghostDarkness) {
        alSourcePlay(ghostSource);
        ghostAttackPlayed = true;
    } else if (darknessTime > fatalDarkness && !gameOver) {
        gameOver = true; // never in the frame the ghost is first heard
    }
}

void Gui::showMessage(const std::string& message)
{
    messageText.setCenteredText(message);
}

void Gui::addBattery(bool cheat)
{
    if (cheat)
        spareBatteries = 99;
    else if (spareBatteries < std::numeric_limits<unsigned>::max())
        ++spareBatteries;
    refreshBatteryCount();
}

bool Gui::reload()
{
    // With no spare battery nothing happens, not even a sound; the count never wraps.
    if (spareBatteries == 0)
        return false;
    alSourcePlay(reloadSource);
    --spareBatteries;
    refreshBatteryCount();
    batteryCharge = fullBatteryCharge;
    if (camera != nullptr) {
        camera->flashlightOn = true;
        camera->flashlightDimmed = false;
    }
    return true;
}

void Gui::refreshBatteryCount()
{
    batteryCountText.setText("x" + std::to_string(spareBatteries));
}
