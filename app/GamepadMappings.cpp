#include "app/GamepadMappings.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <vector>

namespace {

// GLFW reads a mapping line into a buffer of 1024 bytes and a name into one of 128, and
// skips longer ones without a word; they count as malformed here.
constexpr size_t longestLine = 1023;
constexpr size_t longestName = 127;
// The community database holds a few thousand lines in well under a megabyte; anything
// this large is not a mappings file.
constexpr uintmax_t largestFile = 16 * 1024 * 1024;

constexpr std::string_view elements[] = {
    "a",      "b",         "x",          "y",        "back",         "start",         "guide",
    "leftshoulder", "rightshoulder", "leftstick", "rightstick", "dpup", "dpright", "dpdown",
    "dpleft", "lefttrigger", "righttrigger", "leftx",  "lefty",        "rightx",        "righty",
};

bool allDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(uint8_t(c)); });
}

// b3, a2, +a2, -a2, a2~, h0.4
bool isInput(std::string_view value)
{
    if (!value.empty() && (value.front() == '+' || value.front() == '-'))
        value.remove_prefix(1);
    if (value.size() < 2)
        return false;
    const char kind = value.front();
    value.remove_prefix(1);
    if (kind == 'b')
        return allDigits(value);
    if (kind == 'a') {
        if (value.back() == '~')
            value.remove_suffix(1);
        return allDigits(value);
    }
    if (kind == 'h') {
        const size_t dot = value.find('.');
        return dot != std::string_view::npos && allDigits(value.substr(0, dot)) && allDigits(value.substr(dot + 1));
    }
    return false;
}

std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t comma = line.find(',', start);
        parts.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            return parts;
        start = comma + 1;
    }
}

bool wellFormed(std::string_view line)
{
    if (line.size() > longestLine)
        return false;
    const std::vector<std::string_view> parts = fields(line);
    if (parts.size() < 3)
        return false;
    const std::string_view guid = parts[0];
    if (guid.size() != 32 || !std::all_of(guid.begin(), guid.end(), [](char c) { return std::isxdigit(uint8_t(c)); }))
        return false;
    if (parts[1].empty() || parts[1].size() > longestName)
        return false;
    bool mapsSomething = false;
    for (size_t i = 2; i < parts.size(); ++i) {
        const std::string_view field = parts[i];
        if (field.empty())
            continue; // the customary trailing comma
        const size_t colon = field.find(':');
        if (colon == 0 || colon == std::string_view::npos || colon + 1 == field.size())
            return false;
        const std::string_view key = field.substr(0, colon);
        if (!std::all_of(key.begin(), key.end(), [](char c) { return std::isalnum(uint8_t(c)); }))
            return false;
        if (std::find(std::begin(elements), std::end(elements), key) != std::end(elements)) {
            if (!isInput(field.substr(colon + 1)))
                return false;
            mapsSomething = true;
        }
        // platform, crc, hint and the newer elements GLFW does not use pass as they are.
    }
    return mapsSomething;
}

// GLFW reports through its one error callback, which the game does not otherwise use.
bool glfwComplained = false;
void noteGlfwError(int /*code*/, const char* /*description*/)
{
    glfwComplained = true;
}

} // namespace

std::string wellFormedMappings(const std::string& text, int& rejected)
{
    rejected = 0;
    std::string kept;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        // GLFW ends a line at a carriage return wherever it stands, and at a NUL byte.
        if (line.find_first_of(std::string("\r\0", 2)) == std::string::npos && wellFormed(line)) {
            kept += line;
            kept += '\n';
        } else {
            ++rejected;
        }
    }
    return kept;
}

bool loadGamepadMappings(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return false;
    const auto size = std::filesystem::is_regular_file(path, error) ? std::filesystem::file_size(path, error) : 0;
    std::ifstream file(path, std::ios::binary);
    std::string text(error ? 0 : std::min<uintmax_t>(size, largestFile + 1), '\0');
    if (!file || error || size > largestFile || !file.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        std::printf("Ignored the gamepad mappings in %s: not a mappings file\n", path.c_str());
        std::fflush(stdout);
        return false;
    }

    int rejected = 0;
    const std::string mappings = wellFormedMappings(text, rejected);
    if (rejected > 0) {
        std::printf("Ignored %d malformed line%s of the gamepad mappings in %s\n", rejected, rejected == 1 ? "" : "s",
                    path.c_str());
        std::fflush(stdout);
    }
    if (mappings.empty())
        return false;

    glfwComplained = false;
    const GLFWerrorfun previous = glfwSetErrorCallback(noteGlfwError);
    const bool updated = glfwUpdateGamepadMappings(mappings.c_str()) == GLFW_TRUE;
    glfwSetErrorCallback(previous);
    return updated && !glfwComplained;
}
