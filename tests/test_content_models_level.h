#pragma once

// The shipped level as the content tests see it, read by the game's own level reader:
// every generic section in the loader's order with its keys, and the placements given.

#include "level/LevelReader.h"
#include "physics/Pose.h"

#include <string>
#include <vector>

// A placement as the game reads it (absent key: the origin), without the game's refusal
// of unusable poses, so that a test can point at the bad one.
inline Pose parsePlacementText(const std::string& text)
{
    return parseTransform(text);
}

struct LevelFile {
    explicit LevelFile(const std::string& path) : reader(path) {}
    std::string get(const std::string& section, const std::string& key) const { return reader.Get(section, key, ""); }
    LevelReader reader;
};

struct LevelSection {
    std::string name;
    int type = -1;
    std::string path;
    int size = 1;
    int load = 1;
    std::vector<Pose> placements; // the keys "0" .. size - 1 that are present
};

inline std::vector<LevelSection> readLevelSections(const std::string& path)
{
    const LevelReader reader(path);
    std::vector<LevelSection> sections;
    for (const std::string& name : reader.Sections()) {
        const GenericSection generic = readGenericSection(reader, name);
        LevelSection s{name, generic.type, generic.path, generic.size, generic.load, {}};
        for (int i = 0; i < s.size; ++i)
            if (reader.HasValue(name, std::to_string(i)))
                s.placements.push_back(parseTransform(reader.Get(name, std::to_string(i), identityPlacement)));
        sections.push_back(s);
    }
    return sections;
}
