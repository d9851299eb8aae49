// Level files as their authors get them wrong: a usable object whose collider cannot be
// made ends the game naming its model, and the level checker (tools/levelcheck) lists
// every fault of a file in one run, passes the shipped level and the README's worked
// example, and survives mangled files.

#include "app/Physics.h"
#include "level/SceneAssembly.h"
#include "support/ChildProcess.h"
#include "support/HiddenGlContext.h"
#include "test_level_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

// DUSKHALL_TOOLS_DIR has to be a string literal, because it is joined to the file name as adjacent
// literals when this is compiled.
const std::string levelcheck = DUSKHALL_TOOLS_DIR "/duskhall_levelcheck";

// Reads in binary mode so that bytes and line endings arrive unchanged. A file that cannot be
// opened gives an empty string rather than an error, so a caller that depends on the content has
// to check for that itself.
std::string readText(const std::string& path)
{
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

// A copy of a shipped model without its material library (the copy lives elsewhere)
// and with one vertex line no collider can take.
std::string modelWithNanVertex(const std::string& shipped, const std::string& name)
{
    // getline strips each newline and the loop puts one back, so the last kept line is terminated
    // too and the appended vertex starts on a line of its own. Because that vertex comes last, the
    // numbers of the model's own vertices do not shift.
    std::istringstream lines(readText(shipped));
    std::string text, line;
    while (std::getline(lines, line))
        if (line.rfind("mtllib", 0) != 0)
            text += line + "\n";
    return writeFixture(name, text + "v nan 0 0\n");
}

// The program comes first and the arguments follow in order; an empty list runs the checker
// without naming a file.
ChildResult runChecker(const std::vector<std::string>& arguments, int timeoutSeconds = hungChildSeconds)
{
    std::vector<std::string> argv{levelcheck};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runProgram(argv, DUSKHALL_SOURCE_DIR, "", {}, timeoutSeconds);
}

// A final newline adds no empty entry, while blank lines inside the text are kept: "a\n\nb\n"
// gives three entries and "" gives none. Entry i is therefore line i + 1 of the file.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

} // namespace

// The whole scene is built in a child that opens its own context: the game would end
// there, and this process must live on.
TEST(UsableColliders, AModelNoColliderCanBeMadeFromEndsTheGameNamingIt)
{
    // Each path is used twice, in the level's path key and in the expected message, so the test
    // also shows that the message repeats the path as the level gives it.
    const std::string box = modelWithNanVertex("assets/objects/electric_box.obj", "nan_box.obj");
    const std::string panel = modelWithNanVertex("assets/objects/button_panel.obj", "nan_panel.obj");
    const std::string leaf = modelWithNanVertex("assets/objects/elevator_right_doors.obj", "nan_leaf.obj");
    const std::string door = modelWithNanVertex("assets/objects/door.obj", "nan_door.obj");
    const std::string shelf = modelWithNanVertex("assets/objects/shelf.obj", "nan_shelf.obj");
    struct Case {
        std::string level;
        std::string named; // empty: the level builds
    };
    const Case cases[] = {
        {"[ElectricBox]\npath = " + box + "\n", box},
        {"[ButtonPanel]\npath = " + panel + "\n", panel},
        {"[ElevatorDoors]\npathRight = " + leaf + "\n", leaf},
        {"[Storage]\ntype = 4\npath = " + door + "\n", door},
        // Scenery without a collider is still drawn; the player walks through it.
        {"[Shelves]\ntype = 9\npath = " + shelf + "\n", ""},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same file, which works because the child of one case has ended
        // before the next is written.
        const std::string level = writeFixture("usable.ini", c.level);
        const ChildResult r = runInChild([&] {
            // Exit code 3 marks a context that could not be opened, so it cannot be mistaken for
            // the 0 of a built scene or the 255 of a refused model.
            if (openHiddenGlContext(64, 64, "usable colliders") == nullptr)
                std::_Exit(3);
            initPhysics();
            buildScene(level);
            // Reached only when buildScene returns, so this line in the output is the proof that
            // the level was built.
            std::printf("built %zu\n", objects.size());
        });
        if (c.named.empty()) {
            EXPECT_EQ(r.exitCode, 0) << c.level << r.output;
            // The whole output is compared, so a message about the shelf's collider would fail the
            // case too. The number depends on how many objects buildScene makes for a level this
            // small and has to follow a change there.
            EXPECT_EQ(r.output, "built 8\n") << c.level;
        } else {
            // Together with the exact output this shows that the child stopped inside buildScene:
            // had it gone on, the "built" line would follow the message.
            EXPECT_EQ(r.exitCode, 255) << c.level << r.output;
            EXPECT_EQ(r.output, "Unable to create triangle mesh " + c.named + "\nPress ENTER to close this window.\n");
        }
    }
}

TEST(LevelCheck, TheShippedLevelPassesWithOneSummaryLine)
{
    // Without an argument the checker has to choose the shipped level itself, so both runs must
    // give the same summary prefix.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"assets/positions.ini"}}) {
        const ChildResult r = runChecker(arguments);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        const std::vector<std::string> lines = linesOf(r.output);
        ASSERT_EQ(lines.size(), 1u) << r.output;
        // rfind with position 0 succeeds only when the line begins with the text. What follows the
        // bracket is left unchecked.
        EXPECT_EQ(lines[0].rfind("assets/positions.ini: no problems; the level loads and can be won (", 0), 0u)
            << lines[0];
    }
    // Wrong usage has its own exit code, 2, and its text goes to the error stream, apart from the
    // reports on the normal output.
    const ChildResult usage = runChecker({"a.ini", "b.ini"});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_NE(usage.errors.find("usage: duskhall_levelcheck [FILE]"), std::string::npos);
}

TEST(LevelCheck, ReportsEveryFaultOfAFileOnceWithItsLine)
{
    const std::string nanBox = modelWithNanVertex("assets/objects/electric_box.obj", "fault_box.obj");
    // A complete one-face model, so that the models made from it fail only for the library,
    // picture or hull that each one lacks.
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\n";
    const std::string noLibrary = writeFixture("no_library.obj", "mtllib missing.mtl\n" + triangle);
    // The library itself exists, so loading gets past it and fails at the picture it names.
    writeFixture("no_picture.mtl", "newmtl paint\nmap_Kd missing.png\n");
    const std::string noPicture = writeFixture("no_picture.obj", "mtllib no_picture.mtl\nusemtl paint\n" + triangle);
    const std::string noHull = writeFixture("no_hull.obj", triangle); // no no_hull.col beside it
    // The checker reports files beside a model with the model's directory in front, so the
    // expected messages are built from the same directory.
    const std::string dir = std::filesystem::path(noHull).parent_path().string();

    // Each fault's line carries a marker in an inline comment, which the reader drops.
    const std::string level = "; every fault once\n"
                              "[ElevatorDoors]\n"
                              "0 = -8 0 0 1 0 0 0\n"
                              "[ElectricBox]\n"
                              "path = " + nanBox + " ; @collider\n"
                              "0 = 0 0 0 0.5 0 0 0 ; @pose\n"
                              "[ButtonPanel]\n"
                              "path = " + dir + "/no_panel.obj ; @model\n"
                              "0 = 1 0 0 0.71 0 0.71 0 ; @normalised\n"
                              "[Resistance]\nshown = 0 0 0 1 0 0 0\nhidden = 0 0 0 1 0 0 0\n"
                              "[Button]\nshown = 0 0 0 1 0 0 0\nhidden = 0 0 0 1 0 0 0\n"
                              "[Crates] ; @first\n"
                              "type = 1\n"
                              "path = " + noHull + " ; @hull\n"
                              "0 = 1 0 0 1 0 0 0\n"
                              "this is no key ; @unreadable\n"
                              "[crates] ; @twin\n"
                              "load = 1\n"
                              "[Lamps]\n"
                              "type = 4294967303 ; @range\n"
                              "0 = 2 0 0 1 0 0 0\n"
                              "[Signs]\n"
                              "type = 12 ; @unknown\n"
                              "[Shelves] ; @missing\n"
                              "type = 9\n"
                              "path = " + noLibrary + " ; @library\n"
                              "size = 2\n"
                              "load = 5 ; @load\n"
                              "0 = 3 0 0 1 0 0 0\n"
                              "7 = 3 0 0 1 0 0 0 ; @unused\n"
                              "[Posters] ; @empty\n"
                              "type = 9\n"
                              "path = " + noPicture + " ; @picture\n"
                              "[Keys]\n"
                              "type = 7\n"
                              "0 = 1 0 0 1 0 0 0\n"
                              "0 = 2 0 0 1 0 0 0 ; @twice\n"
                              "[Resistors]\ntype = 8\n0 = 0 1 0 1 0 0 0\n";
    // And no elevator button anywhere: reported without a line.
    const std::string path = writeFixture("faults.ini", level);
    const std::vector<std::string> levelLines = linesOf(level);
    // Gives the marker's line as it appears in a report: "@collider" is on the fifth line, so the
    // result is ":5". The first line containing the marker wins, so no marker may be the beginning
    // of one that stands earlier. An unknown marker gives an empty string.
    auto lineOf = [&](const std::string& marker) {
        for (size_t i = 0; i < levelLines.size(); ++i)
            if (levelLines[i].find("; @" + marker) != std::string::npos)
                return ":" + std::to_string(i + 1);
        return std::string();
    };
    const ChildResult r = runChecker({path});
    EXPECT_EQ(r.exitCode, 1);
    struct Expected {
        std::string marker;
        std::string kind;
        std::string text;
    };
    // Some values are worked out from the level: 0.71 twice gives a rotation length of
    // sqrt(1.0082), about 1.004; 4294967303 is 2^32 + 7, which cut to 32 bits would pass for type
    // 7; Shelves has size 2 with placements 0 and 7, so 1 is missing and 7 is unused. The
    // substr(1) drops the colon from lineOf's ":16".
    const Expected expected[] = {
        {"collider", "error", "[ElectricBox] Unable to create triangle mesh " + nanBox},
        {"pose", "error", "[ElectricBox] placement 0 = 0 0 0 0.5 0 0 0 cannot be a pose"},
        {"model", "error", "[ButtonPanel] Unable to open file " + dir + "/no_panel.obj"},
        {"normalised", "warning", "[ButtonPanel] placement 0 has a rotation of length 1.004; it is used normalised"},
        {"hull", "error", "[Crates] Unable to open file " + dir + "/no_hull.col"},
        {"unreadable", "warning", "this line is neither a section, a key nor a comment"},
        {"twin", "warning", "[crates] differs from [Crates] (line " + lineOf("first").substr(1) + ") only in case"},
        {"range", "warning", "[Lamps] type = 4294967303 is outside the integer range; it counts as -1"},
        {"unknown", "warning", "[Signs] unknown type code 12: the section makes nothing"},
        {"missing", "warning", "[Shelves] no placement 1: an object placed there would stand at the origin"},
        {"library", "error", "[Shelves] Unable to open file " + dir + "/missing.mtl"},
        {"load", "warning", "[Shelves] asks for load 5 with size 2; placing 2."},
        {"unused", "warning", "[Shelves] placement 7 is never used: size is 2"},
        {"empty", "warning", "[Posters] has no placements: its objects would stand at the origin"},
        {"picture", "error", "[Posters] Failed to load texture from: " + dir + "/missing.png"},
        {"twice", "warning", "[Keys] 0 is given again (first on line"},
        {"", "error", "no elevator button is placed (type 2)"},
    };
    std::vector<std::string> lines = linesOf(r.output);
    ASSERT_FALSE(lines.empty());
    // The totals match the table above, seven errors and ten warnings; a new fault in the level
    // changes both.
    EXPECT_EQ(lines.back().rfind(path + ": 7 errors, 10 warnings; the game would stop while loading this level", 0), 0u)
        << lines.back();
    lines.pop_back();
    // With the summary removed, the equal count catches extra or repeated reports, which the
    // search below would not notice.
    EXPECT_EQ(lines.size(), std::size(expected)) << r.output;
    for (const Expected& e : expected) {
        // For the collider this is the path followed by ":5: error: "; an entry without a marker
        // has no line number. The order of the reports is not checked.
        const std::string start = path + (e.marker.empty() ? std::string() : lineOf(e.marker)) + ": " + e.kind + ": ";
        const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.rfind(start, 0) == 0 && line.find(e.text) != std::string::npos;
        });
        EXPECT_NE(found, lines.end()) << start << e.text << "\n" << r.output;
    }
}

// Level and settings files as the reader tests write them, then the shipped level
// mangled at random (a fixed seed, so every run sees the same files): lines dropped,
// doubled and cut, bytes flipped, numbers swapped for huge, negative and non-numbers.
TEST(LevelCheck, NeverCrashesOrHangsOnMangledFiles)
{
    // The last entry is given its length because it contains a NUL byte, where a plain C string
    // would end. The length of 10 takes in the literal's terminator as well.
    std::vector<std::string> files = {
        "",
        "[window]\nwidth=100000\nheight=99999999999\nrefresh_rate=5000\n",
        "[camera]\nfov=nan\nbrightness=inf\n",
        "[Crates]\n0 =\n1 = 0 0 0 2 0 0 0\n2 = 0 nan 0 1 0 0 0\n3 = 1 2 3\n",
        "[beta]\nx = 1\n[Alpha]\nx = 1\n[alpha]\nx = 2\n[Empty]\n; a comment\n[beta]\ny = 2\n",
        "[S]\ntype = 0\nsize = 2000000000\nload = 3\n",
        "[S]\ntype = 9\nsize = -5\nload = 2147483647\n0 = 1 1 1 1 0 0 0\n",
        "[S]\ntype = 1\npath = /\n[T]\ntype = 6\npath = assets\n[U]\ntype = 4\npath = \n",
        "[ElevatorDoors]\npathLeft = assets/objects/crate.col\npathRight = assets/shaders/phong.vert\n",
        std::string("[\0]\n\xff\xfe=\x01\n", 10),
    };
    const std::string shipped = readText("assets/positions.ini");
    // All variants draw from this one engine, so adding or removing a draw changes every mangled
    // file after it.
    std::mt19937 engine(19);
    const char* replacements[] = {"4294967303", "-1", "nan", "1e39", "x", "", "0x7fffffff", "[", "="};
    for (int variant = 0; variant < 6; ++variant) {
        std::vector<std::string> lines = linesOf(shipped);
        for (int edit = 0; edit < 12; ++edit) {
            // The range is taken anew for each edit because lines come and go. It needs at least
            // one line left: twelve edits can remove twelve, so the shipped level must be longer
            // than that.
            const size_t at = std::uniform_int_distribution<size_t>(0, lines.size() - 1)(engine);
            std::string& line = lines[at];
            switch (std::uniform_int_distribution<int>(0, 4)(engine)) {
            // Erasing or inserting invalidates the reference `line`, so it must not be used after
            // either of these two cases.
            case 0: lines.erase(lines.begin() + ptrdiff_t(at)); break;
            case 1: lines.insert(lines.begin() + ptrdiff_t(at), line); break;
            case 2: line = line.substr(0, line.size() / 2); break;
            case 3:
                // An empty line has no byte to flip, and size() - 1 would wrap around. Flipping
                // 0x20 changes the case of a letter and turns a space into a NUL.
                if (!line.empty())
                    line[std::uniform_int_distribution<size_t>(0, line.size() - 1)(engine)] ^= 0x20;
                break;
            default: {
                // Replaces the last word, so "type = 9" can become "type = nan"; a line without a
                // space gets the replacement appended, as in "[Crates]-1".
                const size_t space = line.rfind(' ');
                line = (space == std::string::npos ? line : line.substr(0, space + 1)) +
                       replacements[std::uniform_int_distribution<size_t>(0, std::size(replacements) - 1)(engine)];
            }
            }
        }
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        files.push_back(text);
    }
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string path = writeFixture("mangled" + std::to_string(i) + ".ini", files[i]);
        const ChildResult r = runChecker({path}, 120);
        // Faults are expected here, so both 0 and 1 pass; any other exit code fails.
        EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << i << " exit " << r.exitCode << "\n" << r.output << r.errors;
        // Stops the test before back() is called on an empty list of lines.
        ASSERT_FALSE(r.output.empty()) << i;
        // The last place where the path is followed by ": " must be the start of the last line,
        // found by taking that line and its newline off the total size. This shows that the
        // checker got as far as a final line and ended it.
        EXPECT_EQ(r.output.rfind(path + ": "), r.output.size() - linesOf(r.output).back().size() - 1) << i;
    }
}

// The README's worked example, pasted at the end of the shipped level as the README
// tells, gives a level the checker passes; and the README shows exactly the fixture.
TEST(LevelCheck, TheReadmeWorkedExampleIsAValidLevel)
{
    const std::string readme = readText("README.md");
    const std::string example = readText("tests/fixtures/level_example.ini");
    // A missing fixture would read as empty, and the level checked below would then be just the
    // shipped one, which passes.
    ASSERT_FALSE(example.empty());
    // The fences are part of the searched text, so the example must fill its code block exactly
    // and end with a newline.
    EXPECT_NE(readme.find("```ini\n" + example + "```\n"), std::string::npos)
        << "the README's worked example differs from tests/fixtures/level_example.ini";
    // The extra newline keeps the example's first line from joining the last line of the shipped
    // level.
    const std::string path = writeFixture("example.ini", readText("assets/positions.ini") + "\n" + example);
    const ChildResult r = runChecker({path});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // A single line is the summary alone, so the example may not cause even a warning.
    ASSERT_EQ(linesOf(r.output).size(), 1u) << r.output;
}
