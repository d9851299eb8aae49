// The floor map that the content tests and the autoplay bot share, and the bot's probe
// world that mirrors a game scene: a small walled room split by a wall with one gap,
// probed with the player's capsule.

#include "test_physics_fixtures.h"
#include "tools/common/FloorGrid.h"
#include "tools/common/ProbeWorld.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace physics_test;

namespace {

// A 6 x 6 m room (x and z from -3 to 3) whose middle wall at x = 0 leaves a gap only for
// z above 1.
struct SplitRoom : PhysicsWorld {
    CharacterController* probe = nullptr;
    FloorGrid grid;

    SplitRoom()
    {
        addFloor(0.0f, 3.0f);
        Mesh walls;
        walls.box({-3.2f, 0.0f, -3.2f}, {3.2f, 2.0f, -3.0f});
        walls.box({-3.2f, 0.0f, 3.0f}, {3.2f, 2.0f, 3.2f});
        walls.box({-3.2f, 0.0f, -3.0f}, {-3.0f, 2.0f, 3.0f});
        walls.box({3.0f, 0.0f, -3.0f}, {3.2f, 2.0f, 3.0f});
        walls.box({-0.1f, 0.0f, -3.0f}, {0.1f, 2.0f, 1.0f});
        addStatic(walls);
        probe = scene->createController(playerDesc({-2.0, 1.0, -2.0}));
        grid.seed({-2.0, 0.0, -2.0});
        grid.spread(*probe, movementFilters());
    }
};

bool near(const glm::dvec3& a, const glm::dvec3& b, double distance)
{
    return std::hypot(a.x - b.x, a.z - b.z) <= distance;
}

} // namespace

TEST(FloorGrid, RouteGoesThroughTheGapAndStraighteningKeepsItWalkable)
{
    SplitRoom room;
    // Both halves are mapped, nothing outside the walls.
    EXPECT_TRUE(room.grid.places().contains(room.grid.cellOf({2.0, 0.0, -2.0})));
    for (const auto& [cell, foot] : room.grid.places()) {
        ASSERT_TRUE(foot.x > -3.0 && foot.x < 3.0 && foot.z > -3.0 && foot.z < 3.0) << foot.x << " " << foot.z;
        ASSERT_NEAR(foot.y, 0.0, 0.02);
    }

    const glm::dvec3 goal{2.0, 0.0, -2.0};
    const auto route = room.grid.route({-2.0, 0.0, -2.0}, [&](const glm::dvec3& p) { return near(p, goal, 0.3); });
    ASSERT_GE(route.size(), 2u);
    EXPECT_TRUE(near(route.front(), {-2.0, 0.0, -2.0}, 0.3));
    EXPECT_TRUE(near(route.back(), goal, 0.3));
    bool passedGap = false;
    for (const glm::dvec3& p : route)
        passedGap = passedGap || (std::abs(p.x) < 0.4 && p.z > 1.0);
    EXPECT_TRUE(passedGap) << "the route must go round the wall's end";

    const auto straight = straightenRoute(route, *room.probe, movementFilters());
    EXPECT_LT(straight.size(), route.size() / 2);
    EXPECT_EQ(straight.front(), route.front());
    EXPECT_EQ(straight.back(), route.back());
    // Walking the straightened legs with the capsule, a frame at a time, arrives.
    room.probe->setFootPosition(straight.front());
    for (size_t leg = 1; leg < straight.size(); ++leg) {
        for (int frame = 0; frame < 400 && !near(room.probe->getFootPosition(), straight[leg], 0.06); ++frame) {
            const glm::dvec3 way = straight[leg] - room.probe->getFootPosition();
            const double length = std::hypot(way.x, way.z);
            const double stride = std::min(length, 0.05);
            moveFrame(*room.probe,
                      glm::vec3(float(way.x / length * stride / physics_test::frame), 0.0f,
                                float(way.z / length * stride / physics_test::frame)));
        }
        ASSERT_TRUE(near(room.probe->getFootPosition(), straight[leg], 0.06)) << "leg " << leg;
    }
}

TEST(FloorGrid, NoRouteToAPlaceNobodyReachesOrWhenNothingIsMapped)
{
    SplitRoom room;
    EXPECT_TRUE(room.grid.route({-2.0, 0.0, -2.0}, [](const glm::dvec3& p) { return p.x > 3.5; }).empty());
    EXPECT_TRUE(FloorGrid().route({0.0, 0.0, 0.0}, [](const glm::dvec3&) { return true; }).empty());
    // Starting from outside the map, the route begins at the nearest mapped place.
    const auto route = room.grid.route({-2.0, 0.0, -5.0}, [](const glm::dvec3& p) { return p.x > 2.0; });
    ASSERT_FALSE(route.empty());
    EXPECT_LT(route.front().z, -2.5);
}

TEST(ProbeWorld, MirrorsWhatBlocksThePlayerAndFollowsItWhenItMoves)
{
    // The game's side: the split room, its gap shut by a door leaf, a loose crate in the
    // way (the player shoves crates aside and never collides with them).
    PhysicsWorld game;
    std::vector<std::pair<Actor*, Shape*>> solids;
    auto keep = [&](Actor* actor) { solids.emplace_back(actor, actor->getShapes().front()); };
    keep(game.addFloor(0.0f, 3.0f));
    Mesh walls;
    walls.box({-3.2f, 0.0f, -3.2f}, {3.2f, 2.0f, -3.0f});
    walls.box({-3.2f, 0.0f, 3.0f}, {3.2f, 2.0f, 3.2f});
    walls.box({-3.2f, 0.0f, -3.0f}, {-3.0f, 2.0f, 3.0f});
    walls.box({3.0f, 0.0f, -3.0f}, {3.2f, 2.0f, 3.0f});
    walls.box({-0.1f, 0.0f, -3.0f}, {0.1f, 2.0f, 1.0f});
    keep(game.addStatic(walls));
    Mesh leaf;
    leaf.box({-0.05f, 0.0f, 1.0f}, {0.05f, 2.0f, 3.0f});
    Actor* door = game.addStatic(leaf, solidUsable);
    keep(door);
    Actor* crate = game.addLooseBox({-1.5f, 0.3f, 0.0f}, glm::vec3(0.25f));
    keep(crate);

    ProbeWorld probe;
    for (const auto& [actor, shape] : solids)
        probe.mirror(actor, shape);
    auto otherHalf = [](const glm::dvec3& p) { return p.x > 1.0; };
    probe.map({-2.0, 0.0, -2.0});
    EXPECT_TRUE(probe.route({-2.0, 0.0, -2.0}, otherHalf).empty()) << "the shut door must stop the route";
    EXPECT_TRUE(probe.floor().places().contains(probe.floor().cellOf({-1.5, 0.0, 0.0}))) << "crates never block";

    // The door swings away in the game's scene; the next map follows it.
    door->setGlobalPose(Pose(glm::vec3(0.0f, 5.0f, 0.0f)));
    probe.map({-2.0, 0.0, -2.0});
    const auto route = probe.route({-2.0, 0.0, -2.0}, otherHalf);
    ASSERT_FALSE(route.empty());
    EXPECT_GT(route.back().x, 1.0);
}
