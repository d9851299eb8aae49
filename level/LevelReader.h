#pragma once

// The level file: where every placed object stands, which model it shows and, for the
// generic sections, what kind of object it is and how many of its candidate places are
// used. Read once, while the start picture is on screen. Placements are seven numbers,
// position x y z then the rotation with w first ("0 0 0 1 0 0 0" is the origin, no turn).

#include "physics/Pose.h"

#include <INIReader.h>

#include <set>
#include <string>
#include <vector>

inline constexpr const char* positionsFilePath = "assets/positions.ini";
inline constexpr const char* identityPlacement = "0 0 0 1 0 0 0";

// Seven floats read with "%f %f %f %f %f %f %f" after all seven were set to 0: numbers
// missing at the end stay 0, anything after the seventh is ignored, and the quaternion
// is kept as written (no normalising).
Pose parseTransform(const std::string& text);

// The reader of the level file. Debian's INIReader cannot list its sections, so the
// names are collected with inih's own parser callback: each name once, as written, in
// ascending byte order, and only sections that hold a key. A missing file reads as an
// empty one.
class LevelReader : public INIReader {
public:
    explicit LevelReader(const std::string& path);

    const std::set<std::string>& Sections() const { return sections; }
    const std::string& path() const { return filePath; }

private:
    std::string filePath;
    std::set<std::string> sections;
};

// The pose of one placement key (absent: the origin). A placement that cannot be an
// actor's pose (non-finite numbers, a quaternion far from unit length, an empty value
// that reads as all zeros) ends the game with a message naming the section and key:
// the object it stands for cannot exist without a pose.
Pose readPlacement(const LevelReader& reader, const std::string& section, const std::string& key);

// The generic loader's keys of one section. type -1 means "not a generic section".
struct GenericSection {
    int type = -1;
    std::string path = "assets/box.obj";
    int size = 1;
    int load = 1;
};
GenericSection readGenericSection(const LevelReader& reader, const std::string& section);

// The placement indices a generic section uses, in the order its objects are made:
// every index 0 .. size - 1 when load equals size, otherwise load distinct indices drawn
// uniformly from 0 .. size - 1 with a fresh MT19937 seeded from the random device, so
// each run of the game chooses anew (no draw at all when load is 0 or less).
// A section that asks for more distinct places than it has (load above size, or size
// below 1) could never finish drawing; it gets what it has, with one warning line.
std::vector<int> choosePlacements(const LevelReader& reader, const std::string& section,
                                  const GenericSection& generic);
