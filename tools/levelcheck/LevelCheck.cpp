/*
 * Checks a level file without playing it and reports what would stop it loading, what is skipped
 * or misplaced, and whether it can be won. checkLevel makes one Checker, whose run() looks at the
 * names, then the puzzle sections, then every section as a generic one. These steps share a
 * problem list, object tallies and a queue of model jobs. The queue is built in one go afterwards,
 * and the last check judges from all that came before, so the order matters. formatReport turns
 * the sorted result into text with a closing verdict.
 */
#include "tools/levelcheck/LevelCheck.h"

#include "tools/levelcheck/ModelCheck.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <map>
#include <set>
#include <strings.h>

namespace {

// Gives one spelling to names that differ only in case, for use as map keys. The unsigned char
// matters: tolower is undefined for a negative char.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

bool sameName(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// A placement key of a generic section: the decimal form of an index, no sign, no
// leading zeros.
bool indexKey(const std::string& key, int& index)
{
    // Ten digits are enough for INT_MAX and too few to overflow stoll. So 0 and 2147483647 pass,
    // 2147483648 fails the range check below, and 007 and -1 are refused here. On failure index
    // keeps its old value.
    if (key.empty() || key.size() > 10 || (key.size() > 1 && key[0] == '0') ||
        !std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    const long long value = std::stoll(key);
    if (value > INT_MAX)
        return false;
    index = static_cast<int>(value);
    return true;
}

// The five sections of the puzzle objects, which the game reads whatever they hold.
struct SpecialSection {
    const char* name;
    // How warnings name the object.
    const char* what;
    // The keys that must each hold a placement; a missing one is warned about.
    std::vector<const char*> placements;
    std::vector<std::pair<const char*, const char*>> paths; // key, default
    ModelJob::Kind kind;
};

// Built on first use and kept for the whole run, so the reference handed out stays valid.
const std::vector<SpecialSection>& specialSections()
{
    static const std::vector<SpecialSection> sections = {
        {"ElevatorDoors", "the elevator's doors", {"0"},
         {{"pathLeft", "assets/objects/elevator_left_doors.obj"}, {"pathRight", "assets/objects/elevator_right_doors.obj"}},
         ModelJob::Kind::ElevatorDoors},
        {"Resistance", "the resistor copy", {"shown", "hidden"}, {{"path", "assets/objects/resistance.obj"}},
         ModelJob::Kind::PartCopy},
        {"ElectricBox", "the switch box", {"0"}, {{"path", "assets/objects/electric_box.obj"}},
         ModelJob::Kind::ElectricBox},
        {"Button", "the button copy", {"shown", "hidden"}, {{"path", "assets/objects/button.obj"}},
         ModelJob::Kind::PartCopy},
        {"ButtonPanel", "the button panel", {"0"}, {{"path", "assets/objects/button_panel.obj"}},
         ModelJob::Kind::ButtonPanel},
    };
    return sections;
}

bool isSpecial(const std::string& section)
{
    return std::any_of(specialSections().begin(), specialSections().end(),
                       [&](const SpecialSection& s) { return sameName(s.name, section); });
}

// A model job with where to report it.
struct PlacedJob {
    ModelJob job;
    std::string section;
    // Runs parallel to job.paths: checkModels uses a path's position to find its line.
    std::vector<int> lines; // one per path: the path key's line, else the section's
};

// Good for one run(): the tallies and the job queue only grow, and a second run would count
// everything twice.
class Checker {
public:
    explicit Checker(const std::string& path) : path(path), reader(path) {}

    LevelCheck run()
    {
        // Only a warning, and the checks go on as for an empty level. The faults about the missing
        // resistor and button then follow in checkWinnable.
        if (!std::filesystem::exists(path))
            warn(0, "", "the file does not exist; the game reads it as an empty level");
        for (int line : reader.unreadableLines())
            warn(line, "", "this line is neither a section, a key nor a comment; the game skips it");
        checkNames();
        for (const SpecialSection& special : specialSections())
            checkSpecial(special);
        // The puzzle sections pass through here as well, since the generic reading goes by section
        // and not by purpose. isSpecial keeps them from being blamed for having no type.
        for (const std::string& section : reader.Sections())
            checkGeneric(section);
        checkModels();
        checkWinnable();
        std::stable_sort(result.problems.begin(), result.problems.end(),
                         [](const LevelProblem& a, const LevelProblem& b) { return a.line < b.line; });
        // Sections whose names differ only in case are read twice with the same keys:
        // one report per fault is enough.
        LevelProblems once;
        for (const LevelProblem& p : result.problems)
            if (std::none_of(once.begin(), once.end(), [&](const LevelProblem& q) {
                    return q.line == p.line && q.fault == p.fault && q.message == p.message &&
                           sameName(q.section, p.section);
                }))
                once.push_back(p);
        result.problems = std::move(once);
        return result;
    }

private:
    // Something the game puts up with: it is listed but does not count against loading or winning.
    void warn(int line, const std::string& section, const std::string& message)
    {
        result.problems.push_back({line, section, message, false});
    }
    // Something that spoils the level. Entered before checkWinnable it means the level does not
    // load; entered there, that it cannot be won.
    void fault(int line, const std::string& section, const std::string& message)
    {
        result.problems.push_back({line, section, message, true});
    }

    int lineOf(const std::string& section, const std::string& key) const
    {
        const int line = reader.keyLine(section, key);
        return line != 0 ? line : reader.sectionLine(section);
    }

    // Sections whose names differ only in case, and keys given twice in one section:
    // the reader joins both, which is rarely what the author meant.
    void checkNames()
    {
        // Keyed by the lower-case name, holding the spelling and line met first.
        std::map<std::string, std::pair<std::string, int>> firstSpelling;
        std::set<std::string> reported;
        for (const LevelReader::SectionHeader& header : reader.headers()) {
            const auto [found, added] = firstSpelling.try_emplace(lower(header.name), header.name, header.line);
            // With the headers [Door], [door], [door], [Door] only the second is reported: the
            // first is new, the third already reported, and the fourth spelled like the first.
            if (added || found->second.first == header.name || !reported.insert(header.name).second)
                continue;
            warn(header.line, header.name,
                 "differs from [" + found->second.first + "] (line " + std::to_string(found->second.second) +
                     ") only in case: the two share their keys, and a generic section is loaded once for each name");
        }
        std::map<std::pair<std::string, std::string>, int> firstLine;
        for (const LevelReader::KeyLine& key : reader.keyLines()) {
            const auto [found, added] = firstLine.try_emplace({lower(key.section), lower(key.key)}, key.line);
            if (!added)
                warn(key.line, key.section,
                     key.key + " is given again (first on line " + std::to_string(found->second) +
                         "); the values are joined and the first one counts");
        }
    }

    // Queues a model job even when the section is missing, with the default paths.
    void checkSpecial(const SpecialSection& special)
    {
        const std::string name = special.name;
        for (const char* key : special.placements) {
            // A placement that is there but cannot be read is reported by readPlacement itself,
            // straight into the same list.
            if (!reader.HasValue(name, key))
                warn(reader.sectionLine(name), name,
                     std::string("no placement ") + key + ": " + special.what + " would stand at the origin");
            else
                readPlacement(reader, name, key, &result.problems);
        }
        PlacedJob placed;
        placed.job.kind = special.kind;
        placed.section = name;
        for (const auto& [key, fallback] : special.paths) {
            // Paths and lines are added in pairs to keep them in step.
            placed.job.paths.push_back(reader.Get(name, key, fallback));
            placed.lines.push_back(lineOf(name, key));
        }
        jobs.push_back(placed);
        // A part copy stands for two objects, one at the shown and one at the hidden placement.
        // The elevator's doors count as one, although they have two models.
        result.objectCount += special.kind == ModelJob::Kind::PartCopy ? 2 : 1;
    }

    void checkGeneric(const std::string& section)
    {
        const GenericSection generic = readGenericSection(reader, section, &result.problems);
        const int typeLine = lineOf(section, "type");
        // The key is kept as written because the reader is asked for it by name later. Of a
        // repeated index only the first is taken; checkNames has reported the others.
        std::vector<std::pair<int, std::string>> indices; // index, key as written, in file order
        std::set<int> seen;
        for (const LevelReader::KeyLine& key : reader.keyLines()) {
            int index = 0;
            if (sameName(key.section, section) && indexKey(key.key, index) && seen.insert(index).second)
                indices.emplace_back(index, key.key);
        }
        if (generic.type == -1) {
            const bool typeGiven = reader.HasValue(section, "type"); // unreadable: reported already
            // A section without a type is worth a warning only if it looks meant to place
            // something, by an index key or a path. One holding neither is passed over in silence.
            if (!typeGiven && !isSpecial(section) && (!indices.empty() || reader.HasValue(section, "path")))
                warn(reader.sectionLine(section), section, "has no type: the game skips the whole section");
            return;
        }
        if (generic.type == 3 || generic.type == 5) {
            warn(typeLine, section, "type " + std::to_string(generic.type) + " makes nothing");
            return;
        }
        if (generic.type < 0 || generic.type > 9) {
            warn(typeLine, section, "unknown type code " + std::to_string(generic.type) + ": the section makes nothing");
            return;
        }
        // The message carries its own section in brackets, which is cut off up to the first
        // closing one because formatReport prints the section itself. The branches are exclusive,
        // so one warning at most comes out; when load and size are equal and negative, it points
        // at size.
        const std::string tooMany = loadSizeProblem(reader, section, generic);
        if (!tooMany.empty())
            warn(lineOf(section, "load"), section, tooMany.substr(tooMany.find("] ") + 2));
        else if (generic.load < 0 && generic.load != generic.size)
            warn(lineOf(section, "load"), section, "load " + std::to_string(generic.load) + " places nothing");
        else if (generic.size < 0 && generic.load == generic.size)
            warn(lineOf(section, "size"), section, "size " + std::to_string(generic.size) + " places nothing");

        const int count = placedCount(generic);
        for (const auto& [index, key] : indices) {
            // Indices start at 0: with size 3, placements 0, 1 and 2 are read and placement 3 is
            // reported as unused.
            if (index < generic.size)
                readPlacement(reader, section, key, &result.problems);
            else
                warn(reader.keyLine(section, key), section,
                     "placement " + key + " is never used: size is " + std::to_string(generic.size));
        }
        // A section that places nothing adds neither objects nor a model job, so its model file is
        // not looked at.
        if (count <= 0)
            return;
        result.objectCount += count;
        // Only objects really placed are tallied; checkWinnable relies on this.
        placedOfType[generic.type] += count;
        checkMissingPlacements(section, generic, seen);
        PlacedJob placed;
        placed.job.kind = ModelJob::Kind::Generic;
        placed.job.type = generic.type;
        placed.job.paths.push_back(generic.path);
        placed.section = section;
        placed.lines.push_back(lineOf(section, "path"));
        // A section read twice under two spellings yields the same job with the same line, and
        // building it once will do. Two separate sections sharing a model differ in their lines,
        // so both stay and each gets its own report.
        const bool built = std::any_of(jobs.begin(), jobs.end(), [&](const PlacedJob& other) {
            return other.job.kind == placed.job.kind && other.job.type == placed.job.type &&
                   other.job.paths == placed.job.paths && other.lines == placed.lines;
        });
        if (!built)
            jobs.push_back(placed);
    }

    void checkMissingPlacements(const std::string& section, const GenericSection& generic, const std::set<int>& seen)
    {
        // Indices at or past size do not fill a gap, so they are left out of the count.
        const long long used =
            std::count_if(seen.begin(), seen.end(), [&](int index) { return index < generic.size; });
        // With nothing placed at all, one general warning replaces the list of numbers.
        if (used == 0) {
            warn(reader.sectionLine(section), section, "has no placements: its objects would stand at the origin");
            return;
        }
        const long long missing = generic.size - used;
        if (missing <= 0)
            return;
        std::string list;
        int listed = 0;
        // Names at most eight gaps. With size 12 and only 0 and 1 given, ten are missing: 2 to 9
        // are listed, followed by "and 2 more".
        for (int i = 0; i < generic.size && listed < 8; ++i)
            if (!seen.count(i)) {
                list += (listed++ == 0 ? "" : ", ") + std::to_string(i);
            }
        if (missing > listed)
            list += " and " + std::to_string(missing - listed) + " more";
        warn(reader.sectionLine(section), section,
             "no placement " + list + ": an object placed there would stand at the origin");
    }

    void checkModels()
    {
        // Copied in the order of jobs, so that results[i] belongs to jobs[i] below.
        std::vector<ModelJob> modelJobs;
        for (const PlacedJob& placed : jobs)
            modelJobs.push_back(placed.job);
        std::string programs;
        const std::vector<ModelResult> results = buildModels(modelJobs, programs);
        // A text here means the shader programs failed, and no single model can be judged. It
        // counts as a fault of the whole level, and modelsChecked is not set.
        if (!programs.empty()) {
            fault(0, "", programs + " (run the checker from the repository or data folder)");
            return;
        }
        // Holds until one job comes back unchecked; the remaining jobs are still reported.
        result.modelsChecked = true;
        for (size_t i = 0; i < jobs.size(); ++i) {
            const PlacedJob& placed = jobs[i];
            const ModelResult& r = results[i];
            if (!r.checked) {
                result.modelsChecked = false;
                continue;
            }
            // Report on the line of the file the message names, else of the first path.
            int line = placed.lines[0];
            std::string text;
            for (const std::string& message : r.messages) {
                text += (text.empty() ? "" : " / ") + message;
                // Matters for the elevator's doors, which have two files. If several messages name
                // a path, the last match decides. Empty paths are skipped, since an empty text is
                // found in every message.
                for (size_t p = 0; p < placed.job.paths.size(); ++p)
                    if (!placed.job.paths[p].empty() && message.find(placed.job.paths[p]) != std::string::npos)
                        line = placed.lines[p];
            }
            // A fatal result is a fault even when it left no message; the first path then stands
            // in for one.
            if (r.fatal)
                fault(line, placed.section,
                      text.empty() ? std::string("the game's loader stopped on ") + placed.job.paths[0]
                                   : (r.crashed ? "the game's loader crashed: " : "") + text);
            else if (!text.empty())
                warn(line, placed.section, placed.job.paths[0] + ": " + text);
            // Tested apart from the messages, so a model can be reported for both.
            if (r.withoutCollider)
                warn(line, placed.section,
                     "no collider can be made from " + placed.job.paths[0] + ": the player walks through it");
        }
        if (!result.modelsChecked)
            warn(0, "", "models, materials, pictures and collision files were not checked: no OpenGL 4.3 "
                        "display could be opened (run it on a desktop or under xvfb-run)");
    }

    void checkWinnable()
    {
        // Taken before the faults below are added: a missing resistor makes the level unwinnable
        // but does not stop it from loading.
        result.loads = std::none_of(result.problems.begin(), result.problems.end(),
                                    [](const LevelProblem& p) { return p.fault; });
        // A higher count at the end shows that one of the rules below failed. Warnings from
        // earlier steps do not matter.
        const size_t before = result.problems.size();
        // A type that was not tallied reads as 0, because the map creates the missing entry.
        if (placedOfType[8] == 0)
            fault(0, "", "no resistor is placed (type 8): the switch box can never be repaired");
        if (placedOfType[2] == 0)
            fault(0, "", "no elevator button is placed (type 2): the elevator can never be called");
        // A key is needed only where a locked door stands; a level without such doors passes.
        if (placedOfType[4] > 0 && placedOfType[7] == 0)
            fault(0, "", "a locked door stands (type 4) but no key is placed (type 7): it can never be opened");
        result.winnable = result.loads && result.modelsChecked && result.problems.size() == before;
    }

    std::string path;
    LevelReader reader;
    LevelCheck result;
    // Filled by checkSpecial and checkGeneric, built together in checkModels.
    std::vector<PlacedJob> jobs;
    // Objects placed by generic sections, by type code; the puzzle sections' own objects are not
    // in it.
    std::map<int, long long> placedOfType;
};

} // namespace

LevelCheck checkLevel(const std::string& path)
{
    return Checker(path).run();
}

// Writes one line per problem in the order given, then a summary line, which is there even without
// problems.
std::string formatReport(const std::string& path, const LevelCheck& check)
{
    std::string out;
    int faults = 0;
    for (const LevelProblem& p : check.problems) {
        faults += p.fault ? 1 : 0;
        out += path + (p.line > 0 ? ":" + std::to_string(p.line) : std::string()) + ": " +
               (p.fault ? "error: " : "warning: ") + (p.section.empty() ? "" : "[" + p.section + "] ") + p.message +
               "\n";
    }
    const size_t warnings = check.problems.size() - size_t(faults);
    std::string counts = check.problems.empty()
                             ? std::string("no problems")
                             : std::to_string(faults) + (faults == 1 ? " error, " : " errors, ") +
                                   std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
    std::string verdict;
    // The order of the tests decides what is said. Failing to load outranks unchecked models, and
    // these outrank the last case, which is left for a level that loads, has its models checked
    // and still breaks a rule of winning.
    if (check.winnable)
        verdict = "the level loads and can be won";
    else if (!check.loads)
        verdict = "the game would stop while loading this level";
    else if (!check.modelsChecked)
        verdict = "the models could not be checked";
    else
        verdict = "the level loads but cannot be won";
    out += path + ": " + counts + "; " + verdict + " (" + std::to_string(check.objectCount) + " objects)\n";
    return out;
}
