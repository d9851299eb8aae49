#include "app/SettingsWriter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace {

// One line of the file: its text and the line end that followed it ("" on the last
// line of a file without a final line end).
struct Line {
    std::string text;
    std::string end;
};

std::vector<Line> splitLines(const std::string& text)
{
    std::vector<Line> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t newline = text.find('\n', start);
        if (newline == std::string::npos) {
            lines.push_back({text.substr(start), ""});
            break;
        }
        size_t contentEnd = newline;
        if (contentEnd > start && text[contentEnd - 1] == '\r')
            --contentEnd;
        lines.push_back({text.substr(start, contentEnd - start), text.substr(contentEnd, newline + 1 - contentEnd)});
        start = newline + 1;
    }
    return lines;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string lowered(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string trimmed(const std::string& s)
{
    size_t first = 0;
    while (first < s.size() && isBlank(s[first]))
        ++first;
    size_t last = s.size();
    while (last > first && isBlank(s[last - 1]))
        --last;
    return s.substr(first, last - first);
}

// The line's text with a UTF-8 byte order mark at the very start of the file left out,
// as the reader does.
std::string withoutMark(const std::string& text, bool firstLine)
{
    if (firstLine && text.rfind("\xEF\xBB\xBF", 0) == 0)
        return text.substr(3);
    return text;
}

// The section a header line names, lowered; empty when the line is no header.
bool headerName(const std::string& line, std::string& name)
{
    const std::string t = trimmed(line);
    if (t.empty() || t[0] != '[')
        return false;
    const size_t close = t.find(']');
    if (close == std::string::npos)
        return false;
    name = lowered(t.substr(1, close - 1));
    return true;
}

// Where the value of a "name = value" line starts and ends (before blanks and an inline
// comment) when its name is key; false for other lines.
bool valueSpan(const std::string& line, const std::string& key, size_t& begin, size_t& end)
{
    if (!line.empty() && isBlank(line[0]))
        return false; // a continuation of the previous value
    const std::string t = trimmed(line);
    if (t.empty() || t[0] == ';' || t[0] == '#' || t[0] == '[')
        return false;
    const size_t separator = line.find_first_of("=:");
    if (separator == std::string::npos || lowered(trimmed(line.substr(0, separator))) != key)
        return false;
    begin = separator + 1;
    while (begin < line.size() && isBlank(line[begin]))
        ++begin;
    end = line.size();
    for (size_t i = begin; i < line.size(); ++i)
        if (line[i] == ';' && i > 0 && isBlank(line[i - 1])) {
            end = i;
            break;
        }
    while (end > begin && isBlank(line[end - 1]))
        --end;
    return true;
}

} // namespace

std::string withSettingReplaced(const std::string& text, const std::string& section, const std::string& key,
                                const std::string& value)
{
    std::vector<Line> lines = splitLines(text);
    const std::string wantedSection = lowered(section);
    const std::string wantedKey = lowered(key);
    // New lines end as the file's first line does.
    const std::string newline = !lines.empty() && lines[0].end == "\r\n" ? "\r\n" : "\n";

    std::string current;
    long firstHeader = -1;
    bool replaced = false;
    for (size_t i = 0; i < lines.size() && !replaced; ++i) {
        const std::string line = withoutMark(lines[i].text, i == 0);
        std::string name;
        if (headerName(line, name)) {
            current = name;
            if (current == wantedSection && firstHeader < 0)
                firstHeader = static_cast<long>(i);
            continue;
        }
        size_t begin = 0;
        size_t end = 0;
        if (current == wantedSection && valueSpan(line, wantedKey, begin, end)) {
            const size_t offset = lines[i].text.size() - line.size();
            // "gamma =" with nothing after it gets its blank before the value.
            const bool needsBlank = begin == end && begin > 0 && !isBlank(line[begin - 1]);
            lines[i].text.replace(offset + begin, end - begin, needsBlank ? " " + value : value);
            replaced = true;
        }
    }

    std::string out;
    if (replaced) {
        for (const Line& l : lines)
            out += l.text + l.end;
        return out;
    }

    const std::string entry = key + " = " + value;
    if (firstHeader >= 0) {
        Line& header = lines[static_cast<size_t>(firstHeader)];
        if (header.end.empty())
            header.end = newline;
        lines.insert(lines.begin() + firstHeader + 1, Line{entry, newline});
        out.clear();
        for (const Line& l : lines)
            out += l.text + l.end;
        return out;
    }
    out = text;
    if (!out.empty() && out.back() != '\n')
        out += newline;
    return out + "[" + section + "]" + newline + entry + newline;
}

std::string saveSetting(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value)
{
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        if (in)
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string updated = withSettingReplaced(text, section, key, value);
    if (updated == text)
        return "";
    // Opening for writing follows a link to the player's own file; the file is replaced
    // in place, so a link stays a link.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return "cannot write " + path + ": " + std::strerror(errno);
    out << updated;
    out.flush();
    if (!out)
        return "cannot write " + path + ": " + std::strerror(errno);
    return "";
}
