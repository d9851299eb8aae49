#pragma once

// Reading the shipped level file in the content tests: its sections in file order with
// their generic keys, and placements as poses (position, then rotation with w first).

#include "physics/Pose.h"

#include <INIReader.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

inline Pose parsePlacementText(const std::string& text)
{
    float v[7] = {0, 0, 0, 0, 0, 0, 0};
    std::sscanf(text.c_str(), "%f %f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
    return Pose(Quat{v[4], v[5], v[6], v[3]}, glm::vec3(v[0], v[1], v[2]));
}

struct LevelFile {
    explicit LevelFile(const std::string& path) : reader(path) {}
    std::string get(const std::string& section, const std::string& key) const { return reader.Get(section, key, ""); }
    INIReader reader;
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
    const LevelFile file(path);
    std::vector<LevelSection> sections;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] != '[' || line.find(']') == std::string::npos)
            continue;
        LevelSection s;
        s.name = line.substr(1, line.find(']') - 1);
        s.type = static_cast<int>(file.reader.GetInteger(s.name, "type", -1));
        s.path = file.reader.Get(s.name, "path", "assets/box.obj");
        s.size = static_cast<int>(file.reader.GetInteger(s.name, "size", 1));
        s.load = static_cast<int>(file.reader.GetInteger(s.name, "load", 1));
        for (int i = 0; i < s.size; ++i)
            if (file.reader.HasValue(s.name, std::to_string(i)))
                s.placements.push_back(parsePlacementText(file.get(s.name, std::to_string(i))));
        sections.push_back(s);
    }
    return sections;
}
