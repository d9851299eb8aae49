// How comfortably each usable object of the shipped level can be aimed at: from every
// floor spot where a player stands in front of it (the walkable floor as the player's
// capsule finds it, tools/common/FloorGrid), the game's own aiming ray (updateFocus)
// must find the object over at least 60 degrees of view direction, the view free to
// look up and down. The level is built by the game itself; every item is tried at each
// of its candidate places.
//
// "Where a player stands in front of it": the floor spots, on a grid of 0.15 m, no more
// than one cell farther from the object than the nearest, and for the objects with a
// front (switch box, panel, elevator doors) within 60 degrees of the way it faces. The
// view range is the yaw, in steps of 2 degrees, at which some pitch within 45 degrees of
// the object finds it. An item's aiming sphere (0.3 m) fills 60 degrees only from 0.6 m
// or nearer, so the items lie near the edge of their furniture; the switch box's cover
// hangs open along the wall rather than across it, and the panel is half a metre wide.
// The worst range of each object is recorded as a test property.

#include "level/LevelReader.h"
#include "level/SceneAssembly.h"
#include "physics/CharacterController.h"
#include "test_content_geometry.h"
#include "test_items_support.h"
#include "tools/common/FloorGrid.h"
#include "world/ButtonPanel.h"
#include "world/Door3D.h"
#include "world/ElectricBox.h"
#include "world/ElevatorDoor.h"
#include "world/PickupItem.h"

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <cmath>
#include <optional>

namespace {

constexpr float requiredDegrees = 60.0f;
constexpr float yawStep = 2.0f;   // degrees
constexpr float pitchStep = 3.0f; // degrees
// "In front of it": the spots no more than one floor cell farther than the nearest.
constexpr float floorCell = 0.15f;
constexpr float standingBand = floorCell;
// "In front" of an object that has a front: within this angle of the way it faces.
constexpr float frontHalfAngle = 60.0f;

struct Target {
    std::string name;
    Interactable3D* object = nullptr;
    glm::vec3 aim{0.0f};               // the middle of what is aimed at
    std::optional<glm::vec3> facing;   // the side a player stands on; none for items
};

glm::vec3 middleOf(const std::vector<Triangle>& triangles)
{
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const Triangle& t : triangles)
        for (const glm::vec3& p : t) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    return 0.5f * (lo + hi);
}

class ContentReach : public ItemWorldTest {
protected:
    // The view directions (yaw, in steps) from which the aiming ray finds the target,
    // the pitch free between straight down and straight up around the target.
    float coveredDegrees(const glm::dvec3& foot, const Target& target)
    {
        camera->controller->setFootPosition(foot);
        const glm::vec3 eye = camera->eyePosition();
        const glm::vec3 toAim = target.aim - eye;
        const float aimPitch = glm::degrees(std::atan2(toAim.y, std::hypot(toAim.x, toAim.z)));
        int covered = 0;
        for (float yaw = 0.0f; yaw < 360.0f; yaw += yawStep) {
            for (float pitch = std::max(-89.0f, aimPitch - 45.0f); pitch <= std::min(89.0f, aimPitch + 45.0f);
                 pitch += pitchStep) {
                camera->yaw = yaw;
                camera->pitch = pitch;
                camera->updateVectors();
                updateFocus();
                if (focusedInteractable == target.object) {
                    ++covered;
                    break;
                }
            }
        }
        return float(covered) * yawStep;
    }

    // Every spot in front of the target measured; the worst range is recorded.
    void expectComfortable(const FloorGrid& floor, const Target& target)
    {
        SCOPED_TRACE(target.name);
        auto inFront = [&](const glm::dvec3& foot) {
            const glm::vec3 away = glm::vec3(foot) - target.aim;
            const glm::vec3 flat(away.x, 0.0f, away.z);
            return !target.facing ||
                   glm::dot(flat, *target.facing) > std::cos(glm::radians(frontHalfAngle)) * glm::length(flat);
        };
        auto across = [&](const glm::dvec3& foot) {
            return std::hypot(float(foot.x) - target.aim.x, float(foot.z) - target.aim.z);
        };
        float nearest = 1e9f;
        for (const auto& [cell, foot] : floor.places())
            if (inFront(foot))
                nearest = std::min(nearest, across(foot));
        ASSERT_LT(nearest, FloorGrid::reach) << "nowhere to stand in front of it";
        int spots = 0;
        float worst = 360.0f;
        for (const auto& [cell, foot] : floor.places()) {
            if (!inFront(foot) || across(foot) > nearest + standingBand)
                continue;
            ++spots;
            const float degrees = coveredDegrees(foot, target);
            worst = std::min(worst, degrees);
            EXPECT_GE(degrees, requiredDegrees) << "standing at " << foot.x << " " << foot.z << ", "
                                                << across(foot) << " m from " << target.aim.x << " "
                                                << target.aim.y << " " << target.aim.z;
        }
        EXPECT_GT(spots, 0);
        RecordProperty(target.name, std::to_string(int(worst)));
    }
};

} // namespace

TEST_F(ContentReach, EveryUsableObjectIsFoundOverSixtyDegreesOfViewFromWhereThePlayerStands)
{
    buildScene();
    const LevelReader reader(positionsFilePath);

    // The puzzle's objects where the level put them; their fronts are their models' +z
    // (box, panel) and +x (the elevator leaves face the lobby).
    std::vector<Target> targets;
    ElevatorDoor* leaves = nullptr;
    Door3D* door = nullptr;
    for (Object3D* object : objects) {
        if (auto* box = dynamic_cast<ElectricBox*>(object)) {
            const Pose pose = box->actor->getGlobalPose();
            targets.push_back({"switch box", box, middleOf(modelTriangles(reader.Get("ElectricBox", "path", ""), pose)),
                               pose.q.rotate({0, 0, 1})});
        } else if (auto* found = dynamic_cast<ElevatorDoor*>(object)) {
            leaves = found;
        } else if (auto* found = dynamic_cast<Door3D*>(object)) {
            door = found;
        }
    }
    ASSERT_NE(leaves, nullptr);
    ASSERT_NE(door, nullptr);
    const Pose leavesPose = leaves->actor->getGlobalPose();
    targets.push_back({"elevator doors", leaves,
                       middleOf(modelTriangles(reader.Get("ElevatorDoors", "pathLeft", ""), leavesPose)),
                       leavesPose.q.rotate({1, 0, 0})});
    targets.push_back({"storage door", door, middleOf(modelTriangles("assets/objects/door.obj", door->actor->getGlobalPose())),
                       std::nullopt});

    // Every item at every place its section offers, made by the game's own factory; the
    // ones the level chose this run step aside for them.
    for (Object3D* object : objects)
        if (auto* item = dynamic_cast<PickupItem*>(object))
            item->actor->detachShape(*item->shape);
    for (const std::string& section : reader.Sections()) {
        const GenericSection generic = readGenericSection(reader, section);
        if (generic.type != 0 && generic.type != 2 && generic.type != 7 && generic.type != 8)
            continue;
        for (int i = 0; i < generic.size; ++i) {
            const Pose pose = readPlacement(reader, section, std::to_string(i));
            sectionPrototype = nullptr;
            createObject(generic.path, generic.type, pose, sceneShader);
            targets.push_back({section + " " + std::to_string(i), static_cast<Interactable3D*>(objects.back()), pose.p,
                               std::nullopt});
        }
    }
    sectionPrototype = nullptr;

    // The floor as the capsule finds it, with the door open and the elevator open, so
    // that every object has somewhere to be stood in front of. The player's own capsule
    // waits out of the way meanwhile.
    camera->controller->setFootPosition({0.0, 50.0, 0.0});
    const float half = -110.0f * 0.01745329f * 0.5f;
    const Pose doorShut = door->actor->getGlobalPose();
    CharacterController* probe = scene->createController(playerControllerDesc({0.0, 0.8, 0.0}));
    ASSERT_NE(probe, nullptr);
    FloorGrid shut(floorCell);
    shut.seed({0.0, 0.0, 0.0});
    shut.spread(*probe, playerMovementFilters());

    door->actor->setGlobalPose(doorShut * Pose(Quat{0.0f, std::sin(half), 0.0f, std::cos(half)}, glm::vec3(0.0f)));
    leaves->actor->setGlobalPose(leavesPose * Pose(glm::vec3(0.0f, 0.0f, 0.95f)));
    leaves->rightActor->setGlobalPose(leavesPose * Pose(glm::vec3(0.0f, 0.0f, -0.95f)));
    FloorGrid open(floorCell);
    open.seed({0.0, 0.0, 0.0});
    open.spread(*probe, playerMovementFilters());
    probe->setFootPosition({0.0, 60.0, 0.0});

    for (Object3D* object : objects)
        if (auto* panel = dynamic_cast<ButtonPanel*>(object)) {
            const Pose pose = panel->actor->getGlobalPose();
            targets.push_back({"button panel", panel,
                               middleOf(modelTriangles(reader.Get("ButtonPanel", "path", ""), pose)),
                               pose.q.rotate({0, 0, 1})});
        }

    for (const Target& target : targets) {
        // The door and the shut elevator are used from the floor as it is while they are
        // shut; everything else from the open building.
        const bool whileShut = target.object == door || target.object == leaves;
        if (whileShut) {
            door->actor->setGlobalPose(doorShut);
            leaves->actor->setGlobalPose(leavesPose);
            leaves->rightActor->setGlobalPose(leavesPose);
        }
        expectComfortable(whileShut ? shut : open, target);
        if (whileShut) {
            door->actor->setGlobalPose(doorShut * Pose(Quat{0.0f, std::sin(half), 0.0f, std::cos(half)}, glm::vec3(0.0f)));
            leaves->actor->setGlobalPose(leavesPose * Pose(glm::vec3(0.0f, 0.0f, 0.95f)));
            leaves->rightActor->setGlobalPose(leavesPose * Pose(glm::vec3(0.0f, 0.0f, -0.95f)));
        }
    }
}
