#include "player/Calibration.h"

#include "app/Settings.h"
#include "app/SettingsWriter.h"
#include "player/GuiText.h"
#include "player/HudRect.h"
#include "render/Shader.h"

#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const std::string fontPath = "assets/gui/Roboto-Regular.ttf";

// The pattern's greys, brightest first, as output values of the composite before the
// gamma: the last, 1.4 % (about 4 of 255), is barely visible on a well-set monitor in a
// dim room, and lost in black on one that crushes the darks.
constexpr float stepLevels[] = {0.22f, 0.16f, 0.11f, 0.075f, 0.05f, 0.033f, 0.022f, 0.014f};
constexpr int stepCount = static_cast<int>(sizeof stepLevels / sizeof stepLevels[0]);

constexpr float squareSide = 0.06f; // of the HUD's reference width
constexpr float squareGap = 0.012f;
constexpr float textAlpha = 0.95f;

const char* const title = "Brightness: change the gamma until the last square is barely visible";
const char* const keysHelp = "Up / Down to change, G to leave (pad: d-pad, B)";

// Sets the line's text and centres it by its drawn width, shrunk to fit 90 % of the window.
void centreLine(GuiText& line, const std::string& text, int W)
{
    const float Wf = static_cast<float>(W);
    line.setText(text);
    line.fitFactor = 1.0f;
    float width = line.lineWidth();
    if (width > 0.9f * Wf) {
        line.fitFactor = 0.9f * Wf / width;
        width = line.lineWidth();
    }
    line.x = std::floor(0.5f * (Wf - width));
}

} // namespace

std::string gammaText(float gamma)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(gamma));
    return text;
}

CalibrationView::CalibrationView(int W, int H, float u) : savePath(settingsFilePath), W(W), H(H), u(u) {}

CalibrationView::~CalibrationView() = default;

void CalibrationView::toggle()
{
    if (open) {
        leave();
        return;
    }
    open = true;
    gammaWhenOpened = settings.gamma;
}

void CalibrationView::leave()
{
    if (!open)
        return;
    open = false;
    if (settings.gamma == gammaWhenOpened)
        return;
    const std::string value = gammaText(settings.gamma);
    const std::string failure = saveSetting(savePath, "graphics", "gamma", value);
    notice = failure.empty() ? "Gamma " + value + " saved in " + settingsFileTarget(savePath)
                             : "Gamma " + value + " kept for this run only: " + failure;
    noticeLeft = noticeSeconds;
    // The run's log keeps what the HUD shows only for a few seconds.
    if (!failure.empty()) {
        std::printf("%s\n", notice.c_str());
        std::fflush(stdout);
    }
}

void CalibrationView::adjust(int steps)
{
    // Whole hundredths, so that many steps do not drift off the values shown.
    const float stepped = std::round((settings.gamma + static_cast<float>(steps) * gammaStep) * 100.0f) / 100.0f;
    settings.gamma = std::clamp(stepped, minGamma, maxGamma);
}

void CalibrationView::update(float dt)
{
    if (noticeLeft <= 0.0f)
        return;
    noticeLeft -= std::max(dt, 0.0f);
    if (noticeLeft <= 0.0f)
        notice.clear();
}

std::string CalibrationView::valueLabel() const
{
    return "Gamma " + gammaText(settings.gamma);
}

void CalibrationView::makeDrawing()
{
    if (patternShader != nullptr)
        return;
    patternShader = std::make_shared<Shader>("assets/shaders/quad.vert", "assets/shaders/calibration.frag");
    panel = std::make_unique<HudRect>(W, H, glm::vec4(0.0f, 0.0f, 0.0f, 0.75f));
    square = std::make_unique<HudRect>(W, H, glm::vec4(1.0f));
    const float Hf = static_cast<float>(H);
    titleText = std::make_unique<GuiText>(W, H, fontPath, "", 0.0f, 0.68f * Hf, 0.36f * u / 1920.0f, textAlpha);
    valueText = std::make_unique<GuiText>(W, H, fontPath, "", 0.0f, 0.40f * Hf, 0.36f * u / 1920.0f, textAlpha);
    noticeText = std::make_unique<GuiText>(W, H, fontPath, "", 0.0f, 0.30f * Hf, 0.36f * u / 1920.0f, textAlpha);
}

void CalibrationView::draw(const std::shared_ptr<Shader>& textShader, const std::shared_ptr<Shader>& componentShader,
                           float brightness)
{
    if (!open && notice.empty())
        return;
    makeDrawing();
    const float Wf = static_cast<float>(W);
    const float Hf = static_cast<float>(H);
    const float glyph = 36.0f * u / 1920.0f; // the text lines' 100-pixel glyphs at their scale

    if (open) {
        const float side = squareSide * u;
        const float gap = squareGap * u;
        const float rowWidth = stepCount * side + (stepCount - 1) * gap;
        const float left = std::floor(0.5f * (Wf - rowWidth));
        const float bottom = std::floor(0.54f * Hf - 0.5f * side);
        // A dark panel under the texts, and pure black under the squares, so that the
        // last square is compared with black and not with the game's picture.
        panel->draw(componentShader, 1.0f, 0.0f, 0.36f * Hf, Wf, 0.74f * Hf);
        glUseProgram(patternShader->programId);
        patternShader->setUniform(0.0f, "level");
        patternShader->setUniform(settings.gamma, "gamma");
        square->drawWith(patternShader, left - gap, bottom - gap, left + rowWidth + gap, bottom + side + gap);
        for (int i = 0; i < stepCount; ++i) {
            const float x = left + static_cast<float>(i) * (side + gap);
            glUseProgram(patternShader->programId);
            patternShader->setUniform(stepLevels[i], "level");
            patternShader->setUniform(settings.gamma, "gamma");
            square->drawWith(patternShader, x, bottom, x + side, bottom + side);
        }
        centreLine(*titleText, title, W);
        titleText->draw(textShader, brightness);
        centreLine(*valueText, valueLabel() + "    " + keysHelp, W);
        valueText->draw(textShader, brightness);
    }
    if (!notice.empty()) {
        centreLine(*noticeText, notice, W);
        const float width = noticeText->lineWidth();
        const float x = noticeText->x;
        panel->draw(componentShader, 1.0f, x - 0.25f * glyph, noticeText->y - 0.35f * glyph, x + width + 0.25f * glyph,
                    noticeText->y + 0.95f * glyph);
        noticeText->draw(textShader, brightness);
    }
}
