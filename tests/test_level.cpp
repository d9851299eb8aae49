// The level file (transform text, keys, section order, placement choice) and the scene
// assembled from small level files written by the tests.

#include "level/LevelReader.h"
#include "level/SceneAssembly.h"
#include "physics/Actor.h"
#include "physics/Scene.h"
#include "render/ParticleSystem.h"
#include "render/Shader.h"
#include "support/ChildProcess.h"
#include "test_level_support.h"
#include "world/ButtonPanel.h"
#include "world/Dynamic3D.h"
#include "world/ElectricBox.h"
#include "world/ElevatorDoor.h"
#include "world/NoCollision3D.h"
#include "world/Static3D.h"
#include "world/Water3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

// Compares all seven numbers exactly, without tolerance, so a quaternion that was normalised when
// it should have been kept as written shows up. The text in what names the failing case.
void expectPose(const Pose& pose, glm::vec3 p, Quat q, const std::string& what)
{
    EXPECT_EQ(pose.p, p) << what;
    EXPECT_EQ(pose.q.x, q.x) << what;
    EXPECT_EQ(pose.q.y, q.y) << what;
    EXPECT_EQ(pose.q.z, q.z) << what;
    EXPECT_EQ(pose.q.w, q.w) << what;
}

} // namespace

// parseTransform does no checking of its own: short or broken text still gives a pose, with zeros
// for whatever was not read. Refusing such poses is left to readPlacement, tested further down.
TEST(LevelTransform, ReadsSevenNumbersPositionThenWFirst)
{
    // The text has w as its fourth number while Quat holds it last, so "0.5 0.1 0.2 0.3" must
    // arrive as {0.1, 0.2, 0.3, 0.5}.
    struct Case {
        const char* text;
        glm::vec3 p;
        Quat q; // x, y, z, w
    };
    const Case cases[] = {
        {"1 2 3 0.5 0.1 0.2 0.3", {1, 2, 3}, {0.1f, 0.2f, 0.3f, 0.5f}},
        {"-4 0.8 3.25 0.7071 0 0.7071 0", {-4, 0.8f, 3.25f}, {0, 0.7071f, 0, 0.7071f}},
        {"0 0 0 1 0 0 0", {0, 0, 0}, {0, 0, 0, 1}},
        {"1 2 3 2 0 0 0", {1, 2, 3}, {0, 0, 0, 2}},           // kept as written, not normalised
        {"1 2", {1, 2, 0}, {0, 0, 0, 0}},                     // missing numbers stay 0
        {"", {0, 0, 0}, {0, 0, 0, 0}},                        // nothing at all: all zeros
        {"1 2 3 1 0 0 0 9 9 9", {1, 2, 3}, {0, 0, 0, 1}},     // beyond the seventh is ignored
        {"5 6 7 1 0 0 0\n8 9 10 1 0 0 0", {5, 6, 7}, {0, 0, 0, 1}}, // a key given twice: first line
        {"1 2 x 1 0 0 0", {1, 2, 0}, {0, 0, 0, 0}},           // reading stops at the first non-number
    };
    for (const Case& c : cases)
        expectPose(parseTransform(c.text), c.p, c.q, c.text);
}

TEST(LevelReader, ListsSectionsOnceInByteOrderOnlyWithKeys)
{
    // beta is opened twice but must be listed once, and Empty has no key and must not be listed.
    // In byte order capitals come before small letters, which puts Zeta ahead of alpha.
    const std::string path = writeFixture("sections.ini", "[beta]\nx = 1\n"
                                                          "[Alpha]\nx = 1\n"
                                                          "[alpha]\nx = 2\n"
                                                          "[Empty]\n"
                                                          "; a comment\n"
                                                          "[beta]\ny = 2\n"
                                                          "[Zeta]\nz = 3\n");
    // Get joins the values of a repeated key with a newline, in file order. Code that reads
    // numbers from the front of the result therefore sees the first value.
    const LevelReader reader(path);
    const std::vector<std::string> names(reader.Sections().begin(), reader.Sections().end());
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Zeta", "alpha", "beta"}));
    // Names differing only in case share their keys in the reader; the first value wins.
    EXPECT_EQ(reader.Get("ALPHA", "X", ""), "1\n2");
}

TEST(LevelReader, MissingFileReadsAsEmpty)
{
    // The suffix turns the name of a file just written into one that does not exist.
    const LevelReader reader(writeFixture("none.ini", "") + ".missing");
    EXPECT_TRUE(reader.Sections().empty());
    // An absent key gives the identity pose with w = 1, unlike parseTransform on empty text, which
    // gives an all-zero rotation.
    expectPose(readPlacement(reader, "Button", "shown"), {0, 0, 0}, {0, 0, 0, 1}, "absent key");
}

TEST(LevelReader, PlacementsAndGenericKeys)
{
    // Key names are written in mixed case and key 1 appears twice. There is no path key, so the
    // default model name must come back. Size promises three places but only 0 and 1 are given.
    const std::string path = writeFixture("keys.ini", "[Batteries]\n"
                                                      "TYPE = 0\n"
                                                      "size = 3\n"
                                                      "Load = 2\n"
                                                      "0 = 1.5 0.1 -2 1 0 0 0\n"
                                                      "1 = -4 0.8 3.25 0.7071 0 0.7071 0\n"
                                                      "1 = 9 9 9 1 0 0 0\n"
                                                      "[Odd]\n"
                                                      "type = nine\n"
                                                      "size = many\n");
    const LevelReader reader(path);
    expectPose(readPlacement(reader, "batteries", "1"), {-4, 0.8f, 3.25f}, {0, 0.7071f, 0, 0.7071f},
               "case-insensitive names, first line of a doubled key");
    expectPose(readPlacement(reader, "Batteries", "2"), {0, 0, 0}, {0, 0, 0, 1}, "absent key");

    // The section name is matched without regard to case, as the keys are.
    const GenericSection batteries = readGenericSection(reader, "BATTERIES");
    EXPECT_EQ(batteries.type, 0);
    EXPECT_EQ(batteries.size, 3);
    EXPECT_EQ(batteries.load, 2);
    EXPECT_EQ(batteries.path, "assets/box.obj");

    // Unreadable numbers take the defaults.
    const GenericSection odd = readGenericSection(reader, "Odd");
    // The load key is absent here instead of unreadable, and gives 1 as well. The default type -1
    // makes no object, as TypeCodesThatMakeNothing shows.
    EXPECT_EQ(odd.type, -1);
    EXPECT_EQ(odd.size, 1);
    EXPECT_EQ(odd.load, 1);
}

TEST(LevelReader, RefusesPlacementsThatCannotBePoses)
{
    // Entries 0 and 3 leave the rotation at zero length, entry 1 has length 2, and entry 2 has no
    // usable y. Entry 4 has length 0.99999 and must pass unchanged.
    const std::string path = writeFixture("poses.ini", "[Crates]\n"
                                                       "0 =\n"
                                                       "1 = 0 0 0 2 0 0 0\n"
                                                       "2 = 0 nan 0 1 0 0 0\n"
                                                       "3 = 1 2 3\n"
                                                       "4 = 1 2 3 0.7071 0 0.7071 0\n");
    const LevelReader reader(path);
    const char* refused[] = {"0", "1", "2", "3"};
    for (const char* key : refused) {
        // Without a problem list a refused placement ends the process, so each one is read in a
        // child. The exit code 255 is what -1 becomes in eight bits.
        const ChildResult r = runInChild([&] { readPlacement(reader, "Crates", key); });
        EXPECT_EQ(r.exitCode, 255) << key;
        // rfind from position 0 returning 0 means that the output starts with this text. What
        // follows the equals sign is left open.
        EXPECT_EQ(r.output.rfind("Invalid placement in " + path + ": [Crates] " + key + " = ", 0), 0u) << r.output;
    }
    expectPose(readPlacement(reader, "Crates", "4"), {1, 2, 3}, {0, 0.7071f, 0, 0.7071f}, "near unit length");
}

TEST(LevelReader, RotationsTypedWithFewDecimalsAreNormalisedOthersRefused)
{
    // Lengths: 0.71 0 0.71 0 is 1.0041, 0.7 0 0.7 0 is 0.9899 (outside 1 %), 1.009 is
    // inside, 1.02 outside.
    const std::string path = writeFixture("rotations.ini", "[Shelf]\n"
                                                           "0 = 1 2 3 0.71 0 0.71 0\n"
                                                           "1 = 1 2 3 0.707 0 0.707 0\n"
                                                           "2 = 1 2 3 1.009 0 0 0\n"
                                                           "3 = 1 2 3 0.7 0 0.7 0\n"
                                                           "4 = 1 2 3 1.02 0 0 0\n"
                                                           "5 = 1 2 3 0 0.5 0.5 0.5\n");
    const LevelReader reader(path);
    // Length 1.0041 lies within 1 % of one, so the rotation is scaled: 0.71 / 1.0041 = 0.7071. The
    // position must not be scaled along with it.
    const Pose typed = readPlacement(reader, "Shelf", "0");
    EXPECT_EQ(typed.p, glm::vec3(1, 2, 3));
    EXPECT_NEAR(typed.q.w, 0.7071068f, 1e-6f);
    EXPECT_NEAR(typed.q.y, 0.7071068f, 1e-6f);
    EXPECT_EQ(typed.q.x, 0.0f);
    EXPECT_EQ(typed.q.z, 0.0f);
    // Accepted by the physics as written: kept as written.
    expectPose(readPlacement(reader, "Shelf", "1"), {1, 2, 3}, {0, 0.707f, 0, 0.707f}, "three decimals");
    expectPose(readPlacement(reader, "Shelf", "2"), {1, 2, 3}, {0, 0, 0, 1}, "1.009 normalised");

    // Given a list, readPlacement records what it did. A normalised rotation is an entry with
    // fault unset, a refused one has fault set.
    LevelProblems problems;
    readPlacement(reader, "Shelf", "0", &problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, 2);
    EXPECT_FALSE(problems[0].fault);
    EXPECT_NE(problems[0].message.find("normalised"), std::string::npos) << problems[0].message;

    // The same three keys go through both ways of refusing: without a list the process ends with a
    // message, with a list the call returns the identity pose and one fault. Key 5 has length
    // 0.866.
    for (const char* key : {"3", "4", "5"}) {
        const ChildResult r = runInChild([&] { readPlacement(reader, "Shelf", key); });
        EXPECT_EQ(r.exitCode, 255) << key;
        EXPECT_EQ(r.output.rfind("Invalid placement in " + path + ": [Shelf] " + key + " = ", 0), 0u) << r.output;
        LevelProblems refused;
        expectPose(readPlacement(reader, "Shelf", key, &refused), {0, 0, 0}, {0, 0, 0, 1}, key);
        ASSERT_EQ(refused.size(), 1u) << key;
        EXPECT_TRUE(refused[0].fault);
        EXPECT_EQ(refused[0].line, std::stoi(key) + 2);
    }
}

// Covers values too large for int, the two limits themselves, and the number forms that are
// accepted without a report.
TEST(LevelReader, IntegersOutsideTheIntRangeAreUnreadableAndGiveTheDefault)
{
    // The defaults are -1 for type and 1 for size and load. The last field counts the entries
    // expected in the problem list.
    struct Case {
        const char* text;
        int type, size, load;
        size_t reported;
    };
    // 4294967303 is 2^32 + 7, and -4294967287 is -2^32 + 9, so cutting them to 32 bits would give
    // valid type codes. -2147483649 is one below the smallest int. A leading 0 means octal, so 010
    // is 8, and text after a number is ignored, so "3 places" is 3.
    const Case cases[] = {
        // Cut to 32 bits these would read 7 (a key), 3 and 3.
        {"type = 4294967303\nsize = 4294967299\nload = 4294967299\n", -1, 1, 1, 3},
        {"type = -4294967287\nsize = 99999999999999999999\nload = -2147483649\n", -1, 1, 1, 3},
        {"type = 2147483647\nsize = -2147483648\nload = 0x7fffffff\n", 2147483647, -2147483648, 2147483647, 0},
        {"type = 9\nsize = 010\nload = 3 places\n", 9, 8, 3, 0},
        {"type = nine\nsize =\nload = 0x\n", -1, 1, 0, 2}, // "0x" reads its 0 as strtol does
    };
    for (const Case& c : cases) {
        const LevelReader reader(writeFixture("integers.ini", std::string("[S]\n") + c.text));
        // Read once without a problem list and once with one: asking for reports must not change
        // the values.
        const GenericSection plain = readGenericSection(reader, "S");
        LevelProblems problems;
        const GenericSection checked = readGenericSection(reader, "S", &problems);
        for (const GenericSection& s : {plain, checked}) {
            EXPECT_EQ(s.type, c.type) << c.text;
            EXPECT_EQ(s.size, c.size) << c.text;
            EXPECT_EQ(s.load, c.load) << c.text;
        }
        EXPECT_EQ(problems.size(), c.reported) << c.text;
        for (const LevelProblem& p : problems) {
            EXPECT_GE(p.line, 2) << p.message;
            EXPECT_EQ(p.section, "S");
        }
    }
}

TEST(LevelReader, CountsLinesOfSectionsKeysAndUnreadableLines)
{
    const std::string path = writeFixture("lines.ini", "; level\n"                  // 1
                                                       "\n"                         // 2
                                                       "[Crates]\n"                 // 3
                                                       "type = 1\n"                 // 4
                                                       "this line is no key\n"      // 5
                                                       "[Empty]\n"                  // 6
                                                       "[crates]\n"                 // 7
                                                       "  # indented comment\n"     // 8
                                                       "0 = 1 0 0 1 0 0 0\n"        // 9
                                                       "[broken\n"                  // 10
                                                       "TYPE = 9\n");               // 11
    const LevelReader reader(path);
    EXPECT_EQ(reader.keyLine("crates", "TYPE"), 4);
    EXPECT_EQ(reader.keyLine("Crates", "0"), 9);
    EXPECT_EQ(reader.keyLine("Crates", "1"), 0);
    // Headers, unlike keys, are told apart by case, so the two spellings have lines of their own.
    EXPECT_EQ(reader.sectionLine("Crates"), 3);
    EXPECT_EQ(reader.sectionLine("crates"), 7);
    EXPECT_EQ(reader.sectionLine("Empty"), 0); // no key: the game never sees it
    // Crates and crates; the header without keys is left out here too.
    ASSERT_EQ(reader.headers().size(), 2u);
    EXPECT_EQ(reader.unreadableLines(), (std::vector<int>{5, 10}));
    // The line after a broken header still belongs to the section before it.
    EXPECT_EQ(reader.keyLine("crates", "type"), 4);
    // The key after the broken header is still recorded at its own line, and its value is joined
    // to the earlier one under crates.
    EXPECT_EQ(reader.keyLines().back().line, 11);
    EXPECT_EQ(reader.Get("crates", "type", ""), "1\n9");
}

TEST(LevelPlacementChoice, EveryOrderedChoiceIsEquallyLikelyOverManySeeds)
{
    // Two places out of five: 20 ordered pairs, 1000 expected each over 20000 seeds.
    // The seeds are fixed, so the figure is the same on every run; a chi-square of 19
    // degrees of freedom above 50 would happen by chance once in 10,000 draws.
    std::map<std::pair<int, int>, int> seen;
    // A new engine for each seed makes each draw the first one of its sequence, so this checks how
    // well results spread over seeds, not along one sequence.
    for (unsigned seed = 0; seed < 20000; ++seed) {
        std::mt19937 engine(seed);
        const std::vector<int> chosen = drawDistinctPlaces(5, 2, engine);
        ASSERT_EQ(chosen.size(), 2u);
        ASSERT_NE(chosen[0], chosen[1]);
        // The pair is kept in drawn order, so (0, 1) and (1, 0) are counted apart. That gives 5 *
        // 4 = 20 possible keys.
        ++seen[{chosen[0], chosen[1]}];
    }
    // Has to come before the sum: a pair that was never drawn has no entry in the map and would
    // add nothing to the chi-square, hiding the worst kind of bias.
    ASSERT_EQ(seen.size(), 20u);
    double chiSquare = 0.0;
    for (const auto& [pair, count] : seen)
        chiSquare += (count - 1000.0) * (count - 1000.0) / 1000.0;
    EXPECT_LT(chiSquare, 50.0);

    // Every place in every position of a full shuffle of four.
    int atPosition[4][4] = {};
    // Each of the four places should stand in each position in a quarter of 8000 shuffles, that is
    // 2000 times. The standard deviation is about 39, so the margin of 200 is roughly five of
    // them.
    for (unsigned seed = 0; seed < 8000; ++seed) {
        std::mt19937 engine(seed);
        const std::vector<int> order = drawDistinctPlaces(4, 4, engine);
        ASSERT_EQ(std::set<int>(order.begin(), order.end()).size(), 4u);
        for (int i = 0; i < 4; ++i)
            ++atPosition[i][order[size_t(i)]];
    }
    for (const auto& row : atPosition)
        for (int count : row)
            EXPECT_NEAR(count, 2000, 200);

    // A few places out of two billion: the work follows the count, not the size.
    std::mt19937 engine(7);
    // The size still fits in an int, whose largest value is 2147483647. Building a list of all the
    // places here would take gigabytes.
    const std::vector<int> few = drawDistinctPlaces(2000000000, 5, engine);
    ASSERT_EQ(std::set<int>(few.begin(), few.end()).size(), 5u);
    for (int place : few)
        EXPECT_TRUE(place >= 0 && place < 2000000000) << place;
    // With no places nothing can be drawn, and asking for seven out of three gives all three
    // instead of looping for a fourth.
    EXPECT_TRUE(drawDistinctPlaces(0, 3, engine).empty());
    EXPECT_EQ(drawDistinctPlaces(3, 7, engine).size(), 3u);
}

TEST(LevelPlacementChoice, AllInOrderWhenLoadEqualsSizeOtherwiseDistinctDraws)
{
    // The places are chosen from the size and load in the struct alone, so an empty level file is
    // enough here.
    const LevelReader reader(writeFixture("empty.ini", ""));
    struct Case {
        int size, load;
        std::vector<int> expected;
    };
    // Equal size and load give the places in file order without a draw. Zero or negative loads
    // give none, even where size is negative too and equals load.
    const Case fixed[] = {{3, 3, {0, 1, 2}}, {1, 1, {0}}, {3, 0, {}}, {0, 0, {}}, {-2, -2, {}}, {4, -1, {}}};
    for (const Case& c : fixed) {
        const GenericSection s{9, "assets/box.obj", c.size, c.load};
        EXPECT_EQ(choosePlacements(reader, "S", s), c.expected) << c.size << " " << c.load;
    }

    // Ten places, four objects: distinct places, every place used sometimes, and the
    // choice changes between runs (a repeat of all 200 runs has odds of about 1e-700).
    const GenericSection tenFour{9, "assets/box.obj", 10, 4};
    // A given place is missed by one run with odds of 0.6, and by 200 independent runs with about
    // 4e-45, so finding all ten below is no matter of luck.
    std::set<int> used;
    std::set<std::vector<int>> choices;
    for (int run = 0; run < 200; ++run) {
        const std::vector<int> chosen = choosePlacements(reader, "S", tenFour);
        ASSERT_EQ(chosen.size(), 4u);
        EXPECT_EQ(std::set<int>(chosen.begin(), chosen.end()).size(), 4u);
        for (int i : chosen) {
            EXPECT_GE(i, 0);
            EXPECT_LT(i, 10);
            used.insert(i);
        }
        // Stored as a sequence, so the same four places in another order count as a different
        // choice.
        choices.insert(chosen);
    }
    EXPECT_EQ(used.size(), 10u);
    EXPECT_GT(choices.size(), 1u);
}

TEST(LevelPlacementChoice, MoreObjectsThanPlacesAreClampedWithOneWarning)
{
    // Such a section could never finish drawing distinct places; the game goes on with
    // what the section has and says so once.
    const LevelReader reader(writeFixture("empty.ini", ""));
    struct Case {
        int size, load;
        size_t placed;
        bool warned;
    };
    // Placed is the smaller of size and load, but not below zero. The last row asks for -1
    // objects, which is no more than size 0, so it places none without a warning.
    const Case cases[] = {{3, 5, 3, true}, {0, 1, 0, true}, {-3, 2, 0, true}, {1, 2, 1, true}, {0, -1, 0, false}};
    for (const Case& c : cases) {
        // Run in a child so that the warning can be captured. The checks inside report through the
        // exit code, and _Exit leaves without running destructors or exit handlers in the child.
        const ChildResult r = runInChild([&] {
            const GenericSection s{9, "assets/box.obj", c.size, c.load};
            const std::vector<int> chosen = choosePlacements(reader, "Crates", s);
            std::set<int> distinct(chosen.begin(), chosen.end());
            std::_Exit(chosen.size() == c.placed && distinct.size() == c.placed ? 0 : 1);
        });
        EXPECT_EQ(r.exitCode, 0) << c.size << " " << c.load;
        const std::string warning = "Level file " + reader.path() + ": [Crates] asks for load " +
                                    std::to_string(c.load) + " with size " + std::to_string(c.size) + "; placing " +
                                    std::to_string(c.placed) + ".\n";
        // The whole output is compared, so a second warning or any other text fails as well.
        EXPECT_EQ(r.output, c.warned ? warning : "") << c.size << " " << c.load;
    }
}

namespace {

// Loads level text into the global objects list, either one section at a time through loadSection
// or as a whole scene through buildScene.
class SceneAssemblyTest : public WorldTest {
protected:
    // The generic objects of one level file, made the way buildScene makes them.
    void loadGenericSections(const std::string& text)
    {
        // The reader lasts only for this call; the objects it produced stay in the global list for
        // the test to examine.
        const LevelReader reader(writeFixture("generic.ini", text));
        for (const std::string& section : reader.Sections())
            loadSection(reader, section, sceneShader);
    }

    void SetUp() override
    {
        // A fatal assertion in the base SetUp returns from that function alone, so its outcome has
        // to be asked for here before a shader is made, which needs the GL context.
        WorldTest::SetUp();
        if (HasFatalFailure())
            return; // no display or context: the test reports it, nothing more runs
        sceneShader = std::make_shared<Shader>("assets/shaders/phong.vert", "assets/shaders/phong.frag");
    }

    // Handed to loadSection by the tests. buildScene takes no shader argument, so its objects do
    // not count as users of this one.
    std::shared_ptr<Shader> sceneShader;
};

// Keeps the order of the list, so results can be compared with the order of sections and
// placements. It reads each object's main actor alone.
std::vector<glm::vec3> positionsOf(const std::vector<Object3D*>& list)
{
    std::vector<glm::vec3> positions;
    for (const Object3D* object : list)
        positions.push_back(object->actor->getGlobalPose().p);
    return positions;
}

} // namespace

TEST_F(SceneAssemblyTest, MissingOrEmptyFileGivesThePuzzleObjectsAtTheOriginAndBothParticleSystems)
{
    // One path names no file, the other an empty file. Both must give the same scene.
    for (const std::string& path : {writeFixture("nothing.ini", "") + ".missing", writeFixture("blank.ini", "")}) {
        // The objects of the previous round are retired first, so the count below is that of a
        // single build.
        retireSceneObjects();
        buildScene(path);
        // Doors, resistor copies, switch box, button copies, panel.
        ASSERT_EQ(objects.size(), 7u) << path;
        // The indices follow the order in the comment above: doors 0, resistor copies 1 and 2,
        // switch box 3, button copies 4 and 5, panel 6. Changing the order in buildScene means
        // changing them here.
        auto* doors = dynamic_cast<ElevatorDoor*>(objects[0]);
        auto* box = dynamic_cast<ElectricBox*>(objects[3]);
        auto* panel = dynamic_cast<ButtonPanel*>(objects[6]);
        ASSERT_NE(doors, nullptr);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(panel, nullptr);
        for (Object3D* object : objects)
            expectPose(object->actor->getGlobalPose(), {0, 0, 0}, {0, 0, 0, 1}, path);
        // The doors have a second actor for the right leaf, which the loop over the objects' main
        // actors does not reach.
        expectPose(doors->rightActor->getGlobalPose(), {0, 0, 0}, {0, 0, 0, 1}, path);
        // In each pair the first copy is visible and the second hidden. The hidden ones, 2 and 5,
        // are those the box and the panel hold as insertedResistor and insertedButton.
        const size_t copies[] = {1, 2, 4, 5};
        const bool visible[] = {true, false, true, false};
        for (size_t i = 0; i < 4; ++i) {
            const Object3D* copy = objects[copies[i]];
            ASSERT_NE(dynamic_cast<const NoCollision3D*>(copy), nullptr);
            EXPECT_EQ(copy->visible, visible[i]) << i;
            // The copies have an actor in the scene for their pose but no shape on it, so there is
            // nothing for a ray or a body to hit.
            EXPECT_TRUE(copy->actor->isInScene());
            EXPECT_TRUE(copy->actor->getShapes().empty());
            EXPECT_EQ(copy->shape, nullptr);
        }
        // Each hidden copy shows the model of the copy before it.
        EXPECT_EQ(objects[2]->meshes[0].vao, objects[1]->meshes[0].vao);
        EXPECT_EQ(objects[5]->meshes[0].vao, objects[4]->meshes[0].vao);
        EXPECT_NE(objects[1]->meshes[0].vao, objects[4]->meshes[0].vao);

        ASSERT_EQ(particleSystems.size(), 2u);
        // The hand effect is in the list as well as in its own global; both must point to the same
        // system.
        EXPECT_EQ(particleSystems[1], handParticleSystem);
        EXPECT_TRUE(particleSystems[0]->glowing);
        EXPECT_EQ(particleSystems[0]->emitterPosition, glm::vec3(-4.325f, 1.415f, -1.687f));
        EXPECT_FALSE(handParticleSystem->glowing);
        EXPECT_EQ(handParticleSystem->particlesPerBurst, 3);
        ASSERT_NE(blurShader, nullptr);
        ASSERT_NE(bloomShader, nullptr);
        // The scene program lives on in the objects alone.
        EXPECT_EQ(objects[0]->shader.use_count(), 7);
        // The prototype serves while a section is being loaded, and must not be left set once the
        // scene is built.
        EXPECT_EQ(sectionPrototype, nullptr);

        // The puzzle's links: the box and the panel to the doors and to the hidden copies.
        EXPECT_EQ(box->elevatorDoor, doors);
        EXPECT_EQ(box->sparks, particleSystems[0]);
        EXPECT_EQ(box->insertedResistor, objects[2]);
        EXPECT_EQ(panel->elevatorDoor, doors);
        EXPECT_EQ(panel->insertedButton, objects[5]);
        ASSERT_NE(panel->pressPath, nullptr);
        // The press path moves the actor of the hidden button copy, so it acts on the button that
        // the panel shows as inserted.
        EXPECT_EQ(panel->pressPath->actor, objects[5]->actor);
    }
}

TEST_F(SceneAssemblyTest, PlacesEachSectionFromOneModelWithSharedBuffersAndShape)
{
    // Load equals size, so nothing is drawn at random and wall i must stand at x = i.
    loadGenericSections("[Walls]\n"
                        "type = 9\npath = assets/box.obj\nsize = 4\nload = 4\n"
                        "0 = 0 0 0 1 0 0 0\n1 = 1 0 0 1 0 0 0\n2 = 2 0 0 1 0 0 0\n3 = 3 0 0 1 0 0 0\n");
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(positionsOf(objects), (std::vector<glm::vec3>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
    const Object3D& first = *objects[0];
    ASSERT_NE(first.shape, nullptr);
    // The loop includes the first wall, which is compared with itself; the other three show the
    // sharing of the shape, vertex array and buffers.
    for (const Object3D* wall : objects) {
        ASSERT_NE(dynamic_cast<const Static3D*>(wall), nullptr);
        EXPECT_EQ(wall->shape, first.shape);
        EXPECT_EQ(wall->actor->getShapes(), std::vector<Shape*>{first.shape});
        ASSERT_EQ(wall->meshes.size(), first.meshes.size());
        for (size_t m = 0; m < first.meshes.size(); ++m) {
            EXPECT_EQ(wall->meshes[m].vao, first.meshes[m].vao);
            EXPECT_EQ(wall->meshes[m].positionBuffer, first.meshes[m].positionBuffer);
            EXPECT_EQ(wall->meshes[m].indexBuffer, first.meshes[m].indexBuffer);
        }
    }
    // Exactly the four placed walls hold the shape. A prototype left behind with an actor of its
    // own would make it five.
    EXPECT_EQ(first.shape->getActors().size(), 4u);
    EXPECT_EQ(sectionPrototype, nullptr);
}

TEST_F(SceneAssemblyTest, TypeCodesThatMakeNothing)
{
    struct Case {
        const char* keys;
        const char* why;
    };
    // Most rows leave out size and load, which default to 1, so a type that did make something
    // would place one object and be noticed. The last row has a valid type and fails to place for
    // its load alone.
    const Case cases[] = {
        {"path = assets/box.obj\nsize = 2\nload = 2\n0 = 1 0 0 1 0 0 0\n", "no type"},
        {"type = -1\n", "type -1"},
        {"type = 3\n", "type 3"},
        {"type = 5\n", "type 5"},
        {"type = 12\n", "unknown type"},
        {"type = 9\nsize = 3\nload = 0\n", "load 0"},
    };
    for (const Case& c : cases) {
        // The list is not cleared between rows; each row relies on the earlier ones having left it
        // empty.
        loadGenericSections(std::string("[Section]\n") + c.keys);
        EXPECT_TRUE(objects.empty()) << c.why;
        EXPECT_EQ(sectionPrototype, nullptr) << c.why;
    }
    // The list being empty is not enough: an actor made on the way and left in the scene would
    // show here.
    EXPECT_EQ(scene->getActorCount(), 0u);
}

TEST_F(SceneAssemblyTest, SectionsInByteOrderEachLoadingItsOwnModel)
{
    // "crates" and "Crates" share their keys but are two sections of the loader; the
    // same model named by two sections is loaded twice.
    loadGenericSections("[crates]\ntype = 1\nsize = 2\nload = 2\n0 = 0 1 0 1 0 0 0\n1 = 0 2 0 1 0 0 0\n"
                        "[Crates]\npath = assets/box.obj\n"
                        "[Pool]\ntype = 6\n0 = 5 0 0 1 0 0 0\n");
    // Crates and crates see the same merged keys, so each places two objects, and Pool places one
    // by the default size and load.
    ASSERT_EQ(objects.size(), 5u);
    // Byte order: "Crates", "Pool", "crates".
    EXPECT_EQ(positionsOf(objects),
              (std::vector<glm::vec3>{{0, 1, 0}, {0, 2, 0}, {5, 0, 0}, {0, 1, 0}, {0, 2, 0}}));
    // Index 2 is the water from Pool; the rest are the crates of the two sections.
    for (size_t i : {0u, 1u, 3u, 4u}) {
        ASSERT_NE(dynamic_cast<Dynamic3D*>(objects[i]), nullptr) << i;
        EXPECT_TRUE(objects[i]->actor->isDynamic());
        EXPECT_EQ(objects[i]->actor->getMass(), 10.0f);
    }
    ASSERT_NE(dynamic_cast<Water3D*>(objects[2]), nullptr);
    // Sharing stops at the section: objects 0 and 1 have one shape, 3 and 4 another, although both
    // pairs come from the same model file.
    EXPECT_EQ(objects[1]->shape, objects[0]->shape);
    EXPECT_EQ(objects[4]->shape, objects[3]->shape);
    EXPECT_NE(objects[3]->shape, objects[0]->shape);
    EXPECT_NE(objects[3]->meshes[0].vao, objects[0]->meshes[0].vao);
}

TEST_F(SceneAssemblyTest, RandomChoiceUsesDistinctPlacementsInTheOrderDrawn)
{
    // Placement i is put at x = i, so the x coordinate tells which placement an object received.
    std::string text = "[Crates]\ntype = 9\nsize = 10\nload = 4\n";
    for (int i = 0; i < 10; ++i)
        text += std::to_string(i) + " = " + std::to_string(i) + " 0 0 1 0 0 0\n";
    loadGenericSections(text);
    ASSERT_EQ(objects.size(), 4u);
    // Small whole numbers are exact in float, so a set can count them. A placement used twice
    // would leave fewer than four entries.
    std::set<float> xs;
    for (const glm::vec3& p : positionsOf(objects))
        xs.insert(p.x);
    EXPECT_EQ(xs.size(), 4u);
    // Objects placed by a random choice share one shape just as those placed in file order do.
    for (const Object3D* object : objects)
        EXPECT_EQ(object->shape, objects[0]->shape);
}
