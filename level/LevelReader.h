#pragma once

// The level file: where every placed object stands, which model it shows and, for the
// generic sections, what kind of object it is and how many of its candidate places are
// used. Read once, while the start picture is on screen. Placements are seven numbers,
// position x y z then the rotation with w first ("0 0 0 1 0 0 0" is the origin, no turn).
//
// Two readers use these functions: the game, which ends at the first fault it meets
// (a level it cannot build is fatal), and the level checker (tools/levelcheck), which
// hands in a LevelProblems list and gets every fault and doubt of the file in it, each
// with its line, while the reading goes on.

#include "physics/Pose.h"

#include <INIReader.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

inline constexpr const char* positionsFilePath = "assets/positions.ini";
inline constexpr const char* identityPlacement = "0 0 0 1 0 0 0";

// A rotation typed by hand ("0.71 0 0.71 0") is accepted when its length is within this
// fraction of 1, and used normalised; one further off is a typing fault, not a rotation.
inline constexpr float rotationLengthTolerance = 0.01f;

// Seven floats read with "%f %f %f %f %f %f %f" after all seven were set to 0: numbers
// missing at the end stay 0, anything after the seventh is ignored, and the quaternion
// is kept as written (no normalising).
Pose parseTransform(const std::string& text);

// One thing the checker reports: the file's line (0 when the thing is absent from the
// file), the section as written, and what is wrong. A fault stops the game or leaves it
// unwinnable; anything else loads, but probably not as its author meant.
struct LevelProblem {
    int line = 0;
    std::string section;
    std::string message;
    bool fault = false;
};
using LevelProblems = std::vector<LevelProblem>;

// The reader of the level file. Debian's INIReader cannot list its sections, so the
// names are collected with inih's own parser callback: each name once, as written, in
// ascending byte order, and only sections that hold a key. The same pass counts lines,
// so that problems can be reported where they stand. A missing file reads as an empty
// one.
class LevelReader : public INIReader {
public:
    explicit LevelReader(const std::string& path);

    const std::set<std::string>& Sections() const { return sections; }
    const std::string& path() const { return filePath; }

    // Where things stand in the file, 1-based; 0 when absent. Names are compared
    // without regard to case, as the reader does.
    struct KeyLine {
        std::string section; // as written
        std::string key;     // as written
        int line = 0;
    };
    struct SectionHeader {
        std::string name; // as written
        int line = 0;
    };
    const std::vector<KeyLine>& keyLines() const { return keys; }
    // Headers of sections that hold a key, in file order (a name may come twice).
    const std::vector<SectionHeader>& headers() const { return sectionHeaders; }
    // Lines that are neither blank, a comment, a section header nor a key.
    const std::vector<int>& unreadableLines() const { return badLines; }
    int keyLine(const std::string& section, const std::string& key) const;
    int sectionLine(const std::string& section) const;

private:
    std::string filePath;
    std::set<std::string> sections;
    std::vector<KeyLine> keys;
    std::vector<SectionHeader> sectionHeaders;
    std::vector<int> badLines;

    friend struct LevelLineCounter;
};

// The pose of one placement key (absent: the origin). A rotation within
// rotationLengthTolerance of unit length is normalised when the physics would refuse it
// as written. A placement that still cannot be an actor's pose (non-finite numbers, a
// rotation far from unit length, an empty value that reads as all zeros) ends the game
// with a message naming the section and key: the object it stands for cannot exist
// without a pose. With problems given, both are reported there instead and the reading
// goes on (a refused placement then reads as the origin).
Pose readPlacement(const LevelReader& reader, const std::string& section, const std::string& key,
                   LevelProblems* problems = nullptr);

// The generic loader's keys of one section. type -1 means "not a generic section".
// An integer that cannot be read, or lies outside the int range, gives the key's default
// (reported when problems are given).
struct GenericSection {
    int type = -1;
    std::string path = "assets/box.obj";
    int size = 1;
    int load = 1;
};
GenericSection readGenericSection(const LevelReader& reader, const std::string& section,
                                  LevelProblems* problems = nullptr);

// How many objects a section places: every place when load equals size, otherwise load
// distinct ones out of the size it has. A section that asks for more distinct places than
// it has (load above size, or size below 1) could never finish drawing; it gets what it
// has.
int placedCount(const GenericSection& generic);
// The line that says so for such a section; empty for every other.
std::string loadSizeProblem(const LevelReader& reader, const std::string& section, const GenericSection& generic);

// count distinct places out of 0 .. size - 1, in a random order: every ordered choice is
// equally likely. The first count steps of a Fisher-Yates shuffle over places that are
// only written down once moved, so the work and memory follow count, not size.
std::vector<int> drawDistinctPlaces(int size, int count, std::mt19937& engine);

// The placement indices a generic section uses, in the order its objects are made:
// every index 0 .. size - 1 when load equals size, otherwise placedCount distinct
// indices drawn with a fresh MT19937 seeded from the random device, so each run of the
// game chooses anew (no draw at all when nothing is placed). The game prints
// loadSizeProblem once for a section that asks too much; with problems given it is
// reported there instead.
std::vector<int> choosePlacements(const LevelReader& reader, const std::string& section,
                                  const GenericSection& generic, LevelProblems* problems = nullptr);
