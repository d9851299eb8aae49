/*
 * Reads a level file into poses and object counts, and remembers the line each key came from. The
 * INIReader base parses the values; the constructor then runs inih over the file again just to
 * fill the line lists. readGenericSection gives a section's numbers, choosePlacements turns them
 * into place indices, and readPlacement takes such an index, as a key, to a pose. With a problem
 * list, findings are added to it and reading goes on; without one, a bad pose is fatal, an
 * excessive load is printed, and the rest passes silently.
 */
#include "level/LevelReader.h"

#include "app/Fatal.h"
#include "physics/Finite.h"
#include "physics/Scene.h"

#include <ini.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <unordered_map>

Pose parseTransform(const std::string& text)
{
    // sscanf leaves fields it cannot read untouched, so "1 2 3" gives a rotation of four zeros,
    // which has length 0 and cannot be normalised.
    float v[7] = {0, 0, 0, 0, 0, 0, 0};
    std::sscanf(text.c_str(), "%f %f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
    // The fourth number of the text is the rotation's w, which Quat takes last.
    return Pose(Quat{v[4], v[5], v[6], v[3]}, glm::vec3(v[0], v[1], v[2]));
}

// The state of the line-counting pass: inih asks for the file line by line through
// readLine (as it would through fgets), and reports each key to onKey while the line it
// stands on is the current one.
struct LevelLineCounter {
    explicit LevelLineCounter(LevelReader& reader) : reader(reader) {}

    LevelReader& reader;
    std::FILE* file = nullptr;
    int nextLine = 1;        // the line the next chunk starts on
    int currentLine = 0;     // the line of the chunk inih is working on
    bool currentNeedsKey = false; // the chunk is no blank, comment or header, so it must be a key
    bool currentGaveKey = false;
    // Stays 0 for keys that stand above the first header.
    int lastHeaderLine = 0;
    std::string lastSection;
    bool anyKey = false;

    // Called when inih moves on: a chunk that should have been a key but was not is a
    // line inih could not read.
    void finishLine()
    {
        if (currentNeedsKey && !currentGaveKey)
            reader.badLines.push_back(currentLine);
        currentNeedsKey = false;
        currentGaveKey = false;
    }

    static char* readLine(char* str, int num, void* stream)
    {
        auto& self = *static_cast<LevelLineCounter*>(stream);
        self.finishLine();
        if (std::fgets(str, num, self.file) == nullptr)
            return nullptr;
        const std::string chunk = str;
        const bool startsLine = self.currentLine != self.nextLine;
        self.currentLine = self.nextLine;
        if (!chunk.empty() && chunk.back() == '\n')
            ++self.nextLine;
        if (!startsLine)
            return str; // the rest of a line too long for inih's buffer
        const size_t first = chunk.find_first_not_of(" \t\r\n\f\v");
        if (first == std::string::npos || chunk[first] == ';' || chunk[first] == '#')
            return str;
        // A byte-order mark before the first header still makes a header.
        const size_t bracket = chunk.compare(first, 3, "\xEF\xBB\xBF") == 0 ? first + 3 : first;
        // A '[' with no ']' falls through as a line that needs a key; when inih gets none from it,
        // the line ends up in badLines.
        if (chunk[bracket] == '[' && chunk.find(']', bracket) != std::string::npos) {
            self.lastHeaderLine = self.currentLine;
            return str;
        }
        self.currentNeedsKey = true;
        return str;
    }

    static int onKey(void* user, const char* section, const char* name, const char* /*value*/)
    {
        auto& self = *static_cast<LevelLineCounter*>(user);
        self.currentGaveKey = true;
        // A header is recorded at its section's first key, so a section without keys gets no
        // entry. lastSection starts empty, as does the section name of keys above the first
        // header; anyKey lets those be recorded too.
        if (!self.anyKey || self.lastSection != section) {
            self.reader.sectionHeaders.push_back({section, self.lastHeaderLine});
            self.lastSection = section;
            self.anyKey = true;
        }
        self.reader.sections.insert(section);
        self.reader.keys.push_back({section, name, self.currentLine});
        // inih takes zero from this handler as an error.
        return 1;
    }
};

LevelReader::LevelReader(const std::string& path) : INIReader(path), filePath(path)
{
    std::FILE* file = std::fopen(path.c_str(), "r");
    // The line lists stay empty, and every line lookup then answers 0.
    if (file == nullptr)
        return;
    LevelLineCounter counter{*this};
    counter.file = file;
    ini_parse_stream(LevelLineCounter::readLine, &counter, LevelLineCounter::onKey, &counter);
    // Reading to the end has already closed the last line, and this call then adds nothing; it
    // matters if inih stops earlier.
    counter.finishLine();
    std::fclose(file);
}

// Ignores case, as INIReader's own lookup does. A repeated key gives its first line, and 0 means
// the key was not found.
int LevelReader::keyLine(const std::string& section, const std::string& key) const
{
    for (const KeyLine& k : keys)
        if (strcasecmp(k.section.c_str(), section.c_str()) == 0 && strcasecmp(k.key.c_str(), key.c_str()) == 0)
            return k.line;
    return 0;
}

// An exact match wins over one that differs in case: with [Box] above [box], asking for "box"
// gives the second header's line.
int LevelReader::sectionLine(const std::string& section) const
{
    for (const SectionHeader& h : sectionHeaders)
        if (h.name == section)
            return h.line;
    for (const SectionHeader& h : sectionHeaders)
        if (strcasecmp(h.name.c_str(), section.c_str()) == 0)
            return h.line;
    return 0;
}

namespace {

void report(LevelProblems& problems, int line, const std::string& section, const std::string& message, bool fault)
{
    problems.push_back({line, section, message, fault});
}

bool finiteQuat(const Quat& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// An integer key as INIReader reads it (base prefixes, trailing text ignored), but one
// that does not fit an int is unreadable rather than cut to 32 bits.
int readIntegerKey(const LevelReader& reader, const std::string& section, const std::string& key, int fallback,
                   LevelProblems* problems)
{
    if (!reader.HasValue(section, key))
        return fallback;
    const std::string text = reader.Get(section, key, "");
    // strtoll sets errno on overflow but does not clear it, so an old ERANGE would make a good
    // number look out of range.
    errno = 0;
    char* end = nullptr;
    // Base 0 reads "0x10" as 16 and "010" as 8. "3000000000" fits a long long but not an int, so
    // it yields the fallback.
    const long long value = std::strtoll(text.c_str(), &end, 0);
    const bool readable = end != text.c_str();
    const bool fits = errno != ERANGE && value >= INT_MIN && value <= INT_MAX;
    if (readable && fits)
        return static_cast<int>(value);
    if (problems != nullptr)
        report(*problems, reader.keyLine(section, key), section,
               key + " = " + text + (readable ? " is outside the integer range" : " is not a number") +
                   "; it counts as " + std::to_string(fallback),
               false);
    return fallback;
}

} // namespace

Pose readPlacement(const LevelReader& reader, const std::string& section, const std::string& key,
                   LevelProblems* problems)
{
    const std::string text = reader.Get(section, key, identityPlacement);
    Pose pose = parseTransform(text);
    // Only a finite pose can be mended by scaling its rotation. A lone w of 1.005 has length
    // 1.005, is 0.005 off, and becomes 1.
    if (!isValidPose(pose) && isFinite(pose.p) && finiteQuat(pose.q)) {
        const float length = std::sqrt(pose.q.x * pose.q.x + pose.q.y * pose.q.y + pose.q.z * pose.q.z +
                                       pose.q.w * pose.q.w);
        if (std::abs(length - 1.0f) <= rotationLengthTolerance) {
            pose.q = pose.q.normalized();
            if (problems != nullptr) {
                char note[64];
                std::snprintf(note, sizeof note, "%.4g", double(length));
                report(*problems, reader.keyLine(section, key), section,
                       "placement " + key + " has a rotation of length " + note + "; it is used normalised", false);
            }
        }
    }
    if (isValidPose(pose))
        return pose;
    const std::string message = "Invalid placement in " + reader.path() + ": [" + section + "] " + key + " = " + text;
    // fatalError must not return, since the next statement dereferences the null list.
    if (problems == nullptr)
        fatalError(message);
    report(*problems, reader.keyLine(section, key), section,
           "placement " + key + " = " + text +
               " cannot be a pose (seven finite numbers, a rotation of length 1 within 1 %)",
           true);
    return Pose();
}

GenericSection readGenericSection(const LevelReader& reader, const std::string& section, LevelProblems* problems)
{
    const GenericSection defaults;
    GenericSection s;
    s.type = readIntegerKey(reader, section, "type", defaults.type, problems);
    s.path = reader.Get(section, "path", defaults.path);
    s.size = readIntegerKey(reader, section, "size", defaults.size, problems);
    s.load = readIntegerKey(reader, section, "load", defaults.load, problems);
    return s;
}

// The result is never negative nor above size: size 5 with load 9 gives 5, with load -2 gives 0,
// and size -3 gives 0 for any load.
int placedCount(const GenericSection& generic)
{
    const int available = std::max(generic.size, 0);
    if (generic.load == generic.size)
        return available;
    return std::clamp(generic.load, 0, available);
}

std::string loadSizeProblem(const LevelReader& reader, const std::string& section, const GenericSection& generic)
{
    // Only a load above the available places is a problem; a negative load places nothing and gets
    // no message.
    if (generic.load == generic.size || generic.load <= std::max(generic.size, 0))
        return "";
    return "Level file " + reader.path() + ": [" + section + "] asks for load " + std::to_string(generic.load) +
           " with size " + std::to_string(generic.size) + "; placing " + std::to_string(placedCount(generic)) + ".";
}

// A Fisher-Yates shuffle stopped after count steps, storing only the places that changed, so the
// work grows with count and not with size. With size 5 and draws 3 and 3, the first picks 3 and
// puts 0 there; the second picks that 0, giving {3, 0}.
std::vector<int> drawDistinctPlaces(int size, int count, std::mt19937& engine)
{
    std::vector<int> chosen;
    count = std::clamp(count, 0, std::max(size, 0));
    chosen.reserve(static_cast<size_t>(count));
    // moved[i] is what stands at place i of the shuffled list once it is no longer i.
    std::unordered_map<int, int> moved;
    // The cap limits the buckets reserved up front; beyond it the map grows as needed.
    moved.reserve(static_cast<size_t>(std::min(count, 1 << 16)) * 2);
    auto at = [&](int i) {
        const auto found = moved.find(i);
        return found == moved.end() ? i : found->second;
    };
    for (int i = 0; i < count; ++i) {
        // Starting at i leaves out the places already settled, and count being at most size keeps
        // the range non-empty.
        const int j = std::uniform_int_distribution<int>(i, size - 1)(engine);
        // Must be read before the next line overwrites place j.
        const int picked = at(j);
        moved[j] = at(i);
        chosen.push_back(picked);
    }
    return chosen;
}

std::vector<int> choosePlacements(const LevelReader& reader, const std::string& section,
                                  const GenericSection& generic, LevelProblems* problems)
{
    std::vector<int> chosen;
    const int count = placedCount(generic);
    // Equal load and size place everything in index order, with no random draw.
    if (generic.load == generic.size) {
        for (int i = 0; i < count; ++i)
            chosen.push_back(i);
        return chosen;
    }
    if (const std::string warning = loadSizeProblem(reader, section, generic); !warning.empty()) {
        if (problems != nullptr) {
            const int line = reader.keyLine(section, "load");
            // A load that was not written in the file has no line, so the section's header line is
            // used instead.
            report(*problems, line != 0 ? line : reader.sectionLine(section), section, warning, false);
        } else {
            std::printf("%s\n", warning.c_str());
            std::fflush(stdout);
        }
    }
    if (count <= 0)
        return chosen;
    std::random_device device;
    // Seeded anew on each call, so the same section may get different places next time.
    std::mt19937 engine(device());
    return drawDistinctPlaces(generic.size, count, engine);
}
