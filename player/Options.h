#pragma once

// The player's settings as rows of the options view: one table, one row a key of the
// settings file, grouped by the file's sections. Each row says what the player reads
// (label, help line), the values Left and Right step through (a range with its step, or
// a list), how the value is written into the file, and whether it takes effect at once
// or needs a new window. The view draws and navigates the table with one loop each; a
// new setting is one new row.
//
// A row changes the record it is given: the live settings for the rows that take effect
// at once (the frame loop applies them, app/GameDriver), a record of values for the
// next start for the rows that need a new window (the window keeps the size it opened
// with meanwhile).

#include "app/Settings.h"

#include <string>
#include <vector>

enum class OptionKind {
    Toggle, // on or off
    Number, // one of the row's values
};

enum class OptionAction {
    None,
    Calibrate, // Enter opens the brightness calibration
};

struct OptionRow {
    const char* section; // as the file's header names it: "window", "camera", ...
    const char* key;     // as the file names it: "mouse_sensitivity"
    const char* label;   // as the player reads it: "Mouse sensitivity"
    const char* help;    // one line for the row in focus
    OptionKind kind;
    bool nextStart;      // needs a new window: saved, applied at the next start
    OptionAction action = OptionAction::None;
    std::vector<float> values{}; // Number: the values Left and Right step through, ascending
    int decimals = 0;     // at most this many decimals in the file and on screen ...
    int minDecimals = 0;  // ... and at least this many
    const char* unit = ""; // shown after the number: " px", " Hz"
    bool percent = false;  // shown as a whole per cent of 1: volume 0.35 is "35 %"
    float (*get)(const Settings&) = nullptr;
    void (*set)(Settings&, float) = nullptr;
    // The value shown as this word instead of a number (render_scale's 0 is "auto").
    float wordValue = -1.0f;
    const char* word = nullptr;
    // Toggle: the words the file has for on and off, when not "true" and "false".
    const char* onWord = nullptr;
    const char* offWord = nullptr;
};

// The rows in the order the view lists them, grouped by section.
const std::vector<OptionRow>& optionRows();

// The row of this key, or null.
const OptionRow* findOptionRow(const std::string& key);

// The section's heading as the view shows it: "window" -> "Window".
std::string sectionHeading(const char* section);

// The value one step to the right (+1) or left (-1) of the current one, held at the
// row's ends; a value between two of the row's values steps to the neighbour on that
// side; a toggle flips whichever way.
float steppedValue(const OptionRow& row, float current, int direction);

// The value as the file writes it: "true", "0.35", "auto", "sharp", "1.00" (the gamma).
std::string fileText(const OptionRow& row, float value);

// The value as the view shows it: "On", "35 %", "Auto", "Sharp", "1280 px".
std::string shownText(const OptionRow& row, float value);

// Steps the row's value in settings by direction (a toggle flips); returns whether the
// value changed.
bool stepOption(const OptionRow& row, Settings& settings, int direction);
