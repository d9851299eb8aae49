// The same game at every frame rate: one course of held keys, cursor moves and puzzle
// clicks played through the game driver at fixed frame times from 1/10 to 1/360 s and at
// seeded uneven ones, each in a fresh game; where the player ends up, how many steps it
// heard, the battery, the screens and the puzzle's moments must agree. Also what a stall
// of seconds does, and the frame clock around loading.

#include "test_game_fixture.h"
#include "test_level_support.h"

#include "app/GameDriver.h"
#include "player/Input.h"
#include "world/ButtonPanel.h"
#include "world/Door3D.h"
#include "world/ElectricBox.h"
#include "world/ElevatorDoor.h"

#include <GLFW/glfw3.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The puzzle's fixed parts far off; the door with its key at the other end of the hall.
std::string courseLevel()
{
    const std::string far = " = 40 0 40 1 0 0 0\n";
    return writeFixture("frame_rate_course.ini",
                        "[ElevatorDoors]\n0" + far + "[ElectricBox]\n0" + far + "[ButtonPanel]\n0" + far +
                            "[Resistance]\nshown" + far + "hidden" + far + "[Button]\nshown" + far + "hidden" +
                            far + "[Key]\ntype = 7\npath = assets/objects/key.obj\nsize = 1\nload = 1\n"
                            "0 = -30 1.1 30 1 0 0 0\n"
                            "[Door]\ntype = 4\npath = assets/objects/door.obj\nsize = 1\nload = 1\n"
                            "0 = -30 -0.5 -30 1 0 0 0\n");
}

// One stretch of the course: keys held for a while, after a turn of the view.
struct Stretch {
    double seconds;
    int flags;
    bool run;
    double turn; // cursor units to the right before it (a tenth of a degree each)
};

// Settled at the origin, looking along -z at a wall whose face stands at z = -4: up to
// it, into it at 45 degrees (a slide along it), back, and running off to the side; then
// standing while the puzzles play on and the darkness ends the game. Every stretch ends
// on a multiple of half a second, which every fixed frame time divides.
const Stretch course[] = {
    {0.5, 0, false, 0.0},    //  0.0 settle
    {1.0, 1, false, 0.0},    //  0.5 W: 3 m ahead
    {2.0, 1, false, 450.0},  //  1.5 W at 45 degrees into the wall: a slide along it
    {1.0, 2, false, -450.0}, //  3.5 S: 2.1 m back
    {0.5, 1 | 8, true, 0.0}, //  4.5 W+D running
    {1.0, 0, false, 0.0},    //  5.0 standing while the elevator opens
    {5.0, 0, false, 0.0},    //  6.0 standing: the ride and the dark
};
// The clicks fall on the starts of stretches, so that every run makes them at the same
// game time.
constexpr double unlockAt = 1.5;       // the key turns 1.75 s, then the leaf swings 1 s
constexpr double repairAt = 3.5;       // the elevator doors slide open for 2.2 s
constexpr double pressAt = 6.0;        // the button goes in and is pressed: 2.2 s to close
constexpr float chargeAtStart = 1.25f; // seconds of battery left at 0.5 s

// What one run saw. Times are the game time at the end of the pass in which a thing
// first happened, -1 if it never did.
struct Record {
    std::vector<glm::vec3> feet; // at the end of each stretch
    std::vector<float> yaws;
    int footsteps = 0;
    float chargeAt1500ms = 0.0f; // at the end of the first walk
    double lightOut = -1, ghost = -1, gameOver = -1, keyTurned = -1, doorSwung = -1, elevatorOpen = -1,
           gameEnded = -1;
    float longestFrame = 0.0f;
};

// The puzzle's objects in the loaded level; null where one is missing.
struct Puzzle {
    Door3D* door = nullptr;
    ElectricBox* box = nullptr;
    ButtonPanel* panel = nullptr;
    ElevatorDoor* doors = nullptr;
};

Puzzle findPuzzle()
{
    Puzzle puzzle;
    for (Object3D* object : objects) {
        if (auto* d = dynamic_cast<Door3D*>(object))
            puzzle.door = d;
        if (auto* b = dynamic_cast<ElectricBox*>(object))
            puzzle.box = b;
        if (auto* p = dynamic_cast<ButtonPanel*>(object))
            puzzle.panel = p;
        if (auto* e = dynamic_cast<ElevatorDoor*>(object))
            puzzle.doors = e;
    }
    return puzzle;
}

class FrameRateTest : public GameTest {
protected:
    // Thousands of passes are drawn: in a window this small the drawing costs little.
    static constexpr int windowSize = 32;
    // The course in a fresh game; frameTime gives the length of each next frame.
    template <typename FrameTime>
    Record play(FrameTime frameTime)
    {
        endGame();
        startGame(windowSize, windowSize * 9 / 16);
        game->firstPass(courseLevel());
        addWall();
        addFloor();
        const auto [door, box, panel, doors] = findPuzzle();
        EXPECT_TRUE(door && box && panel && doors);
        Record record;
        if (!(door && box && panel && doors))
            return record;
        // The display's own pointer events (the window appearing, taking the focus) come
        // when they come; the course's cursor moves alone turn this view.
        // Any that came while the level loaded are undone.
        glfwSetCursorPosCallback(game->window, nullptr);
        camera->yaw = -90.0f;
        camera->pitch = 0.0f;
        camera->updateVectors();
        firstCursorEvent = true;
        cursorPositionCallback(game->window, 0.0, 0.0); // the first event only aims
        gui->spareBatteries = 0;

        double t = 0.0;
        bool charged = false, unlocked = false, repaired = false, pressed = false;
        int lastSource = camera->nextStepSource;
        auto note = [&](double& when, bool happened) {
            if (when < 0.0 && happened)
                when = t;
        };
        double cursorX = 0.0;
        for (const Stretch& stretch : course) {
            if (stretch.turn != 0.0) {
                cursorX += stretch.turn;
                cursorPositionCallback(game->window, cursorX, 0.0);
            }
            const double end = t + stretch.seconds;
            while (end - t > 1e-6) {
                if (!charged && t >= 0.5 - 1e-6) {
                    gui->batteryCharge = chargeAtStart;
                    charged = true;
                }
                if (!unlocked && t >= unlockAt - 1e-6) {
                    gui->hasKey = true;
                    door->interact(*gui);
                    unlocked = true;
                }
                if (!repaired && t >= repairAt - 1e-6) {
                    gui->hasResistance = true;
                    box->interact(*gui);
                    repaired = true;
                }
                if (!pressed && t >= pressAt - 1e-6) {
                    gui->hasButton = true;
                    panel->interact(*gui); // in
                    panel->interact(*gui); // pressed
                    pressed = true;
                }
                const float dt = std::min(frameTime(), float(end - t));
                record.longestFrame = std::max(record.longestFrame, dt);
                game->pass(dt, stretch.flags, stretch.run);
                t += dt;
                if (camera->nextStepSource != lastSource)
                    ++record.footsteps;
                lastSource = camera->nextStepSource;
                note(record.lightOut, !camera->flashlightOn && gui->batteryCharge == 0.0f);
                ALint ghostState = 0;
                alGetSourcei(gui->ghostSource, AL_SOURCE_STATE, &ghostState);
                note(record.ghost, ghostState == AL_PLAYING);
                note(record.gameOver, gui->gameOver);
                note(record.keyTurned, unlocked && !door->keyTurning);
                note(record.doorSwung, unlocked && !door->keyTurning && !door->doorOpening);
                note(record.elevatorOpen, repaired && !pressed && doors->open && !doors->isMoving());
                note(record.gameEnded, gui->gameEnded);
            }
            record.feet.push_back(foot());
            record.yaws.push_back(camera->yaw);
            if (record.feet.size() == 2)
                record.chargeAt1500ms = gui->batteryCharge;
        }
        EXPECT_FALSE(game->glErrorReported);
        return record;
    }

    // A long wall across the way, its face at z = -4.
    void addWall()
    {
        physics_test::Mesh mesh;
        mesh.box({-20.0f, -0.5f, -4.5f}, {20.0f, 3.0f, -4.0f});
        Shape* shape = scene->createTriangleMeshShape(mesh.positions, mesh.indices, physics_test::staticMaterial);
        shape->setQueryFilterData(physics_test::solid);
        Actor* actor = scene->createStaticActor(Pose{});
        actor->attachShape(*shape);
        scene->addActor(*actor);
    }
};

std::string describe(const Record& r)
{
    char text[400];
    std::snprintf(text, sizeof text,
                  "end (%.3f, %.3f, %.3f), after the slide x %.3f, %d steps, charge at 1.5 s %.3f, light out %.3f, "
                  "ghost %.3f, game over %.3f, key %.3f, door %.3f, elevator open %.3f, end screen %.3f",
                  r.feet.back().x, r.feet.back().y, r.feet.back().z, r.feet[2].x, r.footsteps, r.chargeAt1500ms,
                  r.lightOut, r.ghost, r.gameOver, r.keyTurned, r.doorSwung, r.elevatorOpen, r.gameEnded);
    return text;
}

void expectSameGame(const Record& run, const Record& reference)
{
    // Each moment falls in the pass in which it happens: within one frame of the other
    // run's, plus a hair for float rounding.
    const double frames = double(run.longestFrame) + double(reference.longestFrame) + 1e-3;
    // Walking distances agree to the rounding of a frame; a slide along a wall may differ
    // a little in where the first touch falls.
    ASSERT_EQ(run.feet.size(), reference.feet.size());
    for (size_t i = 0; i < run.feet.size(); ++i)
        EXPECT_LT(glm::distance(run.feet[i], reference.feet[i]), 0.05f) << "after stretch " << i;
    EXPECT_NEAR(run.footsteps, reference.footsteps, 1);
    EXPECT_NEAR(run.chargeAt1500ms, reference.chargeAt1500ms, 1e-3f);
    for (const auto& [name, a, b] : {std::tuple{"light out", run.lightOut, reference.lightOut},
                                     std::tuple{"ghost", run.ghost, reference.ghost},
                                     std::tuple{"game over", run.gameOver, reference.gameOver},
                                     std::tuple{"key turned", run.keyTurned, reference.keyTurned},
                                     std::tuple{"door swung", run.doorSwung, reference.doorSwung},
                                     std::tuple{"elevator open", run.elevatorOpen, reference.elevatorOpen},
                                     std::tuple{"end screen", run.gameEnded, reference.gameEnded}}) {
        EXPECT_GE(a, 0.0) << name << " never happened";
        EXPECT_NEAR(a, b, frames) << name;
    }
}

} // namespace

TEST_F(FrameRateTest, TheSameInputsPlayTheSameGameAtEveryFrameRate)
{
    const Record reference = play([] { return 1.0f / 60.0f; });
    std::printf("1/60 s: %s\n", describe(reference).c_str());
    // What the course must come to, worked out from the rules: 3 m ahead; the slide at
    // 45 degrees goes on along the wall at 2.12 m/s once the wall is met after 0.375 s.
    EXPECT_EQ(reference.yaws[2], -45.0f) << "the view turned by the cursor alone";
    EXPECT_NEAR(reference.feet[1].z, -3.0f, 0.02f);
    EXPECT_NEAR(reference.feet[2].z, -4.0f + 0.205f, 0.005f);
    EXPECT_NEAR(reference.feet[2].x, 2.121f * 2.0f, 0.1f);
    EXPECT_NEAR(reference.chargeAt1500ms, chargeAtStart - 1.0f, 1e-3f);
    EXPECT_NEAR(reference.lightOut, 0.5 + chargeAtStart, 0.02);
    EXPECT_NEAR(reference.ghost, reference.lightOut + 5.0, 0.04);
    EXPECT_NEAR(reference.gameOver, reference.lightOut + 9.0, 0.04);
    EXPECT_NEAR(reference.keyTurned, unlockAt + 1.75, 0.02);
    EXPECT_NEAR(reference.doorSwung, unlockAt + 2.75, 0.02);
    EXPECT_NEAR(reference.elevatorOpen, repairAt + 2.2, 0.02);
    EXPECT_NEAR(reference.gameEnded, pressAt + 2.2, 0.02);

    for (const float dt : {1.0f / 10.0f, 1.0f / 30.0f, 1.0f / 144.0f, 1.0f / 360.0f}) {
        const Record run = play([dt] { return dt; });
        std::printf("1/%ld s: %s\n", std::lround(1.0f / dt), describe(run).c_str());
        SCOPED_TRACE(testing::Message() << "frame 1/" << std::lround(1.0f / dt) << " s: " << describe(run));
        expectSameGame(run, reference);
    }
    for (const unsigned seed : {1u, 2u}) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> length(1.0f / 360.0f, 1.0f / 10.0f);
        const Record run = play([&] { return length(random); });
        std::printf("uneven, seed %u: %s\n", seed, describe(run).c_str());
        SCOPED_TRACE(testing::Message() << "uneven frames, seed " << seed << ": " << describe(run));
        expectSameGame(run, reference);
    }
}

TEST_F(FrameRateTest, AStallOfSecondsSkipsNoWallNoEventNoSoundAndNoScreen)
{
    // A window drag or a debugger break: one frame of several seconds. The body walks as
    // far as the time says, but only along what it meets; each puzzle moment and the
    // sounds it starts still come, in order.
    game->firstPass(courseLevel());
    addWall();
    addFloor();
    const auto [door, box, panel, doors] = findPuzzle();
    ASSERT_TRUE(box && panel && doors);
    holdTheView();
    game->play(0.5f, step);

    // Three seconds of W at once: 9 m wanted, the wall 4 m ahead.
    game->pass(3.0f, 1);
    EXPECT_NEAR(foot().z, -4.0f + 0.205f, 0.005f);
    EXPECT_NEAR(foot().y, -0.5f, 0.01f);
    EXPECT_NEAR(foot().x, 0.0f, 0.01f);

    // The doors open within one stall; closing within another ends the game in it.
    gui->hasResistance = true;
    box->interact(*gui);
    game->pass(4.0f);
    EXPECT_TRUE(doors->open);
    EXPECT_FALSE(doors->isMoving());
    gui->hasButton = true;
    panel->interact(*gui);
    panel->interact(*gui);
    ALint closing = 0;
    alGetSourcei(doors->source, AL_SOURCE_STATE, &closing);
    EXPECT_EQ(closing, AL_PLAYING);
    game->pass(4.0f);
    EXPECT_TRUE(gui->gameEnded);

    // Twelve seconds of darkness in one frame: the ghost is still heard before the game
    // is lost, in the next frame.
    gui->spareBatteries = 0;
    gui->batteryCharge = 0.5f;
    game->pass(12.0f);
    EXPECT_FALSE(camera->flashlightOn);
    ALint ghost = 0;
    alGetSourcei(gui->ghostSource, AL_SOURCE_STATE, &ghost);
    EXPECT_EQ(ghost, AL_PLAYING);
    EXPECT_FALSE(gui->gameOver);
    game->pass(step);
    EXPECT_TRUE(gui->gameOver);
    EXPECT_FALSE(game->glErrorReported);
}
