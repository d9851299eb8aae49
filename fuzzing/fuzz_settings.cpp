// The settings file: any bytes read into values within the game's bounds; and the one
// key the game writes back: written, then read, it gives the value written, and every
// other line of the file stays as it was.
#include "FuzzInput.h"

#include "app/Settings.h"
#include "app/SettingsWriter.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <INIReader.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void expectWithin(float value, float low, float high, const char* name)
{
    if (!(value >= low && value <= high))
        fuzzFailure(std::string(name) + " read as " + std::to_string(value));
}

void expectInBounds(const Settings& s)
{
    if (s.width < 1 || s.width > maxWindowSide || s.height < 1 || s.height > maxWindowSide)
        fuzzFailure("a window side out of bounds");
    if (s.refreshRate < 1 || s.refreshRate > maxRefreshRate)
        fuzzFailure("a refresh rate out of bounds");
    if (s.samples != 0 && s.samples != 2 && s.samples != 4 && s.samples != 8)
        fuzzFailure("a window sample count other than 0, 2, 4 or 8");
    if (!(s.fov > 0.0f && s.fov < 180.0f))
        fuzzFailure("a field of view out of bounds");
    if (!std::isfinite(s.brightness))
        fuzzFailure("a brightness that is not finite");
    expectWithin(s.mouseSensitivity, 1e-30f, maxMouseSensitivity, "mouse_sensitivity");
    expectWithin(s.volume, 0.0f, 1.0f, "volume");
    if (!s.adaptiveScale())
        expectWithin(s.renderScale, minRenderScale, 1.0f, "render_scale");
    expectWithin(s.glowScale, minGlowScale, 1.0f, "glow_scale");
    expectWithin(s.targetFps, 1e-30f, maxTargetFps, "target_fps");
    expectWithin(s.renderScaleFloor, minRenderScale, 1.0f, "render_scale_floor");
    expectWithin(s.gamma, minGamma, maxGamma, "gamma");
    expectWithin(s.headBob, 0.0f, 1.0f, "head_bob");
    expectWithin(s.stickSensitivity, 1e-30f, maxStickSensitivity, "stick_sensitivity");
    expectWithin(s.stickDeadZone, 0.0f, maxStickDeadZone, "stick_dead_zone");
}

// The lines of a text, each with its line end.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t newline = text.find('\n', start);
        const size_t end = newline == std::string::npos ? text.size() : newline + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

// After the write, the file is the old one with one line's value replaced, or with the
// key's line added (after its section's header, or with the header at the end); the
// line before an added one may only have gained its line end.
void expectOtherLinesKept(const std::string& before, const std::string& after, const std::string& value)
{
    const std::vector<std::string> old = linesOf(before);
    const std::vector<std::string> now = linesOf(after);
    size_t head = 0;
    while (head < old.size() && head < now.size() && old[head] == now[head])
        ++head;
    size_t tail = 0;
    while (tail < old.size() - head && tail < now.size() - head &&
           old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    const size_t oldChanged = old.size() - head - tail;
    const size_t newChanged = now.size() - head - tail;
    if (oldChanged > 1 || newChanged > 3 || newChanged < oldChanged)
        fuzzFailure("the write changed " + std::to_string(oldChanged) + " lines into " + std::to_string(newChanged));
    if (newChanged == 0)
        return; // the value was there already
    bool valueWritten = false;
    for (size_t i = head; i < head + newChanged; ++i)
        valueWritten = valueWritten || now[i].find(value) != std::string::npos;
    if (!valueWritten)
        fuzzFailure("the changed lines do not hold the value");
    if (oldChanged == 1 && newChanged > 1) {
        // Only the last line of a file without a final line end may change this way.
        const std::string& changed = old[head];
        if (head + 1 != old.size() || changed.back() == '\n' || now[head].rfind(changed, 0) != 0)
            fuzzFailure("a line other than the value's was rewritten");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static InputFile input;
    FuzzedDataProvider provider(data, size);
    // The gamma the calibration saves, always written with two decimals.
    const int hundredths = provider.ConsumeIntegralInRange<int>(50, 250);
    const std::string text = provider.ConsumeRemainingBytesAsString();

    input.write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    expectInBounds(readSettingsFile(input.path()));

    // The reader takes a line in pieces of 199 bytes, each read as a line of its own,
    // and a line ends for it at a NUL byte; the writer follows a file's own lines. Files
    // with such lines are written without a fault, but what reads back is not checked.
    bool linesTheReaderTakesWhole = text.find('\0') == std::string::npos;
    for (size_t start = 0; start < text.size() && linesTheReaderTakesWhole;) {
        const size_t newline = text.find('\n', start);
        const size_t end = newline == std::string::npos ? text.size() : newline + 1;
        linesTheReaderTakesWhole = end - start <= 199;
        start = end;
    }

    char value[16];
    std::snprintf(value, sizeof value, "%.2f", hundredths / 100.0);
    const std::string written = withSettingReplaced(text, "graphics", "gamma", value);
    if (!linesTheReaderTakesWhole)
        return 0;
    expectOtherLinesKept(text, written, value);
    input.write(reinterpret_cast<const uint8_t*>(written.data()), written.size());
    const Settings read = readSettingsFile(input.path());
    expectInBounds(read);
    if (std::lround(read.gamma * 100.0f) != hundredths)
        fuzzFailure(std::string("wrote gamma = ") + value + ", read " + std::to_string(read.gamma));
    // Writing the same value again changes nothing.
    if (withSettingReplaced(written, "graphics", "gamma", value) != written)
        fuzzFailure("writing the value the file holds changed the file");
    return 0;
}
