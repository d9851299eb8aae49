#pragma once

// The walkable floor as the player's own capsule finds it: from every place reached,
// one short controller move in each of eight directions, then a settle onto the ground;
// the feet land somewhere, and each grid cell keeps the first place reached in it. The
// moves that got from one cell to another are kept as the links a route may follow.
//
// The controller is a probe: it is put at each place without collision, so it must not
// be the player's own (the content tests make one in a test scene, the autoplay bot one
// in a scene that mirrors the level's solid shapes). Everything here runs on the calling
// thread, in plain geometry, and needs nothing else of the game.

#include "physics/CharacterController.h"
#include "physics/Scene.h"

#include <glm/vec3.hpp>

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

class FloorGrid {
public:
    using Cell = std::pair<int, int>; // x, z index of the cell

    static constexpr float defaultCellSize = 0.3f;
    static constexpr float eyeHeight = 1.6f; // above the feet, as the aiming ray starts
    static constexpr float reach = 1.5f;     // length of the aiming ray

    explicit FloorGrid(float cellSize = defaultCellSize) : cellSize(cellSize) {}

    // A place the feet are known to stand on (the start); it is spread from next.
    void seed(const glm::dvec3& foot);
    // Spreads from every place not yet spread from until no new cell is reached. The
    // probe ends wherever the last move left it.
    void spread(CharacterController& probe, const QueryFilter& filters);
    // After the world changed (a door opened): every known place is spread from again.
    void resumeFromEverything();

    Cell cellOf(const glm::dvec3& foot) const;
    const std::map<Cell, glm::dvec3>& places() const { return reached; }
    // Whether some place has its eye (eyeHeight above the feet) within distance of target.
    bool withinReach(const glm::vec3& target, float distance = reach) const;

    // The shortest chain of linked places, measured along the floor, from the place of
    // from's cell (or the nearest known place when from's cell was never reached) to the
    // nearest place that goal accepts, both ends included. Empty when no such place can
    // be reached.
    std::vector<glm::dvec3> route(const glm::dvec3& from, const std::function<bool(const glm::dvec3&)>& goal) const;

private:
    float cellSize;
    std::map<Cell, glm::dvec3> reached;
    std::map<Cell, std::set<Cell>> links;
    std::deque<glm::dvec3> frontier;
};

// Drops the places of a route that a straight walk can skip: from each kept place, the
// probe is moved straight towards ever later places, and the last one it arrives at
// (within tolerance, horizontally) is kept next. Looks at most lookAhead places ahead.
std::vector<glm::dvec3> straightenRoute(const std::vector<glm::dvec3>& route, CharacterController& probe,
                                        const QueryFilter& filters, int lookAhead = 16, double tolerance = 0.05);
