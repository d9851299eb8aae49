#pragma once

// Keyframe animation of a static actor. The moving parts of the level (door leaf, key,
// elevator leaves, panel button) are not simulated bodies: their owner steps a path once
// per frame from its draw, and the path repositions the actor, so the drawing and the
// collision shape move together. Keyframes are relative: each spreads a displacement
// and a turn, given in the actor's own frame, over its duration. Steps are split at
// keyframe boundaries, so a complete run moves the actor by exactly the keyframes'
// totals whatever the frame times were; a backward run undoes a forward one.

#include <glm/vec3.hpp>

#include <vector>

class Actor;

struct Keyframe {
    float duration = 1.0f;       // seconds; must be greater than 0
    glm::vec3 translation{0.0f}; // total displacement over the keyframe, local frame
    glm::vec3 rotation{0.0f};    // total turn in degrees about the local x, y, z axes
};

class AnimationPath {
public:
    // The actor is not owned; the keyframes are copied.
    AnimationPath(Actor* actor, std::vector<Keyframe> keys);

    // Both return true while the path is still running after the step and false once the
    // step finished the last keyframe; the rest of such a step is dropped. An ended path
    // returns false at once without moving until it is reset.
    bool stepForward(float dt);
    // Through the keyframes in reverse order with every motion negated.
    bool stepBackward(float dt);
    // The next step starts again at the first keyframe of its direction.
    void reset();

    float elapsed = 0.0f; // seconds already played of the current keyframe
    int segment = 0;      // keyframes completed in the current run
    int lastIndex = -1;   // number of keyframes - 1
    Actor* actor = nullptr;
    std::vector<Keyframe> keys;

private:
    bool step(float dt, bool backward);
    // Moves the actor by the given share of one keyframe (negative plays it backwards).
    void applyShare(const Keyframe& key, float share);
    // Finishes the current keyframe; returns whether the run goes on.
    bool completeSegment();
};
