#pragma once

// The autoplay bot's long run: after the cheat it plays on for a given number of minutes
// of game time without ever winning, through the player's own inputs, and watches what
// the game holds meanwhile.
//
// It opens the door, repairs the switch box and puts the button into the panel early, in
// the first minute, then walks routes between random places on the floor map (the hall,
// through the door, the flooded room, the elevator), picks up the items it is sent to,
// and aims at and uses what stands near where it stops (never the panel's press, which
// ends the game). It reloads when the charge runs low, but now and then lets the battery
// die and reloads in the dark, before the ghost ends the game; it flips the glow every
// 10 s, so each minute has as much glow as any other; its frames last uneven times.
//
// Every 10 s of game time it records a SoakSample (tools/common/Soak.h): memory, file
// descriptors, the live GL and OpenAL objects, and what its passes cost. At the end it
// prints the table and the verdict of judgeSoak.

#include "tools/autoplay/Bot.h"
#include "tools/common/Soak.h"

#include <random>
#include <vector>

class ButtonPanel;

class Wander {
public:
    static constexpr float sampleSeconds = 10.0f; // game time between samples
    static constexpr float glowSeconds = 10.0f;   // game time between flips of the glow

    Wander(GameDriver& driver, const BotOptions& options, float minutes);

    // Plays the minutes; 0 when the game was neither lost nor won and judgeSoak passed
    // the run, else 1.
    int run();

private:
    void beforePass();
    void afterPass();
    void reload(const char* how);
    void takeSample();

    void openTheWay();
    // One stretch of the walk: a random place, an item lying about, or the elevator.
    void wanderOnce();
    bool walkTo(const glm::dvec3& place);
    // Aims at what stands within reach of where the bot stopped, and uses it when that
    // cannot end the game.
    void useWhatIsNear();
    bool aimOnly(Interactable3D* target, const glm::vec3& aim);
    ButtonPanel* panel() const;

    GameDriver& driver;
    Bot bot;
    float endTime;
    std::mt19937 random;
    bool mapStale = true;
    int stretches = 0;

    // The battery: reloads when low, unless this battery is let die; then reloads after
    // darkWait seconds of darkness.
    bool lettingDie = false;
    float darkWait = 0.0f;
    float nextGlowFlip = glowSeconds;

    // The passes since the last sample, and the samples.
    double passWallStart = 0.0;
    double passCpuStart = 0.0;
    std::vector<double> wallMs;
    std::vector<double> cpuMs;
    float nextSample = sampleSeconds;
    std::vector<SoakSample> samples;
    bool gameLost = false;
    bool gameWon = false;
};
