/*
 * Keeps static copies of the level's solid shapes in a scene of its own and walks a probe capsule
 * there. mirror adds the copies, map brings their poses up to date and builds the grid, and route
 * answers from the grid as map last left it, so map must run again after something solid has
 * moved.
 */
#include "tools/common/ProbeWorld.h"

#include "physics/Actor.h"
#include "physics/Scene.h"
#include "physics/Shape.h"
#include "player/Camera.h"
#include "world/Object3D.h"

ProbeWorld::ProbeWorld() : scene(Scene::create())
{
    // The starting point does not matter: map puts the probe at the feet first.
    probe = scene->createController(playerControllerDesc({0.0, 1.0, 0.0}));
}

ProbeWorld::~ProbeWorld() = default;

void ProbeWorld::mirror(Actor* gameActor, Shape* shape)
{
    if (gameActor == nullptr || shape == nullptr || !shape->hasFlag(SceneQueryShape) ||
        (shape->getQueryFilterData().word0 & solidMark) == 0)
        return;
    Actor* copy = scene->createStaticActor(gameActor->getGlobalPose());
    if (copy == nullptr)
        return;
    copy->attachShape(*shape);
    scene->addActor(*copy);
    mirrors.emplace_back(gameActor, copy);
}

void ProbeWorld::map(const glm::dvec3& foot)
{
    for (auto& [gameActor, copy] : mirrors)
        copy->setGlobalPose(gameActor->getGlobalPose());
    // A new grid also drops links through ways that have closed since.
    grid = FloorGrid();
    // The feet may hang a little above the floor or be mid-step; let the probe settle
    // there first so the map starts from where a capsule really stands.
    probe->setFootPosition(foot + glm::dvec3(0.0, 0.05, 0.0));
    for (int i = 0; i < 3; ++i)
        probe->move({0.0f, -0.1f, 0.0f}, 0.001f, 0.03f, playerMovementFilters());
    grid.seed(probe->getFootPosition());
    grid.spread(*probe, playerMovementFilters());
}

std::vector<glm::dvec3> ProbeWorld::route(const glm::dvec3& foot, const std::function<bool(const glm::dvec3&)>& goal)
{
    const std::vector<glm::dvec3> chain = grid.route(foot, goal);
    return straightenRoute(chain, *probe, playerMovementFilters());
}
