#pragma once

// The bot's map of the level: a physics scene of its own that mirrors every shape the
// player's capsule collides with (same shapes, own actors at the game actors' poses),
// and a probe capsule of the player's size that maps the walkable floor in it
// (tools/common/FloorGrid). The probe never touches the game's scene, so mapping moves
// nothing the player could see or push.
//
// The shapes belong to the game's scene: a ProbeWorld must be destroyed before the
// game's physics world is released.

#include "tools/common/FloorGrid.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class Actor;
class Scene;
class Shape;

class ProbeWorld {
public:
    ProbeWorld();
    ~ProbeWorld();
    ProbeWorld(const ProbeWorld&) = delete;
    ProbeWorld& operator=(const ProbeWorld&) = delete;

    // Mirrors shape on gameActor when the capsule collides with it (scene-query shape
    // marked solid); anything else is left out.
    void mirror(Actor* gameActor, Shape* shape);

    // Copies the game actors' current poses (doors swing, leaves slide), then maps the
    // floor afresh from the player's feet.
    void map(const glm::dvec3& foot);

    // A walkable route from the feet to the nearest mapped place that goal accepts, with
    // the places a straight walk can skip left out; empty when there is none.
    std::vector<glm::dvec3> route(const glm::dvec3& foot, const std::function<bool(const glm::dvec3&)>& goal);

    const FloorGrid& floor() const { return grid; }

private:
    std::unique_ptr<Scene> scene;
    CharacterController* probe = nullptr;
    std::vector<std::pair<Actor*, Actor*>> mirrors; // game actor, its copy here
    FloorGrid grid;
};
