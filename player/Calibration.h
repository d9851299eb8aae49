#pragma once

// The brightness calibration: a view over the game's picture, opened and left with one
// key, that shows a row of dark grey squares and the gamma while the player changes it
// with two keys. The squares are drawn as the composite would show their grey under the
// chosen gamma (assets/shaders/calibration.frag applies the composite's curve), so the
// picture and the pattern change together.
//
// Leaving the view keeps the value in settings.gamma, which the composite reads every
// frame, and writes it into the settings file the game read (app/SettingsWriter.h),
// changing only that key's line. The notice names the file written, the player's own
// through any links. Where the file cannot be written, or is not the player's, the HUD
// says why, the same line goes to standard output (the run's log), and the value holds
// for this run. The world stands still meanwhile (app/GameDriver), as under the options
// view, from which the pad reaches this view.

#include <memory>
#include <string>

class GuiText;
class HudRect;
class Shader;

class CalibrationView {
public:
    static constexpr float gammaStep = 0.05f;   // one key press
    static constexpr float noticeSeconds = 6.0f; // game time the save notice stays

    // The HUD's window size and reference width (hudReferenceWidth).
    CalibrationView(int W, int H, float u);
    ~CalibrationView();
    CalibrationView(const CalibrationView&) = delete;
    CalibrationView& operator=(const CalibrationView&) = delete;

    // Opens the view, or leaves it (as leave does).
    void toggle();
    // Leaves the view; a changed gamma is written to savePath and the notice tells how
    // that went.
    void leave();
    // Steps the gamma by steps times gammaStep, within minGamma to maxGamma, live.
    void adjust(int steps);
    // The notice's game time.
    void update(float dt);

    // The view while open, and the notice while it lasts; makes its GL objects and text
    // lines at the first draw that needs them.
    void draw(const std::shared_ptr<Shader>& textShader, const std::shared_ptr<Shader>& componentShader,
              float brightness);

    // The value line as shown, "Gamma 1.25".
    std::string valueLabel() const;

    bool open = false;
    std::string savePath;   // the settings file the game read
    std::string notice;     // what became of the last save; empty when there is none
    float noticeLeft = 0.0f; // seconds the notice is still shown

private:
    void makeDrawing();

    int W;
    int H;
    float u;
    float gammaWhenOpened = 1.0f;
    std::shared_ptr<Shader> patternShader;
    std::unique_ptr<HudRect> panel;
    std::unique_ptr<HudRect> square;
    std::unique_ptr<GuiText> titleText;
    std::unique_ptr<GuiText> valueText;
    std::unique_ptr<GuiText> noticeText;
};

// The gamma as the settings file and the view write it: two decimals.
std::string gammaText(float gamma);
