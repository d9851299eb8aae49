#pragma once

// The head-up display, and beside it the keeper of what the player carries and of the
// game's screen state: the battery and its drain, the darkness that brings the ghost,
// the inventory flags the puzzle objects read and write, and the loading, game-over and
// end pictures. One instance lives for the whole run (the global `gui`).

#include "player/Calibration.h"
#include "player/Captions.h"
#include "player/GuiComponent.h"
#include "player/GuiText.h"
#include "player/OptionsView.h"

#include <AL/al.h>

#include <memory>
#include <string>

class Shader;

class Gui {
public:
    static constexpr float fullBatteryCharge = 60.0f; // seconds of light in one battery
    static constexpr float lowBatteryCharge = 3.0f;   // the flashlight flickers from here on
    static constexpr float ghostDarkness = 5.0f;      // darkness after which the ghost is heard
    static constexpr float fatalDarkness = 9.0f;      // darkness after which the game is lost

    // Needs a current OpenGL context and an initialised sound system. Loads the HUD
    // pictures, the font (once per text line) and the HUD sounds; a picture or the font
    // that cannot be loaded ends the process.
    Gui(int W, int H);
    // The same with the HUD's reference width u (hudReferenceWidth).
    Gui(int W, int H, float u);
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    // Draws the full-window picture of the current screen state, or the HUD; the last
    // drawing step of a frame.
    void draw(float brightness);

    // Decodes the game-over and end pictures, which the start of play never shows; the
    // game does it while the level loads behind the start picture. Drawing one that was
    // not yet decoded decodes it then.
    void loadEndingScreens();

    // Once per frame with the frame time: battery drain and low-battery flicker, or the
    // darkness, the ghost and the game over. Writes the camera's flashlightOn when there
    // is a camera. A battery that runs out stays empty (charge 0) until a reload; a frame
    // time below zero or not a number counts as none.
    void update(float dt);

    // Sets the centred message line; the empty text hides it.
    void showMessage(const std::string& message);

    // A battery found (false: one more spare) or the cheat (true: 99 spares).
    void addBattery(bool cheat);

    // The reload key: takes one spare battery, if there is one, and inserts it full (60 s,
    // never more), with the reload sound. Returns whether a battery was inserted.
    bool reload();

    std::shared_ptr<Shader> componentShader;
    std::shared_ptr<Shader> textShader;
    float batteryCharge = fullBatteryCharge;
    GuiComponent batteryIcon;
    GuiComponent keyIcon;
    GuiComponent resistanceIcon;
    GuiComponent buttonIcon;
    GuiComponent startScreen;
    GuiComponent gameOverScreen;
    GuiComponent endScreen;
    bool showStartScreen = false;
    bool gameOver = false;
    bool gameEnded = false;
    GuiText batteryCountText;
    GuiText batteryPercentText;
    GuiText messageText;
    float flashlightFlickerTimer = 0.0f;
    float flashlightSinceChange = 1.0e9f; // seconds since the flicker last changed (reduce_flashing)
    unsigned spareBatteries = 5;
    bool hasKey = false;
    bool hasButton = false;
    bool hasResistance = false;
    float darknessTime = 0.0f;
    ALuint ghostSource = 0;
    ALuint reloadSource = 0;
    ALuint switchSource = 0;
    ALuint ghostAttackBuffer = 0;
    ALuint batteryReloadBuffer = 0;
    ALuint flashlightOnBuffer = 0;
    ALuint flashlightOffBuffer = 0;
    bool ghostAttackPlayed = false;

    // [audio] captions, the brightness calibration view with its save notice, and the
    // options view.
    Captions captions;
    CalibrationView calibration;
    OptionsView options;

    // Whether a view is open over the game (options or calibration): the world stands
    // still meanwhile.
    bool viewOpen() const { return options.open || calibration.open; }

private:
    void drainBattery(float charge, float dt);
    void flickerFlashlight(float dt);
    void switchFlashlight(bool on);
    void advanceDarkness(float dt);
    void refreshBatteryCount();
    void drawHud(float brightness);
};

// The width the HUD is laid out for: the window's own on 16:9 and narrower windows, and
// 16/9 of its height on wider ones, so the HUD scales by min(W / 1920, H / 1080).
float hudReferenceWidth(int W, int H);

// The charge as the HUD shows it: whole per cent, truncated, in single precision, then " %".
std::string batteryPercentLabel(float charge);
