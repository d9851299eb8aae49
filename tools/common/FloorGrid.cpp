/*
 * Maps where a capsule can stand and finds ways between those places. seed puts a first foot
 * position into reached and onto the frontier; spread empties the frontier with probe moves and
 * fills reached and links as it goes. route then searches those links in memory alone, while
 * straightenRoute needs the probe again, in the same scene, to shorten the chain.
 */
#include "tools/common/FloorGrid.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace {

// Lets the probe come down onto the ground after a sideways move: steps down what it
// climbed and a little more, never through a floor.
void settle(CharacterController& probe, const QueryFilter& filters)
{
    // At most 0.6 m down in all; a probe that already stands on the ground is stopped by it.
    for (int fall = 0; fall < 2; ++fall)
        probe.move({0.0f, -0.3f, 0.0f}, 0.001f, 0.03f, filters);
}

// What a walking player falls while it crosses this distance (3 m/s, 9.81 m/s down): a
// long probe move is walked in pieces, and each lands as a player's frames would.
float fallWhileCrossing(float distance)
{
    // A cell of 0.3 m takes 0.1 s to cross, which gives 0.981 m of fall.
    return distance / 3.0f * 9.81f;
}

// Height is left out, so a step or slope counts only for its length along the floor.
double horizontalDistance(const glm::dvec3& a, const glm::dvec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

} // namespace

void FloorGrid::seed(const glm::dvec3& foot)
{
    // A cell that already has a place keeps it, and the new foot position is then not spread from.
    if (reached.emplace(cellOf(foot), foot).second)
        frontier.push_back(foot);
}

FloorGrid::Cell FloorGrid::cellOf(const glm::dvec3& foot) const
{
    // floor, not a bare cast: with cells of 0.3 m, x = -0.1 falls in cell -1 and x = 0.1 in cell
    // 0, where a cast would put both in cell 0.
    return {static_cast<int>(std::floor(foot.x / cellSize)), static_cast<int>(std::floor(foot.z / cellSize))};
}

void FloorGrid::spread(CharacterController& probe, const QueryFilter& filters)
{
    while (!frontier.empty()) {
        const glm::dvec3 from = frontier.front();
        frontier.pop_front();
        const Cell fromCell = cellOf(from);
        for (int direction = 0; direction < 8; ++direction) {
            // Steps of 45 degrees, in radians.
            const float angle = static_cast<float>(direction) * 0.785398f;
            // The last direction left the probe elsewhere, so each one starts again from the same
            // place.
            probe.setFootPosition(from);
            probe.move({std::cos(angle) * cellSize, -fallWhileCrossing(cellSize), std::sin(angle) * cellSize}, 0.001f,
                       0.1f, filters);
            settle(probe, filters);
            const glm::dvec3 foot = probe.getFootPosition();
            const Cell to = cellOf(foot);
            // Links run one way: a drop from a ledge is linked downwards, and upwards only if a
            // move from below climbs it. The link is kept even when the cell was known before, as
            // it may be a shorter way there.
            if (to != fromCell)
                links[fromCell].insert(to);
            // Only a new cell joins the frontier, which is what lets the loop end.
            if (reached.emplace(to, foot).second)
                frontier.push_back(foot);
        }
    }
}

void FloorGrid::resumeFromEverything()
{
    // Places and links are kept, so the next spread only adds to them; a way that has closed since
    // stays linked.
    for (const auto& [cell, foot] : reached)
        frontier.push_back(foot);
}

bool FloorGrid::withinReach(const glm::vec3& target, float distance) const
{
    // Straight distance from eye to target; walls between them are not considered.
    for (const auto& [cell, foot] : reached)
        if (glm::length(glm::vec3(foot) + glm::vec3(0.0f, eyeHeight, 0.0f) - target) <= distance)
            return true;
    return false;
}

std::vector<glm::dvec3> FloorGrid::route(const glm::dvec3& from,
                                         const std::function<bool(const glm::dvec3&)>& goal) const
{
    if (reached.empty())
        return {};
    Cell start = cellOf(from);
    // Off the map, the route starts at the nearest known place, so its first point may lie away
    // from the given position.
    if (!reached.contains(start)) {
        double best = std::numeric_limits<double>::infinity();
        for (const auto& [cell, foot] : reached)
            if (const double d = horizontalDistance(foot, from); d < best) {
                best = d;
                start = cell;
            }
    }

    // Dijkstra over the links, by the floor distance between the places of the cells.
    std::map<Cell, double> distance{{start, 0.0}};
    std::map<Cell, Cell> cameFrom;
    using Entry = std::pair<double, Cell>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    open.push({0.0, start});
    while (!open.empty()) {
        const auto [d, cell] = open.top();
        open.pop();
        // A cell is pushed again when a shorter way to it turns up. If it was pushed at 0.9 and
        // then at 0.6, the 0.6 entry comes out first and the 0.9 one is skipped here.
        if (d > distance[cell])
            continue;
        const glm::dvec3& here = reached.at(cell);
        // Tested when a cell is taken out, not when it is pushed: cells come out in order of
        // distance, so the first one accepted is the nearest.
        if (goal(here)) {
            std::vector<glm::dvec3> path;
            // The start has no entry in cameFrom, so the loop must stop there before it looks one
            // up. A goal met at the start gives a route of one place.
            for (Cell c = cell;; c = cameFrom.at(c)) {
                path.push_back(reached.at(c));
                if (c == start)
                    break;
            }
            std::reverse(path.begin(), path.end());
            return path;
        }
        const auto out = links.find(cell);
        if (out == links.end())
            continue;
        for (const Cell& next : out->second) {
            const double nd = d + horizontalDistance(here, reached.at(next));
            const auto known = distance.find(next);
            if (known == distance.end() || nd < known->second) {
                distance[next] = nd;
                cameFrom[next] = cell;
                open.push({nd, next});
            }
        }
    }
    return {};
}

std::vector<glm::dvec3> straightenRoute(const std::vector<glm::dvec3>& route, CharacterController& probe,
                                        const QueryFilter& filters, int lookAhead, double tolerance)
{
    if (route.size() <= 2)
        return route;
    std::vector<glm::dvec3> kept{route.front()};
    size_t at = 0;
    while (at + 1 < route.size()) {
        size_t next = at + 1;
        const size_t last = std::min(route.size() - 1, at + static_cast<size_t>(lookAhead));
        // Farthest first, so the first success skips the most. From place 0 with lookAhead 16 it
        // tries 16, 15 and so on down to 2; place 1 needs no trial, being the fallback.
        for (size_t candidate = last; candidate > at + 1; --candidate) {
            probe.setFootPosition(route[at]);
            const glm::dvec3 way = route[candidate] - route[at];
            const float across = static_cast<float>(std::hypot(way.x, way.z));
            probe.move({static_cast<float>(way.x), -fallWhileCrossing(across), static_cast<float>(way.z)}, 0.001f,
                       0.1f, filters);
            settle(probe, filters);
            // A probe that was blocked or slid aside ends too far off, and the next nearer place
            // is tried. Height is not compared.
            if (horizontalDistance(probe.getFootPosition(), route[candidate]) <= tolerance) {
                next = candidate;
                break;
            }
        }
        kept.push_back(route[next]);
        at = next;
    }
    return kept;
}
