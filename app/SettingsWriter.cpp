#include "app/SettingsWriter.h"

#include "level/LevelReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
// comment: a ';' after a blank, and with hashNote a '#' after a blank) when its name is
// key; false for other lines.
bool valueSpan(const std::string& line, const std::string& key, bool hashNote, size_t& begin, size_t& end)
{
    size_t separator = 0;
    if (!isKeyLine(line, separator) || lowered(trimmed(line.substr(0, separator))) != key)
        return false;
    begin = separator + 1;
    while (begin < line.size() && isBlank(line[begin]))
        ++begin;
    end = stopOf(line, begin, "");
    if (hashNote)
        for (size_t i = begin; i < end; ++i)
            if (line[i] == '#' && i > 0 && isBlank(line[i - 1])) {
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

    // The reader takes a '#' after a number as trailing text, so there it is a note the
    // player wrote and it stays; after a word (true, auto) it is part of the value the
    // reader sees, and keeping it would make the new word unreadable.
    char* numberEnd = nullptr;
    std::strtod(value.c_str(), &numberEnd);
    const bool hashNote = numberEnd != value.c_str();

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
        if (current == wantedSection && valueSpan(line, wantedKey, hashNote, begin, end)) {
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

namespace {

// Where path leads: itself, or the file at the end of its chain of links.
struct Target {
    std::string path;
    bool throughLink = false;
};

Target followLinks(const std::string& path)
{
    Target target{path};
    // As many links as the kernel itself follows before it gives up.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(target.path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            break;
        std::string link(static_cast<size_t>(info.st_size) + 256, '\0');
        const ssize_t length = readlink(target.path.c_str(), link.data(), link.size());
        if (length <= 0 || static_cast<size_t>(length) >= link.size())
            break;
        link.resize(static_cast<size_t>(length));
        // A relative link names its target from the folder the link lies in.
        const size_t slash = target.path.rfind('/');
        target.path = link.front() == '/' || slash == std::string::npos ? link : target.path.substr(0, slash + 1) + link;
        target.throughLink = true;
    }
    // By its full name, through no link or "..": the name the player finds it by.
    std::error_code error;
    const std::filesystem::path full = std::filesystem::weakly_canonical(target.path, error);
    if (!error)
        target.path = full.string();
    return target;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

} // namespace

std::string settingsFileTarget(const std::string& path)
{
    return followLinks(path).path;
}

std::string saveSetting(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value)
{
    const Target resolved = followLinks(path);
    const std::string& target = resolved.path;
    const auto failed = [&target](const char* what, int error) {
        return std::string(what) + " " + target + ": " + std::strerror(error);
    };
    // A link into the game's own data (the folder of its level file) leads to the
    // shipped settings, which a player without a file of their own starts with: the
    // installed game's file, never the player's.
    const std::string folder = folderOf(target);
    const std::string levelName = std::filesystem::path(positionsFilePath).filename().string();
    struct stat level;
    if (resolved.throughLink && stat((folder + "/" + levelName).c_str(), &level) == 0)
        return target + " is the game's own file, not the player's";

    std::string text;
    struct stat original;
    const bool exists = stat(target.c_str(), &original) == 0;
    if (exists) {
        std::ifstream in(target, std::ios::binary);
        if (!in)
            return failed("cannot read", errno);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad())
            return failed("cannot read", errno);
    }
    const std::string updated = withSettingReplaced(text, section, key, value);
    if (updated == text)
        return "";
    // A file the player made read-only stays as it is, though its folder would let a new
    // one take its place.
    if (exists && access(target.c_str(), W_OK) != 0)
        return failed("cannot write", errno);

    // A new file beside the old one, renamed over it once it is whole and on the disk: a
    // full disk or a crash leaves either the old file or the new, never a part of one.
    const std::string name = target.substr(target.rfind('/') + 1);
    std::string temporary = folder + "/." + name + ".XXXXXX";
    const int file = mkstemp(temporary.data());
    if (file < 0)
        return failed("cannot write", errno);
    const auto abandon = [&](int error) {
        close(file);
        unlink(temporary.c_str());
        return failed("cannot write", error);
    };
    // The player's own permissions stay with the file, and so does its owner where the
    // game may keep it (root saving a player's file); a new one gets what any new file
    // of theirs gets.
    if (exists) {
        if (fchmod(file, original.st_mode & 07777) != 0)
            return abandon(errno);
        if (original.st_uid != geteuid() || original.st_gid != getegid())
            (void)!fchown(file, original.st_uid, original.st_gid);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        if (fchmod(file, 0666 & ~mask) != 0)
            return abandon(errno);
    }
    for (size_t written = 0; written < updated.size();) {
        const ssize_t n = write(file, updated.data() + written, updated.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return abandon(n < 0 ? errno : ENOSPC);
        written += static_cast<size_t>(n);
    }
    if (fsync(file) != 0)
        return abandon(errno);
    if (close(file) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        return failed("cannot write", error);
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        return failed("cannot write", error);
    }
    // The rename itself reaches the disk with the folder; where a folder cannot be synced
    // (some file systems refuse), the file is in place all the same.
    const int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        fsync(directory);
        close(directory);
    }
    return "";
}
