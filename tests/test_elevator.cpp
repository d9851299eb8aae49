// The elevator puzzle as the scene assembly builds it, on a real GL context, real Bullet
// and real OpenAL (null back end): the switch box repaired with a resistor, the doors
// sliding open and shut on injected frame times, the panel's button put in and pressed,
// the end screen in the frame in which the closing slide ends, and the texts of every
// state. Frames draw every object in list order, as the render pass does; one test plays
// the whole course through the game's own passes.

#include "app/Globals.h"
#include "level/SceneAssembly.h"
#include "physics/Actor.h"
#include "physics/Shape.h"
#include "player/Camera.h"
#include "player/Gui.h"
#include "player/Interaction.h"
#include "render/ParticleSystem.h"
#include "test_game_fixture.h"
#include "test_level_support.h"
#include "world/ButtonPanel.h"
#include "world/ElectricBox.h"
#include "world/ElevatorDoor.h"
#include "world/NoCollision3D.h"

#include <AL/alut.h>
#include <GLFW/glfw3.h>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// The doors turned a quarter turn about y, so that their local z (the slide) is world +x;
// the button turned the same way, so that it sinks (local -z) along world -x.
const char* puzzleLevel = "[ElevatorDoors]\n"
                          "0 = -8 0 0 0.7071068 0 0.7071068 0\n"
                          "[ElectricBox]\n"
                          "0 = -4.45 1.35 -1.687 1 0 0 0\n"
                          "[Resistance]\n"
                          "hidden = -4.34 1.415 -1.687 1 0 0 0\n"
                          "[Button]\n"
                          "hidden = -8.5 1.2 -0.93 0.7071068 0 0.7071068 0\n"
                          "[ButtonPanel]\n"
                          "0 = -8.5 1.15 -0.95 1 0 0 0\n";

const glm::vec3 doorsAt(-8.0f, 0.0f, 0.0f);
const glm::vec3 buttonAt(-8.5f, 1.2f, -0.93f);

const std::string shutText = "The elevator is lacking electricity. Maybe I can reactivate it somewhere?";
const std::string resistorForDoorsText = "This resistor I found could be useful for this.";
const std::string shortageText =
    "This switch box serves as power supply. The missing resistor is causing a shortage.";
const std::string insertResistorText = "Insert Resistor";
const std::string poweredText = "Oh, the elevator is provided with electricity again!";
const std::string fallenOffText = "It seems the button has fallen off. It must lie around somewhere.";
const std::string putButtonText = "Put button into panel.";
const std::string hopeText = "Whoa, I really hope it is working now.";
const std::string movingUpText = "Yes! It is finally moving up.";

ALint sourceInt(ALuint source, ALenum what)
{
    ALint value = 0;
    alGetSourcei(source, what, &value);
    return value;
}

// A sample started at some point: still playing, or already played out on the mixer.
bool started(ALuint source)
{
    const ALint state = sourceInt(source, AL_SOURCE_STATE);
    return state == AL_PLAYING || state == AL_STOPPED;
}

struct DoorFlags {
    bool opening;
    bool closing;
    bool open;
    bool operator==(const DoorFlags&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DoorFlags& f)
{
    return out << "(opening " << f.opening << ", closing " << f.closing << ", open " << f.open << ")";
}

constexpr DoorFlags shut{false, false, false};
constexpr DoorFlags opening{true, false, true};
constexpr DoorFlags standingOpen{false, false, true};
constexpr DoorFlags closing{false, true, false};

class ElevatorTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        if (HasFatalFailure())
            return; // no display or context: the test reports it, nothing more runs
        ASSERT_TRUE(alutInit(nullptr, nullptr)) << alutGetErrorString(alutGetError());
        camera = new Camera(45.0f, 16.0f / 9.0f, glm::vec3(0.0f, 0.5f, 0.0f));
        gui = new Gui(640, 360);
        buildScene(writeFixture("elevator.ini", puzzleLevel));
        ASSERT_EQ(objects.size(), 7u);
        doors = dynamic_cast<ElevatorDoor*>(objects[0]);
        box = dynamic_cast<ElectricBox*>(objects[3]);
        panel = dynamic_cast<ButtonPanel*>(objects[6]);
        ASSERT_NE(doors, nullptr);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(panel, nullptr);
        resistor = objects[2];
        button = objects[5];
        sparks = particleSystems[0];
    }
    void TearDown() override
    {
        delete gui;
        gui = nullptr;
        delete camera;
        camera = nullptr;
        WorldTest::TearDown();
        alutExit();
    }

    // One render pass: every object draws with the frame time, in list order.
    void frame(float dt)
    {
        for (Object3D* object : objects)
            object->draw(dt);
    }

    DoorFlags flags() const { return {doors->opening, doors->closing, doors->open}; }

    glm::vec3 leftAt() const { return doors->actor->getGlobalPose().p; }
    glm::vec3 rightAt() const { return doors->rightActor->getGlobalPose().p; }
    glm::vec3 buttonPosition() const { return button->actor->getGlobalPose().p; }

    void expectTexts(const std::string& doorsText, const std::string& boxText, const std::string& panelText)
    {
        EXPECT_EQ(doors->getInteractionText(*gui), doorsText);
        EXPECT_EQ(box->getInteractionText(*gui), boxText);
        EXPECT_EQ(panel->getInteractionText(*gui), panelText);
    }

    void repair()
    {
        gui->hasResistance = true;
        box->interact(*gui);
    }

    // Frames of dt until the doors stop moving; returns how many it took (at most 1000).
    int framesUntilStill(float dt)
    {
        int frames = 0;
        while (doors->isMoving() && frames < 1000) {
            frame(dt);
            ++frames;
        }
        return frames;
    }

    void insertButton()
    {
        gui->hasButton = true;
        panel->interact(*gui);
    }

    ElevatorDoor* doors = nullptr;
    ElectricBox* box = nullptr;
    ButtonPanel* panel = nullptr;
    Object3D* resistor = nullptr;
    Object3D* button = nullptr;
    ParticleSystem* sparks = nullptr;
};

// Poses are single precision: 8 m from the origin one step of the position is about 1e-6,
// and a slide of 141 frames piles up some of them.
void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f)
{
    EXPECT_LT(glm::length(actual - expected), tolerance)
        << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of (" << expected.x << ", "
        << expected.y << ", " << expected.z << ")";
}

} // namespace

TEST_F(ElevatorTest, AssemblyMarksEveryPartForAimingAndStartsTheCrackle)
{
    struct Part {
        Actor* actor;
        Shape* shape;
        Interactable3D* owner;
        FilterData query;
    };
    const Part parts[] = {
        {doors->actor, doors->shape, doors, {1, 2, 0, 0}},
        {doors->rightActor, doors->rightShape, doors, {1, 2, 0, 0}},
        {box->actor, box->shape, box, {1, 2, 0, 0}},
        {panel->actor, panel->shape, panel, {0, 2, 0, 0}},
    };
    for (const Part& part : parts) {
        ASSERT_NE(part.shape, nullptr);
        EXPECT_EQ(part.actor->getShapes(), std::vector<Shape*>{part.shape});
        EXPECT_EQ(part.actor->userData, part.owner);
        EXPECT_TRUE(part.actor->isInScene());
        EXPECT_EQ(part.shape->getKind(), ShapeKind::TriangleMesh);
        EXPECT_EQ(part.shape->getFlags(), 0x0B);
        EXPECT_EQ(part.shape->getQueryFilterData(), part.query);
    }
    EXPECT_NE(doors->rightActor, doors->actor);
    EXPECT_NE(doors->rightShape, doors->shape);
    EXPECT_FALSE(doors->rightMeshes.empty());
    expectNear(leftAt(), doorsAt);
    expectNear(rightAt(), doorsAt);

    // The crackle loops at the box from the first frame; the doors are silent.
    EXPECT_EQ(sourceInt(box->source, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(sourceInt(box->source, AL_LOOPING), AL_TRUE);
    EXPECT_EQ(sourceInt(box->source, AL_BUFFER), ALint(box->buffer));
    EXPECT_NE(box->buffer, 0u);
    float gain = 0.0f;
    alGetSourcef(box->source, AL_GAIN, &gain);
    EXPECT_EQ(gain, 0.5f);
    glm::vec3 at;
    alGetSource3f(box->source, AL_POSITION, &at.x, &at.y, &at.z);
    EXPECT_EQ(at, glm::vec3(-4.45f, 1.35f, -1.687f));
    alGetSource3f(doors->source, AL_POSITION, &at.x, &at.y, &at.z);
    EXPECT_EQ(at, doorsAt);
    EXPECT_EQ(sourceInt(doors->source, AL_SOURCE_STATE), AL_INITIAL);
    EXPECT_EQ(sourceInt(doors->source, AL_LOOPING), AL_FALSE);
    EXPECT_NE(doors->openBuffer, 0u);
    EXPECT_NE(doors->closeBuffer, 0u);
    EXPECT_EQ(sourceInt(camera->humSource, AL_SOURCE_STATE), AL_INITIAL);
    EXPECT_TRUE(camera->neonTubeOff);
    EXPECT_EQ(sparks->emissionTimeLeft, -1.0f);
}

// The normal course, every state of the doors with the three texts, at 1/64 s frames.
TEST_F(ElevatorTest, RepairOpensThePressClosesAndTheRideEndsTheGame)
{
    const float dt = 1.0f / 64.0f;
    EXPECT_EQ(flags(), shut);
    expectTexts(shutText, shortageText, fallenOffText);

    // Clicks that find nothing to do: the box without a resistor, the empty panel.
    box->interact(*gui);
    panel->interact(*gui);
    frame(dt);
    EXPECT_EQ(flags(), shut);
    EXPECT_FALSE(resistor->visible);
    EXPECT_FALSE(panel->buttonInserted);
    EXPECT_FALSE(panel->pressing);
    EXPECT_EQ(sourceInt(box->source, AL_SOURCE_STATE), AL_PLAYING);
    expectTexts(shutText, shortageText, fallenOffText);

    gui->hasResistance = true;
    expectTexts(resistorForDoorsText, insertResistorText, fallenOffText);

    // The repair.
    box->interact(*gui);
    EXPECT_EQ(flags(), opening);
    EXPECT_FALSE(gui->hasResistance);
    EXPECT_TRUE(resistor->visible);
    EXPECT_EQ(sourceInt(box->source, AL_SOURCE_STATE), AL_PAUSED);
    EXPECT_FALSE(camera->neonTubeOff);
    EXPECT_EQ(sourceInt(camera->humSource, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(sparks->emissionTimeLeft, 0.0f);
    EXPECT_EQ(sourceInt(doors->source, AL_BUFFER), ALint(doors->openBuffer));
    EXPECT_TRUE(started(doors->source));
    expectTexts("", poweredText, fallenOffText);

    // 2.2 s at 1/64 s: 140 frames leave 0.0125 s, the 141st ends the slide.
    for (int i = 0; i < 140; ++i)
        frame(dt);
    EXPECT_EQ(flags(), opening);
    frame(dt);
    EXPECT_EQ(flags(), standingOpen);
    // Local z of the turned doors is world +x: the leaves slide 0.95 apart.
    expectNear(leftAt(), doorsAt + glm::vec3(0.95f, 0.0f, 0.0f));
    expectNear(rightAt(), doorsAt - glm::vec3(0.95f, 0.0f, 0.0f));
    frame(dt);
    expectNear(leftAt(), doorsAt + glm::vec3(0.95f, 0.0f, 0.0f));
    expectTexts("", poweredText, fallenOffText);

    // The button: carried, put in, then pressed.
    gui->hasButton = true;
    expectTexts("", poweredText, putButtonText);
    panel->interact(*gui);
    EXPECT_FALSE(gui->hasButton);
    EXPECT_TRUE(panel->buttonInserted);
    EXPECT_TRUE(button->visible);
    EXPECT_FALSE(panel->pressing);
    EXPECT_EQ(flags(), standingOpen);
    expectTexts("", poweredText, hopeText);

    // The opening sample (3.0 s) outlasts the 2.2 s slide, and OpenAL refuses a new buffer
    // on a source that still sounds: hold it as if it did, the close must sound anyway.
    alSourcePause(doors->source);
    panel->interact(*gui);
    EXPECT_TRUE(panel->pressing);
    EXPECT_EQ(flags(), closing);
    EXPECT_EQ(sourceInt(doors->source, AL_BUFFER), ALint(doors->closeBuffer));
    EXPECT_TRUE(started(doors->source));
    expectTexts(shutText, shortageText, movingUpText);

    for (int i = 0; i < 140; ++i)
        frame(dt);
    EXPECT_EQ(flags(), closing);
    EXPECT_FALSE(gui->gameEnded);
    frame(dt);
    EXPECT_EQ(flags(), shut);
    EXPECT_TRUE(gui->gameEnded);
    expectNear(leftAt(), doorsAt);
    expectNear(rightAt(), doorsAt);
    expectNear(buttonPosition(), buttonAt);
    EXPECT_FALSE(panel->pressing);
    expectTexts(shutText, shortageText, movingUpText);
}

// The end screen comes in the very frame whose time completes the 2.2 s of the closing
// slide, however the frames fall: the last frame's surplus is dropped.
TEST_F(ElevatorTest, EndScreenInTheFrameThatEndsTheClosingSlide)
{
    struct Case {
        float dt;
        int framesToClose;
    };
    const Case cases[] = {{1.0f / 64.0f, 141}, {0.25f, 9}, {0.5f, 5}, {2.2f, 1}, {5.0f, 1}};
    insertButton();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        gui->gameEnded = false;
        repair();
        framesUntilStill(0.25f); // 2.25 s: the last press has long ended
        ASSERT_EQ(flags(), standingOpen);
        ASSERT_FALSE(panel->pressing);
        panel->interact(*gui);
        ASSERT_EQ(flags(), closing);
        for (int i = 1; i < c.framesToClose; ++i) {
            frame(c.dt);
            ASSERT_FALSE(gui->gameEnded) << "frame " << i;
            ASSERT_TRUE(doors->closing);
        }
        frame(c.dt);
        EXPECT_TRUE(gui->gameEnded);
        EXPECT_EQ(flags(), shut);
        expectNear(leftAt(), doorsAt);
        expectNear(rightAt(), doorsAt);
        framesUntilStill(c.dt);
        // Drawing on does not move the shut doors.
        frame(c.dt);
        expectNear(leftAt(), doorsAt);
    }
}

// A press while the doors open only sinks the button; the next press, once they stand
// open, closes them. A press before the repair does the same and ends nothing.
TEST_F(ElevatorTest, PressesCloseOnlyDoorsStandingOpen)
{
    insertButton();
    panel->interact(*gui);
    EXPECT_TRUE(panel->pressing);
    EXPECT_EQ(flags(), shut);
    frame(0.5f);
    expectNear(buttonPosition(), buttonAt - glm::vec3(0.015f, 0.0f, 0.0f));
    frame(0.5f);
    EXPECT_FALSE(panel->pressing);
    expectNear(buttonPosition(), buttonAt);
    EXPECT_EQ(flags(), shut);
    EXPECT_FALSE(gui->gameEnded);
    EXPECT_EQ(sourceInt(doors->source, AL_SOURCE_STATE), AL_INITIAL);

    repair();
    frame(1.0f);
    panel->interact(*gui);
    EXPECT_TRUE(panel->pressing);
    EXPECT_EQ(flags(), opening);
    EXPECT_EQ(sourceInt(doors->source, AL_BUFFER), ALint(doors->openBuffer));
    frame(1.0f);
    EXPECT_FALSE(panel->pressing);
    EXPECT_EQ(flags(), opening);
    frame(0.25f);
    EXPECT_EQ(flags(), standingOpen);
    expectNear(leftAt(), doorsAt + glm::vec3(0.95f, 0.0f, 0.0f));
    EXPECT_EQ(panel->getInteractionText(*gui), hopeText);

    panel->interact(*gui);
    EXPECT_EQ(flags(), closing);
    EXPECT_EQ(framesUntilStill(0.25f), 9);
    EXPECT_TRUE(gui->gameEnded);
}

// A press during a running press is ignored entirely: the first press runs its 1.0 s
// undisturbed and closes the doors once.
TEST_F(ElevatorTest, SecondQuickPressIsIgnored)
{
    repair();
    framesUntilStill(0.25f);
    insertButton();
    panel->interact(*gui);
    EXPECT_EQ(flags(), closing);
    frame(0.25f);
    const glm::vec3 halfway = buttonPosition();
    expectNear(halfway, buttonAt - glm::vec3(0.0075f, 0.0f, 0.0f));
    alSourceStop(doors->source);

    panel->interact(*gui);
    EXPECT_TRUE(panel->pressing);
    EXPECT_EQ(flags(), closing);
    EXPECT_EQ(sourceInt(doors->source, AL_SOURCE_STATE), AL_STOPPED); // no second close sound
    frame(0.25f);
    expectNear(buttonPosition(), buttonAt - glm::vec3(0.015f, 0.0f, 0.0f));
    frame(0.25f);
    frame(0.25f);
    // 1.0 s after the first press: back out and done, as if the second never happened.
    EXPECT_FALSE(panel->pressing);
    expectNear(buttonPosition(), buttonAt);
    // The doors close on the first press's timing: 2.2 s in all.
    for (int i = 0; i < 4; ++i)
        frame(0.25f);
    EXPECT_FALSE(gui->gameEnded);
    frame(0.25f);
    EXPECT_TRUE(gui->gameEnded);
}

// Another resistor (a second item or the cheat) repairs again: used up, the hum restarts,
// the crackle stays paused, and doors on their way shut are not reopened.
TEST_F(ElevatorTest, SecondResistorRepairsAgainWithoutReopeningClosingDoors)
{
    repair();
    framesUntilStill(0.25f);
    ASSERT_EQ(flags(), standingOpen);

    // Open and still: the repair changes nothing about the doors and plays no door sound.
    alSourceStop(doors->source);
    alSourceStop(camera->humSource);
    repair();
    EXPECT_FALSE(gui->hasResistance);
    EXPECT_EQ(flags(), standingOpen);
    EXPECT_EQ(sourceInt(doors->source, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(sourceInt(camera->humSource, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(sourceInt(box->source, AL_SOURCE_STATE), AL_PAUSED);
    expectNear(leftAt(), doorsAt + glm::vec3(0.95f, 0.0f, 0.0f));

    insertButton();
    panel->interact(*gui);
    frame(1.0f);
    ASSERT_EQ(flags(), closing);
    repair();
    EXPECT_FALSE(gui->hasResistance);
    EXPECT_EQ(flags(), closing);
    EXPECT_EQ(sourceInt(doors->source, AL_BUFFER), ALint(doors->closeBuffer));
    frame(1.0f);
    EXPECT_FALSE(gui->gameEnded);
    frame(0.25f);
    EXPECT_TRUE(gui->gameEnded);
    EXPECT_EQ(flags(), shut);
    expectNear(leftAt(), doorsAt);
    expectNear(rightAt(), doorsAt);
}

// A box that is missing a link keeps the resistor and stays broken; the scene assembly
// always links it, so this guards only against a half-made puzzle.
TEST_F(ElevatorTest, UnlinkedSwitchBoxIgnoresTheResistor)
{
    ElectricBox* lone = new ElectricBox("assets/objects/electric_box.obj", Pose(glm::vec3(2.0f, 0.0f, 0.0f)),
                                        box->shader);
    objects.push_back(lone);
    for (int link = 0; link < 2; ++link) {
        lone->elevatorDoor = link == 0 ? doors : nullptr;
        lone->insertedResistor = link == 0 ? nullptr : static_cast<NoCollision3D*>(resistor);
        gui->hasResistance = true;
        lone->interact(*gui);
        EXPECT_TRUE(gui->hasResistance);
        EXPECT_FALSE(resistor->visible);
        EXPECT_EQ(flags(), shut);
        EXPECT_TRUE(camera->neonTubeOff);
    }
    EXPECT_EQ(lone->getInteractionText(*gui), insertResistorText);
}

// The course in the running game, played through the player's inputs: the view turned
// by the cursor callback (which aims), clicks through the mouse-button callback, the
// cheat key. The first pass builds the puzzle and starts the crackle, every pass's
// render step moves the doors with that pass's frame time, the cheat's resistor repairs
// again mid-ride, and the pass in which the closing slide ends shows the end screen.
//
// The player stands at the origin with the eye at about 1.1 m and everything within
// reach around: the switch box ahead (-z), the doors behind (+z, sliding along x), the
// panel to the right (+x), a resistor to the left (-x) and the button half right.
const char* courseLevel = "[ElevatorDoors]\n"
                          "0 = 0 -0.5 1.2 0.7071068 0 0.7071068 0\n"
                          "[ElectricBox]\n"
                          "0 = 0 1.1 -1.5 1 0 0 0\n"
                          "[ButtonPanel]\n"
                          "0 = 1 1.1 0 0.7071068 0 0.7071068 0\n"
                          "[Button]\n"
                          "hidden = 0.99 1.1 0 0.7071068 0 0.7071068 0\n"
                          "[LooseResistor]\n"
                          "type = 8\npath = assets/objects/resistance.obj\n0 = -1 1.1 0 1 0 0 0\n"
                          "[LooseButton]\n"
                          "type = 2\npath = assets/objects/button.obj\n0 = 0.707 1.1 -0.707 1 0 0 0\n";

class ElevatorGameTest : public GameTest {
protected:
    // Turns the view level and to this yaw (degrees, -90 looks along -z) with the cursor,
    // at 0.1 degree per cursor unit, from wherever the cursor last was (the window system
    // reports positions of its own); the callback aims at whatever is then ahead.
    void turnTo(float yawDegrees)
    {
        game->sendCursor(lastCursorX, lastCursorY); // a first event only records
        game->sendCursor(lastCursorX + 10.0 * (yawDegrees - camera->yaw), lastCursorY + 10.0 * camera->pitch);
        ASSERT_NEAR(camera->yaw, yawDegrees, 0.01f);
        ASSERT_NEAR(camera->pitch, 0.0f, 0.01f);
    }
    void click()
    {
        game->sendMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
        game->sendMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
    }
    const std::string& message() const { return gui->messageText.text; }
};

TEST_F(ElevatorGameTest, WholeCourseThroughThePlayersInputsAndTheFramePasses)
{
    addFloor();
    game->firstPass(writeFixture("elevator_course.ini", courseLevel));
    ASSERT_GE(objects.size(), 7u);
    auto* doors = dynamic_cast<ElevatorDoor*>(objects[0]);
    auto* box = dynamic_cast<ElectricBox*>(objects[3]);
    auto* panel = dynamic_cast<ButtonPanel*>(objects[6]);
    ASSERT_NE(doors, nullptr);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(sourceInt(box->source, AL_SOURCE_STATE), AL_PLAYING);
    const float dt = 0.25f;
    game->play(0.5f, dt); // settle on the floor

    turnTo(-90.0f);
    EXPECT_EQ(focusedInteractable, box);
    EXPECT_EQ(message(), shortageText);
    click();
    EXPECT_EQ(sourceInt(box->source, AL_SOURCE_STATE), AL_PLAYING);
    turnTo(90.0f);
    EXPECT_EQ(focusedInteractable, doors);
    EXPECT_EQ(message(), shutText);
    turnTo(0.0f);
    EXPECT_EQ(focusedInteractable, panel);
    EXPECT_EQ(message(), fallenOffText);

    turnTo(180.0f); // the resistor
    click();
    EXPECT_TRUE(gui->hasResistance);
    turnTo(90.0f);
    EXPECT_EQ(message(), resistorForDoorsText);
    turnTo(270.0f); // full circle round to the box
    EXPECT_EQ(focusedInteractable, box);
    EXPECT_EQ(message(), insertResistorText);
    click();
    EXPECT_EQ(message(), poweredText);
    EXPECT_FALSE(camera->neonTubeOff);
    EXPECT_TRUE(doors->opening);

    // Opening: 2.2 s of passes; the open doors have no text.
    for (int i = 0; i < 8; ++i)
        game->pass(dt);
    EXPECT_TRUE(doors->opening);
    game->pass(dt);
    EXPECT_FALSE(doors->opening);
    EXPECT_TRUE(doors->open);
    expectNear(doors->actor->getGlobalPose().p, glm::vec3(0.95f, -0.5f, 1.2f));
    turnTo(450.0f);
    EXPECT_EQ(message(), "");

    turnTo(315.0f); // the button, half right
    click();
    EXPECT_TRUE(gui->hasButton);
    turnTo(360.0f);
    EXPECT_EQ(focusedInteractable, panel);
    EXPECT_EQ(message(), putButtonText);
    click();
    EXPECT_EQ(message(), hopeText);
    click();
    EXPECT_EQ(message(), movingUpText);
    ASSERT_TRUE(doors->closing);

    // Mid-ride, the cheat's resistor repairs the box again; the doors go on closing.
    for (int i = 0; i < 4; ++i)
        game->pass(dt);
    game->tapKey(GLFW_KEY_F10);
    ASSERT_TRUE(gui->hasResistance);
    turnTo(270.0f);
    EXPECT_EQ(focusedInteractable, box);
    click();
    EXPECT_FALSE(gui->hasResistance);
    EXPECT_TRUE(doors->closing);
    for (int i = 0; i < 4; ++i)
        game->pass(dt);
    EXPECT_FALSE(gui->gameEnded);
    EXPECT_TRUE(doors->closing);
    game->pass(dt);
    EXPECT_TRUE(gui->gameEnded);
    EXPECT_FALSE(doors->closing);
    expectNear(doors->actor->getGlobalPose().p, glm::vec3(0.0f, -0.5f, 1.2f));
    expectNear(doors->rightActor->getGlobalPose().p, glm::vec3(0.0f, -0.5f, 1.2f));
    EXPECT_FALSE(game->glErrorReported);
}
