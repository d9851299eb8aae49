// The level file: read, then every section placed as the game places it (ending at the
// first placement it refuses, with the fatal message) and as the level checker reads
// it (every problem listed, nothing fatal).
#include "FuzzInput.h"

#include "level/LevelReader.h"
#include "physics/Scene.h"

#include <set>
#include <string>

namespace {

// A section may ask for millions of objects, and the game makes them all; here only
// the reading matters, and sections that large are read without placing each object.
constexpr int mostPlaced = 4096;

void expectDistinctPlaces(const std::vector<int>& chosen, const GenericSection& generic)
{
    std::set<int> seen;
    for (int index : chosen)
        if (index < 0 || index >= generic.size || !seen.insert(index).second)
            fuzzFailure("place " + std::to_string(index) + " chosen out of " + std::to_string(generic.size));
    if (static_cast<int>(chosen.size()) != placedCount(generic))
        fuzzFailure("chose " + std::to_string(chosen.size()) + " places where " +
                    std::to_string(placedCount(generic)) + " are placed");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static InputFile input;
    input.write(data, size);
    const LevelReader reader(input.path());

    // The game.
    try {
        for (const std::string& section : reader.Sections()) {
            const GenericSection generic = readGenericSection(reader, section);
            if (generic.type == -1 || placedCount(generic) > mostPlaced)
                continue;
            const std::vector<int> chosen = choosePlacements(reader, section, generic);
            expectDistinctPlaces(chosen, generic);
            for (int index : chosen)
                readPlacement(reader, section, std::to_string(index));
        }
    } catch (const FatalExit&) {
    }

    // The level checker.
    LevelProblems problems;
    for (const std::string& section : reader.Sections()) {
        const GenericSection generic = readGenericSection(reader, section, &problems);
        reader.sectionLine(section);
        if (generic.type == -1 || placedCount(generic) > mostPlaced)
            continue;
        for (int index : choosePlacements(reader, section, generic, &problems)) {
            const Pose pose = readPlacement(reader, section, std::to_string(index), &problems);
            if (!isValidPose(pose))
                fuzzFailure("the checker went on with a pose the physics refuses");
        }
    }
    for (const LevelProblem& problem : problems)
        if (problem.line < 0 || problem.message.empty())
            fuzzFailure("a problem without a line or a message");
    return 0;
}
