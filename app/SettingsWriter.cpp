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

// Where the reader stops looking for one of chars from `from` on: at the first of them,
// or at a ';' after a blank (an inline comment; not at `from` itself), or at the end.
size_t stopOf(const std::string& line, size_t from, const char* chars)
{
    bool afterBlank = false;
    for (size_t i = from; i < line.size(); ++i) {
        if (std::strchr(chars, line[i]) != nullptr || (afterBlank && line[i] == ';'))
            return i;
        afterBlank = isBlank(line[i]);
    }
    return line.size();
}

// Where the text of a line starts: after its leading blanks.
size_t textStart(const std::string& line)
{
    size_t start = 0;
    while (start < line.size() && isBlank(line[start]))
        ++start;
    return start;
}

// The section a header line names, lowered; false when the line is no header. The name
// is what stands between the brackets, blanks and all; an inline comment before the
// closing bracket makes the line unreadable, not a header.
bool headerName(const std::string& line, std::string& name)
{
    const size_t start = textStart(line);
    if (start == line.size() || line[start] != '[')
        return false;
    const size_t close = stopOf(line, start + 1, "]");
    if (close == line.size() || line[close] != ']')
        return false;
    name = lowered(line.substr(start + 1, close - start - 1));
    return true;
}

// Where the separator of a "name = value" (or "name: value") line stands: before any
// inline comment, on a line that does not open like a header; npos for other lines.
size_t separatorOf(const std::string& line)
{
    const size_t start = textStart(line);
    if (start == line.size() || line[start] == '[')
        return std::string::npos;
    const size_t separator = stopOf(line, start, "=:");
    return separator < line.size() && line[separator] != ';' ? separator : std::string::npos;
}

// Whether the reader takes the line as a key with a name.
bool isKeyLine(const std::string& line, size_t& separator)
{
    separator = separatorOf(line);
    return separator != std::string::npos && !trimmed(line.substr(0, separator)).empty();
}

// Where the value of a "name = value" line starts and ends (before blanks and an inline
// comment) when its name is key; false for other lines.
bool valueSpan(const std::string& line, const std::string& key, size_t& begin, size_t& end)
{
    size_t separator = 0;
    if (!isKeyLine(line, separator) || lowered(trimmed(line.substr(0, separator))) != key)
        return false;
    begin = separator + 1;
    while (begin < line.size() && isBlank(line[begin]))
        ++begin;
    end = stopOf(line, begin, "");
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
    // The reader takes a line that starts with a blank as more of the value of the last
    // key read since the last header, whatever stands in it; only without such a key is
    // it a line of its own.
    bool afterKey = false;
    for (size_t i = 0; i < lines.size() && !replaced; ++i) {
        const std::string line = withoutMark(lines[i].text, i == 0);
        const size_t start = textStart(line);
        if (start == line.size() || line[start] == ';' || line[start] == '#')
            continue;
        if (afterKey && start > 0)
            continue;
        std::string name;
        if (headerName(line, name)) {
            current = name;
            afterKey = false;
            if (current == wantedSection && firstHeader < 0)
                firstHeader = static_cast<long>(i);
            continue;
        }
        // A separator with nothing before it still ends the last key's value.
        if (const size_t separator = separatorOf(line); separator != std::string::npos)
            afterKey = !trimmed(line.substr(0, separator)).empty();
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
