/*
 * Builds the one table behind the options view and turns its values into steps and text. Numbers
 * and switches alike travel through a row as floats: its get reads one field of a Settings record,
 * and its set converts the float back and stores it. A key press goes through stepOption, which
 * reads the value, asks steppedValue for its neighbour and stores the result, and the view then
 * asks fileText or shownText for the words. The table is built once and only read afterwards, so
 * what changes is held in the record the caller passes in.
 */
#include "player/Options.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace {

// lo, lo + step, ... up to hi, each rounded to the row's decimals so that the values
// match what the file holds.
std::vector<float> range(float lo, float hi, float step)
{
    std::vector<float> values;
    // Rounded, not cut off: 1.8 / 0.1 can come out just under 18 in floats, and truncating would
    // drop the last value. For 0.2 to 2.0 by 0.1 this gives 18 steps and so 19 values. The span
    // should be a whole number of steps, or the last value lands beside hi.
    const int count = static_cast<int>(std::lround((hi - lo) / step));
    // Each value is worked out from lo, not from the one before, so rounding errors don't add up
    // along a long row such as the 100 of mouse_sensitivity. The result is rounded to thousandths
    // in double, which makes 0.2f + 0.1f the float nearest 0.3. Thousandths are enough for a step
    // of 0.125; a step with a fourth decimal would lose it.
    for (int i = 0; i <= count; ++i)
        values.push_back(static_cast<float>(std::round((lo + i * static_cast<double>(step)) * 1000.0) / 1000.0));
    return values;
}

float fromBool(bool on)
{
    return on ? 1.0f : 0.0f;
}

bool toBool(float value)
{
    // Anything but zero counts as on, while fromBool gives back exactly 1 or 0, so a flipped
    // toggle is always one of those two.
    return value != 0.0f;
}

uint32_t toWhole(float value)
{
    // Rounds to the nearest whole number, where a plain cast would turn 1919.99 into 1919. The
    // value must not be negative, since the unsigned result would wrap to a huge number; the lists
    // that use this start at 0 or above.
    return static_cast<uint32_t>(std::lround(value));
}

// Two values of a row are the same when they round alike at a thousandth of their size.
bool same(float a, float b)
{
    // The tolerance is a fixed 0.0001 for b up to 1 in size and grows with b beyond that. At 1920
    // it is 0.192, so neighbouring whole pixels still differ, and at 0.01, the finest step in the
    // table, two neighbours are far apart.
    return std::fabs(a - b) <= 1.0e-4f * std::max(1.0f, std::fabs(b));
}

// The order here is what the player sees: the view starts a new heading whenever the section
// differs from the row before, so a section's rows must stay together or its heading appears
// twice. Designated initializers must follow the order of OptionRow's fields, which is why the
// words come after set. Each list must ascend, because steppedValue takes the first value past the
// current one; the automatic render scale therefore stands before 0.25. A row's get and set must
// name the same field, or a step would never show.
std::vector<OptionRow> makeRows()
{
    // The window's rows step through the sizes and rates monitors have; the others
    // through their key's accepted range, as far as a player would go.
    return {
        {.section = "window", .key = "width", .label = "Window width",
         .help = "The window's width in pixels; needs a new window, so it applies at the next start.",
         .kind = OptionKind::Number, .nextStart = true,
         .values = {640, 800, 1024, 1152, 1280, 1366, 1440, 1600, 1680, 1920, 2560, 3440, 3840, 5120, 7680},
         .unit = " px",
         .get = [](const Settings& s) { return static_cast<float>(s.width); },
         .set = [](Settings& s, float v) { s.width = toWhole(v); }},
        {.section = "window", .key = "height", .label = "Window height",
         .help = "The window's height in pixels; needs a new window, so it applies at the next start.",
         .kind = OptionKind::Number, .nextStart = true,
         .values = {480, 600, 720, 768, 800, 900, 1024, 1050, 1080, 1200, 1440, 1600, 2160, 4320},
         .unit = " px",
         .get = [](const Settings& s) { return static_cast<float>(s.height); },
         .set = [](Settings& s, float v) { s.height = toWhole(v); }},
        {.section = "window", .key = "refresh_rate", .label = "Refresh rate",
         .help = "The monitor's refresh rate in full screen, and the physics steps a second; at the next start.",
         .kind = OptionKind::Number, .nextStart = true,
         .values = {30, 50, 60, 75, 90, 100, 120, 144, 165, 240, 360},
         .unit = " Hz",
         .get = [](const Settings& s) { return static_cast<float>(s.refreshRate); },
         .set = [](Settings& s, float v) { s.refreshRate = toWhole(v); }},
        {.section = "window", .key = "fullscreen", .label = "Full screen",
         .help = "Full screen on the primary monitor instead of a window; at the next start.",
         .kind = OptionKind::Toggle, .nextStart = true,
         .get = [](const Settings& s) { return fromBool(s.fullscreen); },
         .set = [](Settings& s, float v) { s.fullscreen = toBool(v); }},
        {.section = "window", .key = "samples", .label = "Window multisampling",
         .help = "Samples a pixel of the window, for the HUD's edges; 0 is none and cheapest; at the next start.",
         .kind = OptionKind::Number, .nextStart = true,
         .values = {0, 2, 4, 8}, .unit = " samples",
         .get = [](const Settings& s) { return static_cast<float>(s.samples); },
         .set = [](Settings& s, float v) { s.samples = toWhole(v); }},
        {.section = "window", .key = "vsync", .label = "Vertical sync",
         .help = "Wait for the monitor at each frame; off draws as fast as the machine goes.",
         .kind = OptionKind::Toggle, .nextStart = false,
         .get = [](const Settings& s) { return fromBool(s.vsync); },
         .set = [](Settings& s, float v) { s.vsync = toBool(v); }},

        {.section = "camera", .key = "fov", .label = "Field of view",
         .help = "How much of the building you see from top to bottom, in degrees.",
         .kind = OptionKind::Number, .nextStart = false,
         .values = range(30.0f, 120.0f, 5.0f), .unit = " degrees",
         .get = [](const Settings& s) { return s.fov; },
         .set = [](Settings& s, float v) { s.fov = v; }},
        {.section = "camera", .key = "brightness", .label = "Flashlight brightness",
         .help = "How bright the flashlight, the sparks and the HUD are.",
         .kind = OptionKind::Number, .nextStart = false,
         .values = range(0.2f, 2.0f, 0.1f), .decimals = 1, .minDecimals = 1,
         .get = [](const Settings& s) { return s.brightness; },
         .set = [](Settings& s, float v) { s.brightness = v; }},
        {.section = "camera", .key = "head_bob", .label = "Head bob",
         .help = "How far the view sways sideways with each step; the steps keep their rhythm at 0.",
         .kind = OptionKind::Number, .nextStart = false,
         .values = range(0.0f, 1.0f, 0.1f), .decimals = 1, .minDecimals = 1, .percent = true,
         .get = [](const Settings& s) { return s.headBob; },
         .set = [](Settings& s, float v) { s.headBob = v; }},

        {.section = "graphics", .key = "gamma", .label = "Gamma",
         .help = "Brightness of the whole picture. Enter (A) opens the test pattern to set it by eye.",
         .kind = OptionKind::Number, .nextStart = false, .action = OptionAction::Calibrate,
         .values = range(minGamma, maxGamma, 0.05f), .decimals = 2, .minDecimals = 2,
         .get = [](const Settings& s) { return s.gamma; },
         .set = [](Settings& s, float v) { s.gamma = v; }},
        {.section = "graphics", .key = "reduce_flashing", .label = "Reduce flashing",
         .help = "Flickering lights only dim to half, at most 3 times in any second.",
         .kind = OptionKind::Toggle, .nextStart = false,
         .get = [](const Settings& s) { return fromBool(s.reduceFlashing); },
         .set = [](Settings& s, float v) { s.reduceFlashing = toBool(v); }},
        {.section = "graphics", .key = "render_scale", .label = "Render scale",
         .help = "The scene drawn at this share of the window and scaled up; Auto follows the frame rate.",
         .kind = OptionKind::Number, .nextStart = false,
         .values = {autoRenderScale, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f}, .decimals = 3,
         .minDecimals = 1,
         .get = [](const Settings& s) { return s.renderScale; },
         .set = [](Settings& s, float v) { s.renderScale = v; },
         .wordValue = autoRenderScale, .word = "auto"},
        {.section = "graphics", .key = "target_fps", .label = "Target frame rate",
         .help = "With Auto render scale: the frames a second to hold.",
         .kind = OptionKind::Number, .nextStart = false,
         .values = {15, 20, 24, 25, 30, 40, 45, 50, 60, 72, 75, 90, 100, 120, 144, 165, 240}, .unit = " fps",
         .get = [](const Settings& s) { return s.targetFps; },
         .set = [](Settings& s, float v) { s.targetFps = v; }},
        {.section = "graphics", .key = "render_scale_floor", .label = "Lowest render scale",
         .help = "With Auto render scale: the smallest share of the window it may draw at.",
         .kind = OptionKind::Number, .nextStart = false,
         .values = range(minRenderScale, 1.0f, 0.125f), .decimals = 3, .minDecimals = 1,
         .get = [](const Settings& s) { return s.renderScaleFloor; },
         .set = [](Settings& s, float v) { s.renderScaleFloor = v; }},
        {.section = "graphics", .key = "glow_scale", .label = "Glow resolution",
         .help = "The glow's blur at this share of the scene's resolution; lower is cheaper.",
         .kind = OptionKind::Number, .nextStart = false,
         .values = range(minGlowScale, 1.0f, 0.125f), .decimals = 3, .minDecimals = 1,
         .get = [](const Settings& s) { return s.glowScale; },
         .set = [](Settings& s, float v) { s.glowScale = v; }},
        {.section = "graphics", .key = "upscale", .label = "Upscaling",
         .help = "A scene drawn smaller than the window: Sharp keeps its edges, Smooth is the plain filter.",
         .kind = OptionKind::Toggle, .nextStart = false,
         .get = [](const Settings& s) { return fromBool(s.sharpUpscale); },
         .set = [](Settings& s, float v) { s.sharpUpscale = toBool(v); }, .onWord = "sharp", .offWord = "smooth"},
        {.section = "graphics", .key = "show_fps", .label = "Show frame rate",
         .help = "Frames a second and the render scale in the lower left corner.",
         .kind = OptionKind::Toggle, .nextStart = false,
         .get = [](const Settings& s) { return fromBool(s.showFps); },
         .set = [](Settings& s, float v) { s.showFps = toBool(v); }},

        {.section = "controls", .key = "mouse_sensitivity", .label = "Mouse sensitivity",
         .help = "Degrees the view turns for each unit the mouse moves.",
         .kind = OptionKind::Number, .nextStart = false,
         .values = range(0.01f, 1.0f, 0.01f), .decimals = 2, .minDecimals = 2,
         .get = [](const Settings& s) { return s.mouseSensitivity; },
         .set = [](Settings& s, float v) { s.mouseSensitivity = v; }},
        {.section = "controls", .key = "invert_y", .label = "Invert looking up and down",
         .help = "Moving the mouse or the right stick up looks down.",
         .kind = OptionKind::Toggle, .nextStart = false,
         .get = [](const Settings& s) { return fromBool(s.invertY); },
         .set = [](Settings& s, float v) { s.invertY = toBool(v); }},
        {.section = "controls", .key = "toggle_run", .label = "Toggle running",
         .help = "A press of Left Shift switches running on and off instead of holding it.",
         .kind = OptionKind::Toggle, .nextStart = false,
         .get = [](const Settings& s) { return fromBool(s.toggleRun); },
         .set = [](Settings& s, float v) { s.toggleRun = toBool(v); }},
        {.section = "controls", .key = "stick_sensitivity", .label = "Stick sensitivity",
         .help = "Gamepad: degrees a second the view turns with the right stick leaned all the way.",
         .kind = OptionKind::Number, .nextStart = false,
         .values = range(30.0f, maxStickSensitivity, 30.0f), .unit = " degrees/s",
         .get = [](const Settings& s) { return s.stickSensitivity; },
         .set = [](Settings& s, float v) { s.stickSensitivity = v; }},
        {.section = "controls", .key = "stick_dead_zone", .label = "Stick dead zone",
         .help = "Gamepad: how far a stick may lean and still count as at rest.",
         .kind = OptionKind::Number, .nextStart = false,
         .values = range(0.0f, maxStickDeadZone, 0.05f), .decimals = 2, .minDecimals = 1, .percent = true,
         .get = [](const Settings& s) { return s.stickDeadZone; },
         .set = [](Settings& s, float v) { s.stickDeadZone = v; }},

        {.section = "audio", .key = "volume", .label = "Volume",
         .help = "How loud everything is.",
         .kind = OptionKind::Number, .nextStart = false,
         .values = range(0.0f, 1.0f, 0.05f), .decimals = 2, .minDecimals = 1, .percent = true,
         .get = [](const Settings& s) { return s.volume; },
         .set = [](Settings& s, float v) { s.volume = v; }},
        {.section = "audio", .key = "captions", .label = "Captions",
         .help = "Short captions at the bottom of the screen for the sounds that tell something.",
         .kind = OptionKind::Toggle, .nextStart = false,
         .get = [](const Settings& s) { return fromBool(s.captions); },
         .set = [](Settings& s, float v) { s.captions = toBool(v); }},
    };
}

// Prints with the full number of decimals, then strips trailing zeros down to the minimum. With 3
// and 1 decimals, 0.35 goes from "0.350" to "0.35" and 1 from "1.000" to "1.0"; with 2 and 2, the
// gamma stays "1.00".
std::string formatted(float value, int decimals, int minDecimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
    std::string out = text;
    // Text without a point must leave here, as its trailing zeros belong to the number: stripping
    // would make 1920 into 192.
    const size_t point = out.find('.');
    if (point == std::string::npos)
        return out;
    // A length in characters, counting the digits before the point and the point itself. For
    // "1.000" with one decimal to keep it is 1 + 1 + 1 = 3, which leaves "1.0".
    const size_t keep = point + 1 + static_cast<size_t>(minDecimals);
    while (out.size() > keep && out.back() == '0')
        out.pop_back();
    // With a minimum of 0 the loop may strip every decimal and leave "2.", so the bare point goes
    // too.
    if (out.back() == '.')
        out.pop_back();
    return out;
}

} // namespace

const std::vector<OptionRow>& optionRows()
{
    // Built at the first call and kept until the program ends, so references to rows and pointers
    // from findOptionRow stay valid. The view also holds rows by index, which works because the
    // table neither grows nor changes order.
    static const std::vector<OptionRow> rows = makeRows();
    return rows;
}

// Searches by key alone, without the section, so a key has to be unique in the whole table; with
// two alike, the later row could not be found. The comparison is by content, not by pointer.
const OptionRow* findOptionRow(const std::string& key)
{
    for (const OptionRow& row : optionRows())
        if (key == row.key)
            return &row;
    return nullptr;
}

// Also capitalises the words of values for shownText, such as "auto" to "Auto". The pointer must
// not be null.
std::string sectionHeading(const char* section)
{
    std::string heading = section;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold for letters outside ASCII.
    if (!heading.empty())
        heading[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(heading[0])));
    return heading;
}

// Looks for the neighbour by value, not by index, because the settings may hold a number that is
// not in the list. A width of 1300 steps right to 1366 and left to 1280. Only the sign of
// direction counts, and 0 returns the current value.
float steppedValue(const OptionRow& row, float current, int direction)
{
    if (row.kind == OptionKind::Toggle)
        return direction == 0 ? current : fromBool(!toBool(current));
    const std::vector<float>& values = row.values;
    if (direction > 0) {
        // The first value above the current one is the nearest, as the list ascends. Without the
        // test for same, a current value a hair below 0.3 would step to 0.3 and the press would
        // seem to do nothing; with it, the step goes on to 0.4.
        for (float value : values)
            if (value > current && !same(value, current))
                return value;
    } else if (direction < 0) {
        // The same search from the top down, so the first value below the current one is the
        // nearest on the left.
        for (auto it = values.rbegin(); it != values.rend(); ++it)
            if (*it < current && !same(*it, current))
                return *it;
    }
    // No value lies further that way, so the caller gets back the very float it passed in. A width
    // of 8000, above the list's 7680, stays put to the right and steps to 7680 on the left.
    return current;
}

// The tests run from the special case to the general one: a toggle with its own words, a plain
// toggle, a number that has a word, then any other number. Percent and unit play no part here, so
// a volume shown as "35 %" is written as 0.35.
std::string fileText(const OptionRow& row, float value)
{
    // Only onWord is tested, so a row that sets it must set offWord as well.
    if (row.kind == OptionKind::Toggle && row.onWord != nullptr)
        return toBool(value) ? row.onWord : row.offWord;
    if (row.kind == OptionKind::Toggle)
        return toBool(value) ? "true" : "false";
    // An exact comparison works because stepping copies the list's own constant into the record.
    // The test for a word comes first, so wordValue means nothing in a row without one.
    if (row.word != nullptr && value == row.wordValue)
        return row.word;
    // The row's decimals must be enough for its list: render_scale needs three, since 0.375
    // written with two would read back as another value.
    return formatted(value, row.decimals, row.minDecimals);
}

std::string shownText(const OptionRow& row, float value)
{
    if (row.kind == OptionKind::Toggle && row.onWord != nullptr)
        return sectionHeading(toBool(value) ? row.onWord : row.offWord);
    if (row.kind == OptionKind::Toggle)
        return toBool(value) ? "On" : "Off";
    if (row.word != nullptr && value == row.wordValue)
        return sectionHeading(row.word);
    // Scaled by 100 and rounded to a whole number, so 0.35 gives "35 %". This returns before the
    // unit is added, so a percent row's unit is not shown.
    if (row.percent)
        return formatted(value * 100.0f, 0, 0) + " %";
    return formatted(value, row.decimals, row.minDecimals) + row.unit;
}

// Works on whichever record the caller picked and doesn't check it against the row's nextStart.
// The view marks the row as unsaved when this returns true, so a press at the end of a list causes
// no write to the file.
bool stepOption(const OptionRow& row, Settings& record, int direction)
{
    const float current = row.get(record);
    const float next = steppedValue(row, current, direction);
    // Exact equality is right here: at the end of a list steppedValue returns the current float
    // itself, and any real step differs from it.
    if (next == current)
        return false;
    row.set(record, next);
    return true;
}
