#include "player/OptionsView.h"

#include "app/SettingsWriter.h"
#include "player/GuiText.h"
#include "player/HudRect.h"

#include <glm/vec4.hpp>

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

const std::string fontPath = "assets/gui/Roboto-Regular.ttf";

// Sizes of the 100-pixel glyphs on a 1920-wide HUD: rows 32 pixels high, the title 48.
// At 1280x720 a row's letters are 21 pixels high, its capitals 15.
constexpr float rowScale = 0.32f;
constexpr float titleScale = 0.48f;
constexpr float linePitch = 1.5f; // of a row's glyph height

const char* const title = "Options";
const char* const keysHelp =
    "Up/Down: choose    Left/Right: change    Enter: act    Esc or P: close    (pad: d-pad, A, B, Start)";

} // namespace

OptionsView::OptionsView(int W, int H, float u) : savePath(settingsFilePath), nextStart(settings), W(W), H(H), u(u)
{
    const char* section = nullptr;
    const std::vector<OptionRow>& rows = optionRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (section == nullptr || std::string(section) != rows[i].section) {
            section = rows[i].section;
            lines.push_back({-1, section});
        }
        lines.push_back({static_cast<int>(i), section});
    }
}

OptionsView::~OptionsView() = default;

void OptionsView::toggle()
{
    if (open)
        close();
    else
        open = true;
}

void OptionsView::close()
{
    if (!open)
        return;
    saveFocusedRow();
    open = false;
}

void OptionsView::moveFocus(int rows)
{
    const int last = static_cast<int>(optionRows().size()) - 1;
    const int next = std::clamp(focus + rows, 0, last);
    if (next == focus)
        return;
    saveFocusedRow();
    focus = next;
}

void OptionsView::change(int direction)
{
    const OptionRow& row = focusedRow();
    if (stepOption(row, recordOf(row), direction))
        focusChanged = true;
}

OptionAction OptionsView::act()
{
    const OptionRow& row = focusedRow();
    if (row.kind == OptionKind::Toggle) {
        change(1);
        return OptionAction::None;
    }
    // The action may write the same key itself (the calibration writes the gamma).
    saveFocusedRow();
    return row.action;
}

Settings& OptionsView::recordOf(const OptionRow& row)
{
    return row.nextStart ? nextStart : settings;
}

const OptionRow& OptionsView::focusedRow() const
{
    return optionRows()[static_cast<size_t>(focus)];
}

std::string OptionsView::valueLine(const OptionRow& row)
{
    const float value = row.get(recordOf(row));
    std::string line = shownText(row, value);
    if (row.nextStart && value != row.get(settings))
        line += " (at the next start)";
    return line;
}

void OptionsView::saveFocusedRow()
{
    if (!focusChanged)
        return;
    focusChanged = false;
    const OptionRow& row = focusedRow();
    const float value = row.get(recordOf(row));
    const std::string failure = saveSetting(savePath, row.section, row.key, fileText(row, value));
    if (failure.empty()) {
        notice.clear();
        return;
    }
    notice = std::string(row.label) + " " + shownText(row, value) + " kept for this run only: " + failure;
    // The run's log keeps what the view shows only for a moment.
    std::fprintf(stderr, "%s\n", notice.c_str());
    std::fflush(stderr);
}

const std::string& OptionsView::realSavePath()
{
    // The file the game reads may be a link (an installed game's run folder links the
    // player's own file): the player is told where the file really is.
    if (realPathOf != savePath) {
        realPathOf = savePath;
        std::error_code error;
        const std::filesystem::path real = std::filesystem::weakly_canonical(savePath, error);
        realPath = error ? savePath : real.string();
    }
    return realPath;
}

int OptionsView::lineOfFocus() const
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].row == focus)
            return static_cast<int>(i);
    return 0;
}

void OptionsView::makeDrawing()
{
    if (text != nullptr)
        return;
    dim = std::make_unique<HudRect>(W, H, glm::vec4(0.0f, 0.0f, 0.0f, 0.55f));
    panel = std::make_unique<HudRect>(W, H, glm::vec4(0.02f, 0.02f, 0.03f, 0.82f));
    focusBar = std::make_unique<HudRect>(W, H, glm::vec4(1.0f, 0.95f, 0.85f, 0.16f));
    text = std::make_unique<GuiText>(W, H, fontPath, "", 0.0f, 0.0f, rowScale * u / 1920.0f, 0.95f);
}

void OptionsView::draw(const std::shared_ptr<Shader>& textShader, const std::shared_ptr<Shader>& componentShader)
{
    if (!open)
        return;
    makeDrawing();
    const float Wf = static_cast<float>(W);
    const float Hf = static_cast<float>(H);
    const float rowGlyph = 100.0f * rowScale * u / 1920.0f; // a row's glyph height, pixels
    const float pitch = std::round(linePitch * rowGlyph);
    // The panel: as wide as on a 16:9 window of this height, never wider than the window.
    const float panelWidth = std::min(Wf - 2.0f * rowGlyph, 0.82f * u);
    const float left = std::floor(0.5f * (Wf - panelWidth));
    const float right = left + panelWidth;
    const float top = Hf - std::round(0.5f * rowGlyph);
    const float bottom = std::round(0.5f * rowGlyph);
    const float margin = rowGlyph;
    const float valueColumn = left + std::round(0.58f * panelWidth);
    // Drawn at full brightness: a player who turned the brightness all the way down must
    // still read the way back.
    constexpr float brightness = 1.0f;

    dim->draw(componentShader, brightness, 0.0f, 0.0f, Wf, Hf);
    panel->draw(componentShader, brightness, left, bottom, right, top);

    auto line = [&](const std::string& words, float x, float y, float scale, float alpha) {
        text->setText(words);
        text->x = std::round(x);
        text->y = std::round(y);
        text->scale = scale * u / 1920.0f;
        text->fitFactor = 1.0f;
        text->alpha = alpha;
        text->draw(textShader, brightness);
    };

    const float titleBase = top - margin - 0.8f * 100.0f * titleScale * u / 1920.0f;
    line(title, left + margin, titleBase, titleScale, 0.95f);

    // The footer from the bottom up: the save notice, the keys, the focused row's help.
    const float noticeBase = bottom + margin * 0.6f;
    const float keysBase = noticeBase + pitch;
    const float helpBase = keysBase + pitch;
    if (!notice.empty())
        line(notice, left + margin, noticeBase, rowScale * 0.85f, 0.95f);
    else
        line("Changes are saved in " + realSavePath(), left + margin, noticeBase, rowScale * 0.85f, 0.6f);
    line(keysHelp, left + margin, keysBase, rowScale * 0.85f, 0.75f);
    line(focusedRow().help, left + margin, helpBase, rowScale, 0.95f);

    // The list between the title and the footer, scrolled to keep the focus in view with
    // its section's heading when there is room.
    const float listTop = titleBase - pitch;
    const float listBottom = helpBase + pitch;
    const int shown = std::max(1, static_cast<int>((listTop - listBottom) / pitch) + 1);
    const int focusLine = lineOfFocus();
    const int total = static_cast<int>(lines.size());
    const int wantedFirst = focusLine > 0 && lines[static_cast<size_t>(focusLine - 1)].row < 0 ? focusLine - 1 : focusLine;
    if (wantedFirst < firstLineShown)
        firstLineShown = wantedFirst;
    if (focusLine >= firstLineShown + shown)
        firstLineShown = focusLine - shown + 1;
    firstLineShown = std::clamp(firstLineShown, 0, std::max(0, total - shown));

    const std::vector<OptionRow>& rows = optionRows();
    for (int i = 0; i < shown && firstLineShown + i < total; ++i) {
        const Line& entry = lines[static_cast<size_t>(firstLineShown + i)];
        const float base = listTop - static_cast<float>(i) * pitch;
        if (entry.row < 0) {
            line(sectionHeading(entry.section), left + margin, base, rowScale, 0.55f);
            continue;
        }
        const OptionRow& row = rows[static_cast<size_t>(entry.row)];
        const bool focused = entry.row == focus;
        if (focused)
            focusBar->draw(componentShader, brightness, left + 0.5f * margin, base - 0.45f * rowGlyph,
                           right - 0.5f * margin, base - 0.45f * rowGlyph + pitch);
        line(row.label, left + 2.0f * margin, base, rowScale, focused ? 1.0f : 0.8f);
        const std::string value = valueLine(row);
        line(focused ? "< " + value + " >" : value, valueColumn, base, rowScale, focused ? 1.0f : 0.8f);
    }
    if (firstLineShown > 0)
        line("^", right - 1.5f * margin, listTop, rowScale, 0.7f);
    if (firstLineShown + shown < total)
        line("v", right - 1.5f * margin, listTop - static_cast<float>(shown - 1) * pitch, rowScale, 0.7f);
}
