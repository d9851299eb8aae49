#pragma once

// The autoplay bot: plays the running game through the player's own inputs only — the
// held movement keys of each pass, cursor movement through the cursor callback, clicks
// through the mouse-button callback and Space through the key callback — at a fixed
// frame time, or at uneven ones drawn from a seeded sequence. It reads where things are (objects, actors, the HUD's state) but never
// moves the player or an object itself.
//
// win: walks to the key, the door, the resistor, the switch box, the elevator button and
// the panel (routes over the floor mapped by ProbeWorld), turns the view until the
// aiming ray focuses each, and clicks; reloads when the charge runs low; done when the
// end screen is up. lose: stands still without reloading until the game is over.
// Every event is printed with its game time and, when asked, saved as a screenshot.
//
// With a gamepad (BotOptions::gamepad) the same plays go through the pad alone: each
// pass hands the game a GamepadState (GameDriver::pass), the seam the real loop fills
// from GLFW. The right stick turns the view at the rate that reaches the wanted angle,
// the left stick walks, A uses, X reloads, and Back held for a second quits at the end;
// no key, cursor or mouse button is sent. Lose rests the sticks off-centre inside their
// dead zone, as a worn pad does, and checks that nothing moved.

#include "player/Gamepad.h"
#include "tools/common/ProbeWorld.h"

#include <glm/vec3.hpp>

#include "world/ObjectsOf.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

class GameDriver;
class Interactable3D;

struct BotOptions {
    float frameTime = 1.0f / 30.0f; // seconds of game time per pass
    // Uneven frames: each pass lasts a time drawn evenly from shortestFrame..frameTime
    // by a Mersenne Twister with this seed, so a run can be played again exactly.
    bool uneven = false;
    unsigned seed = 0;
    float shortestFrame = 1.0f / 360.0f;
    float timeLimit = 300.0f;       // seconds of game time before giving up
    std::string screenshotDir;      // empty: no screenshots
    bool verbose = false;           // also print the routes and aiming
    bool gamepad = false;           // play through the gamepad's state only
};

class Bot {
public:
    Bot(GameDriver& driver, const BotOptions& options);
    ~Bot();

    // Each returns whether the asked outcome was reached within the time limit.
    bool win();
    bool lose();
    // Plays 10 s, opens the options view (P, or the pad's Start), holds it open for 30 s of
    // game time, turns the volume down a step and the captions on through it, closes it,
    // and checks that the world and every sound stood still, that both changes took
    // effect, and that the settings file (a copy of the game's, so the repository's own
    // stays as it is) differs in exactly those two lines.
    bool optionsRun();

    // Called around every pass the bot plays (the wander mode keeps its books there);
    // nothing when empty.
    std::function<void()> beforePass;
    std::function<void()> afterPass;

private:
    // The wander mode walks and aims with the bot's own moves.
    friend class Wander;

    // One pass with the given movement keys; reloads first when the charge runs low
    // (win only) and notices the time limit.
    void frame(int movementFlags = 0);
    bool timeLeft() const;
    void event(const std::string& text, float screenshotDelay = -1.0f);
    void screenshot(const std::string& name);
    void takeDueShots();  // from the driver's frameDrawn hook
    void finishShots();   // plays on until every asked screenshot is taken

    glm::dvec3 feet() const;
    // The view along direction (yaw, pitch in degrees) through one cursor movement.
    void look(float yawDegrees, float pitchDegrees);
    void lookAt(const glm::vec3& point);

    // Walks to a place from which aim is within reach of the eye and clicks target
    // once the aiming ray focuses it; done says whether the click did what it should.
    bool use(Interactable3D* target, const glm::vec3& aim, const std::function<bool()>& done,
             const std::string& eventText, float screenshotDelay = -1.0f);
    bool walk(const std::vector<glm::dvec3>& route);
    bool aimAndClick(Interactable3D* target, const glm::vec3& aim, const std::function<bool()>& done);
    bool waitFor(const std::function<bool()>& condition, float seconds);

    float nextFrameTime();

    // Gamepad play: one pass with the pad as it is and the right stick set to turn the
    // view by the wanted degrees (as far as a full tilt allows), then the stick back at
    // rest; the view turned to an angle over as many passes as it takes; a button
    // pressed for one pass and let go in the next (both passes run here).
    void padPass(float dt, int movementFlags);
    void padLook(float yawDegrees, float pitchDegrees);
    void padPress(int button);
    // Back: a short press that must not quit, then a hold that must.
    bool padQuit();
    // A key tapped through the key callback, or a pad button pressed for one pass.
    void press(int key, int button);
    GamepadState pad = GamepadState::atRest();
    float padTurnYaw = 0.0f;
    float padTurnPitch = 0.0f;

    GameDriver& driver;
    BotOptions options;
    std::mt19937 frameRandom;
    ProbeWorld probe;
    double cursorX = 0.0;
    double cursorY = 0.0;
    bool reloading = false; // win reloads; lose never does
    bool timedOut = false;
    int eventCount = 0;
    struct PendingShot {
        float at;
        std::string name;
    };
    std::vector<PendingShot> pendingShots;
};
