#include "level/LevelReader.h"

#include "app/Fatal.h"
#include "physics/Scene.h"

#include <ini.h>

#include <algorithm>
#include <cstdio>
#include <random>

Pose parseTransform(const std::string& text)
{
    float v[7] = {0, 0, 0, 0, 0, 0, 0};
    std::sscanf(text.c_str(), "%f %f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
    return Pose(Quat{v[4], v[5], v[6], v[3]}, glm::vec3(v[0], v[1], v[2]));
}

namespace {

int collectSection(void* user, const char* section, const char* /*name*/, const char* /*value*/)
{
    static_cast<std::set<std::string>*>(user)->insert(section);
    return 1;
}

} // namespace

LevelReader::LevelReader(const std::string& path) : INIReader(path), filePath(path)
{
    // The handler runs once per key, so a section without keys never shows up.
    ini_parse(path.c_str(), collectSection, &sections);
}

Pose readPlacement(const LevelReader& reader, const std::string& section, const std::string& key)
{
    const std::string text = reader.Get(section, key, identityPlacement);
    const Pose pose = parseTransform(text);
    if (!isValidPose(pose))
        fatalError("Invalid placement in " + reader.path() + ": [" + section + "] " + key + " = " + text);
    return pose;
}

GenericSection readGenericSection(const LevelReader& reader, const std::string& section)
{
    const GenericSection defaults;
    GenericSection s;
    s.type = static_cast<int>(reader.GetInteger(section, "type", defaults.type));
    s.path = reader.Get(section, "path", defaults.path);
    s.size = static_cast<int>(reader.GetInteger(section, "size", defaults.size));
    s.load = static_cast<int>(reader.GetInteger(section, "load", defaults.load));
    return s;
}

std::vector<int> choosePlacements(const LevelReader& reader, const std::string& section,
                                  const GenericSection& generic)
{
    std::vector<int> chosen;
    if (generic.load == generic.size) {
        for (int i = 0; i < generic.size; ++i)
            chosen.push_back(i);
        return chosen;
    }
    int load = generic.load;
    const int available = std::max(generic.size, 0);
    if (load > available) {
        std::printf("Level file %s: [%s] asks for load %d with size %d; placing %d.\n", reader.path().c_str(),
                    section.c_str(), generic.load, generic.size, available);
        std::fflush(stdout);
        load = available;
    }
    if (load <= 0)
        return chosen;
    std::random_device device;
    std::mt19937 engine(device());
    std::uniform_int_distribution<int> index(0, generic.size - 1);
    while (static_cast<int>(chosen.size()) < load) {
        int r = index(engine);
        while (std::find(chosen.begin(), chosen.end(), r) != chosen.end())
            r = index(engine);
        chosen.push_back(r);
    }
    return chosen;
}
