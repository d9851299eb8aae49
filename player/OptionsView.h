#pragma once

// The options view: every player setting of the settings file in one list over the
// dimmed picture, reached by P or the pad's Start. Up and Down choose a row, Left and
// Right step its value (player/Options.h), Enter acts on a row that has an action (the
// gamma row opens the brightness calibration). The world stands still while it is open
// (app/GameDriver).
//
// A change to a row that can apply at once goes into the live settings, which the frame
// loop applies; a change to a window row (size, rate, full screen) is kept aside and
// applies at the next start. Either is written into the settings file the game read
// (app/SettingsWriter.h), only that key's line, when the focus leaves the row or the view
// closes. A file that cannot be written leaves the values for this run, and the view says
// so in one line.

#include "app/Settings.h"
#include "player/Options.h"

#include <memory>
#include <string>
#include <vector>

class GuiText;
class HudRect;
class Shader;

class OptionsView {
public:
    // The HUD's window size and reference width (hudReferenceWidth).
    OptionsView(int W, int H, float u);
    ~OptionsView();
    OptionsView(const OptionsView&) = delete;
    OptionsView& operator=(const OptionsView&) = delete;

    // Opens the view on the row it last had in focus, or closes it as close does.
    void toggle();
    // Writes a changed row and closes the view.
    void close();
    // Moves the focus by rows (Up -1, Down +1), held at the list's ends; a changed row
    // is written as the focus leaves it.
    void moveFocus(int rows);
    // Steps the row in focus left (-1) or right (+1).
    void change(int direction);
    // Enter on the row in focus: its action, which the caller carries out (a toggle
    // row flips instead and asks nothing).
    OptionAction act();

    // The record a row reads and changes: the live settings, or for the window rows the
    // values for the next start.
    Settings& recordOf(const OptionRow& row);
    const OptionRow& focusedRow() const;
    // The value column of a row as shown: "35 %", "1920 px (at the next start)".
    std::string valueLine(const OptionRow& row);

    // Over the HUD while open; makes its GL objects and text at the first draw.
    void draw(const std::shared_ptr<Shader>& textShader, const std::shared_ptr<Shader>& componentShader);

    bool open = false;
    int focus = 0;          // index into optionRows()
    std::string savePath;   // the settings file the game read
    std::string notice;     // the last failed save; empty while every save went through
    // The window rows' values for the next start, first as this run opened the window.
    Settings nextStart;

private:
    void saveFocusedRow();
    void makeDrawing();
    // The list's lines: a section heading (row -1 with its section) or a row.
    struct Line {
        int row;
        const char* section;
    };
    int lineOfFocus() const;
    // savePath with its links followed, made absolute; found again when savePath changes.
    const std::string& realSavePath();

    int W;
    int H;
    float u;
    bool focusChanged = false; // the row in focus holds a value not written yet
    int firstLineShown = 0;
    std::string realPathOf;
    std::string realPath;
    std::vector<Line> lines;
    std::unique_ptr<HudRect> dim;
    std::unique_ptr<HudRect> panel;
    std::unique_ptr<HudRect> focusBar;
    std::unique_ptr<GuiText> text;
};
