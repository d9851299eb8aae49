#include "world/AnimationPath.h"

#include "physics/Actor.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr float radiansPerDegree = 0.01745329f;

// The turn of one step: one angle about one axis. The angle is the largest component
// times the share, or, when that is exactly zero, the smallest one: that way a keyframe
// whose only turn is negative, and any keyframe played backwards, still turns the right
// way. The axis keeps only the magnitudes of the components, so only turns about a
// single axis, or with components of one sign, come out exact; the game's keyframes are
// all of that kind.
Quat stepRotation(const glm::vec3& rotation, float share)
{
    float angle = std::max({rotation.x, rotation.y, rotation.z}) * share;
    if (angle == 0.0f)
        angle = std::min({rotation.x, rotation.y, rotation.z}) * share;
    glm::vec3 axis(0.0f);
    if (glm::length(rotation) > 0.0f)
        axis = glm::abs(glm::normalize(rotation));
    const float half = angle * radiansPerDegree * 0.5f;
    const float s = std::sin(half);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

} // namespace

AnimationPath::AnimationPath(Actor* actor, std::vector<Keyframe> keys)
    : lastIndex(int(keys.size()) - 1), actor(actor), keys(std::move(keys))
{
}

bool AnimationPath::stepForward(float dt) { return step(dt, false); }

bool AnimationPath::stepBackward(float dt) { return step(dt, true); }

void AnimationPath::reset()
{
    elapsed = 0.0f;
    segment = 0;
}

bool AnimationPath::step(float dt, bool backward)
{
    // A step may span several keyframes: each is completed with exactly its remaining
    // time before the rest of the step goes on to the next.
    while (segment >= 0 && segment <= lastIndex) {
        const Keyframe& key = keys[size_t(backward ? lastIndex - segment : segment)];
        const float remaining = key.duration - elapsed;
        if (dt > remaining) {
            applyShare(key, (backward ? -remaining : remaining) / key.duration);
            if (!completeSegment())
                return false;
            dt -= remaining;
            continue;
        }
        applyShare(key, (backward ? -dt : dt) / key.duration);
        elapsed += dt;
        if (elapsed >= key.duration)
            return completeSegment();
        return true;
    }
    return false;
}

void AnimationPath::applyShare(const Keyframe& key, float share)
{
    const Pose pose = actor->getGlobalPose();
    // The displacement is taken in the frame before this step's turn; the turn is
    // applied in the object's own frame.
    const glm::vec3 move = key.translation * share;
    actor->setGlobalPose(Pose(pose.q * stepRotation(key.rotation, share), pose.p + pose.q.rotate(move)));
}

bool AnimationPath::completeSegment()
{
    elapsed = 0.0f;
    ++segment;
    return segment <= lastIndex;
}
