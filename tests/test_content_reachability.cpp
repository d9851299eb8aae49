// Walks the shipped level with the player's real capsule controller: a flood fill over
// the floor from the start, one short controller move at a time, against the level as
// the game builds it. Every item place must lie within reach of the eye (1.5 m) from
// somewhere the capsule got to; the key and the button without passing the locked door,
// the resistor only once that door is open; the elevator panel once the elevator's
// leaves have slid apart; and the capsule never leaves the building or falls through a
// floor.

#include "level/LevelReader.h"
#include "level/SceneAssembly.h"
#include "physics/CharacterController.h"
#include "physics/Scene.h"
#include "render/Shader.h"
#include "test_content_geometry.h"
#include "test_content_models_level.h"
#include "test_level_support.h"
#include "test_physics_fixtures.h"
#include "tools/common/FloorGrid.h"
#include "world/Door3D.h"
#include "world/ElevatorDoor.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <cmath>

namespace {

const FilterData solid{1, 0, 0, 0};

// The parts that block the player and move during the puzzle.
struct LevelWorld {
    Actor* door = nullptr;
    Actor* leftLeaf = nullptr;
    Actor* rightLeaf = nullptr;
};

// The level as the game assembles it: scenery, water, loose crates, the part copies,
// the elevator and its switch box, and the locked door, whose leaf blocks the player.
LevelWorld buildLevel()
{
    buildScene();
    LevelWorld world;
    for (Object3D* object : objects)
        if (auto* door = dynamic_cast<Door3D*>(object))
            world.door = door->actor;
    // The elevator's doors are the assembly's first object.
    const auto* doors = dynamic_cast<const ElevatorDoor*>(objects.front());
    EXPECT_NE(doors, nullptr);
    if (doors != nullptr) {
        world.leftLeaf = doors->actor;
        world.rightLeaf = doors->rightActor;
    }
    return world;
}

CharacterController* makePlayer(Scene& scene)
{
    return scene.createController(physics_test::playerDesc({0.0, 0.5, 0.0}));
}

} // namespace

using ContentReachability = WorldTest;

TEST_F(ContentReachability, EveryItemPlaceCanBeReachedInTheOrderThePuzzleNeeds)
{
    const LevelWorld world = buildLevel();
    ASSERT_NE(world.door, nullptr);
    ASSERT_NE(world.leftLeaf, nullptr);
    CharacterController* player = makePlayer(*scene);
    ASSERT_NE(player, nullptr);
    // The game's start: the capsule settles on the corridor floor.
    for (int i = 0; i < 30; ++i)
        player->move({0.0f, -9.81f / 60.0f, 0.0f}, 0.01f, 1.0f / 60.0f, QueryFilter{solid});
    const glm::dvec3 start = player->getFootPosition();
    ASSERT_NEAR(start.y, 0.0, 0.02);
    ASSERT_NEAR(start.x, 0.0, 0.05);
    ASSERT_NEAR(start.z, 0.0, 0.05);

    FloorGrid walk;
    walk.seed(start);
    walk.spread(*player, QueryFilter{solid});

    // Nowhere to fall and no way out of the building. The work lamp's feet (0.33 m) can
    // be climbed in two steps, as a walking player does at any frame rate; nothing
    // higher.
    for (const auto& [c, foot] : walk.places()) {
        ASSERT_GT(foot.y, -0.1) << foot.x << " " << foot.z;
        ASSERT_LT(foot.y, 0.4) << foot.x << " " << foot.z;
        ASSERT_TRUE(foot.x > -10.0 && foot.x < 10.2 && foot.z > -13.2 && foot.z < 3.2) << foot.x << " " << foot.z;
    }

    const std::vector<LevelSection> sections = readLevelSections("assets/positions.ini");
    auto itemPlaces = [&](int type) {
        std::vector<glm::vec3> places;
        for (const LevelSection& s : sections)
            if (s.type == type)
                for (const Pose& pose : s.placements)
                    places.push_back(pose.p);
        return places;
    };
    const int resistor = 8;
    // The key and the elevator button lie outside the storage room; batteries may lie
    // anywhere and are checked once the door is open.
    for (int type : {2, 7}) {
        ASSERT_GE(itemPlaces(type).size(), 2u) << "type " << type;
        for (const glm::vec3& place : itemPlaces(type))
            EXPECT_TRUE(walk.withinReach(place)) << "type " << type << " at " << place.x << " " << place.y << " "
                                                 << place.z << " is out of reach behind the locked door or elsewhere";
    }
    ASSERT_GE(itemPlaces(resistor).size(), 2u);
    for (const glm::vec3& place : itemPlaces(resistor))
        EXPECT_FALSE(walk.withinReach(place)) << "the resistor at " << place.x << " " << place.z
                                              << " can be taken without the key";

    // The door swings open as the game turns it: -110 degrees about its own y axis.
    const Pose closed = world.door->getGlobalPose();
    const float half = -110.0f * 0.01745329f * 0.5f;
    world.door->setGlobalPose(closed * Pose(Quat{0.0f, std::sin(half), 0.0f, std::cos(half)}, glm::vec3(0.0f)));
    walk.resumeFromEverything();
    walk.spread(*player, QueryFilter{solid});
    for (const glm::vec3& place : itemPlaces(resistor))
        EXPECT_TRUE(walk.withinReach(place)) << "the resistor at " << place.x << " " << place.z
                                             << " stays out of reach behind the open door";
    const int battery = 0;
    ASSERT_GE(itemPlaces(battery).size(), 2u);
    for (const glm::vec3& place : itemPlaces(battery))
        EXPECT_TRUE(walk.withinReach(place)) << "a battery at " << place.x << " " << place.y << " " << place.z;

    // Power restored: the leaves slide 0.95 apart and the panel inside comes within reach.
    const LevelFile level("assets/positions.ini");
    const glm::vec3 panelHole = parsePlacementText(level.get("Button", "hidden")).p;
    const float cabinFront = parsePlacementText(level.get("ElevatorDoors", "0")).p.x - 0.2f;
    auto insideCabin = [&] {
        for (const auto& [c, foot] : walk.places())
            if (foot.x < cabinFront)
                return true;
        return false;
    };
    EXPECT_FALSE(insideCabin()) << "the elevator can be entered while it is shut";

    // Nowhere outside the shut cabin can the aiming ray reach the panel: through the
    // leaves (the ray passes unmarked walls) the press would close the doors in front of
    // the player and the ride would happen without them. The flood fill stands at most
    // a few centimetres off the closest places along walls, hence the small margin.
    const std::vector<Triangle> panel =
        modelTriangles(level.get("ButtonPanel", "path"), parsePlacementText(level.get("ButtonPanel", "0")));
    ASSERT_FALSE(panel.empty());
    float nearest = 1e9f;
    glm::vec3 nearestEye(0.0f);
    for (const auto& [c, foot] : walk.places()) {
        const glm::vec3 eye = glm::vec3(foot) + glm::vec3(0.0f, FloorGrid::eyeHeight, 0.0f);
        for (const Triangle& t : panel)
            if (const float d = distanceToTriangle(eye, t); d < nearest) {
                nearest = d;
                nearestEye = eye;
            }
    }
    EXPECT_GT(nearest, FloorGrid::reach + 0.1f)
        << "the panel can be aimed at from " << nearestEye.x << " " << nearestEye.y << " " << nearestEye.z << ", "
        << nearest << " m away, outside the shut elevator";

    world.leftLeaf->setGlobalPose(world.leftLeaf->getGlobalPose() * Pose(glm::vec3(0.0f, 0.0f, 0.95f)));
    world.rightLeaf->setGlobalPose(world.rightLeaf->getGlobalPose() * Pose(glm::vec3(0.0f, 0.0f, -0.95f)));
    walk.resumeFromEverything();
    walk.spread(*player, QueryFilter{solid});
    EXPECT_TRUE(insideCabin());
    EXPECT_TRUE(walk.withinReach(panelHole));
}
