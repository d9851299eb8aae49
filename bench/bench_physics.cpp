// One frame of the player's physics: a character-controller move plus the aiming ray,
// on a 20,000-triangle static mesh. Bullet's own btKinematicCharacterController makes
// the same move on the same mesh in the same run, for comparison.

#include "physics/BulletAccess.h" // Bullet's own controller needs our Bullet world
#include "physics/CharacterController.h"
#include "physics/Scene.h"
#include "player/Camera.h"

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <benchmark/benchmark.h>
#include <glm/geometric.hpp>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr float frame = 1.0f / 60.0f;
constexpr int cells = 100; // 100 × 100 quads, two triangles each
constexpr float cellSize = 0.4f;

// A gently rolling 40 m × 40 m ground of 20,000 triangles, centred on the origin.
Shape* makeGround(Scene& scene)
{
    // A grid of 100 by 100 quads needs 101 by 101 shared corners, stored row by row along x; half
    // is 20 m.
    std::vector<glm::vec3> positions;
    std::vector<uint32_t> indices;
    const float half = cells * cellSize * 0.5f;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x) {
            const float px = x * cellSize - half, pz = z * cellSize - half;
            // Heights stay within 0.15 m of zero and are exactly 0 at the origin, where both
            // characters start.
            positions.push_back({px, 0.15f * std::sin(px * 0.7f) * std::cos(pz * 0.5f), pz});
        }
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            // Rows are cells + 1 long, so for x = 0, z = 1 the corners are a = 101, b = 102, c =
            // 202, d = 203. Both triangles wind so that their normals point up.
            const uint32_t a = uint32_t(z * (cells + 1) + x), b = a + 1, c = a + cells + 1, d = c + 1;
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    Shape* ground = scene.createTriangleMeshShape(positions, indices, {0.5f, 0.6f});
    ground->setQueryFilterData({1, 0, 0, 0});
    return ground;
}

struct Level {
    std::unique_ptr<Scene> scene = Scene::create();
    Level()
    {
        Actor* actor = scene->createStaticActor(Pose{});
        actor->attachShape(*makeGround(*scene));
        scene->addActor(*actor);
    }
};

// Walking a circle of 5 m radius keeps the capsule on the ground and always turning.
glm::vec3 walkVelocity(int64_t frameIndex)
{
    // The heading turns 0.01 rad per frame while 3 m/s covers 0.05 m, hence the radius of 0.05 /
    // 0.01 = 5 m. Wrapping in double before narrowing keeps the small step exact enough at high
    // frame counts.
    const float angle = float(std::fmod(double(frameIndex) * 0.01, 2.0 * M_PI));
    return {3.0f * std::cos(angle), 0.0f, 3.0f * std::sin(angle)};
}

void BM_ControllerMoveAndAimingRay(benchmark::State& state)
{
    Level level;
    CharacterController* controller = level.scene->createController(playerControllerDesc({0.0, 0.5, 0.0}));
    const QueryFilter movement = playerMovementFilters();
    const QueryFilter aiming{{0, 2, 0, 0}, true, true};
    int64_t frameIndex = 0;
    for (auto _ : state) {
        const glm::vec3 v = walkVelocity(frameIndex++);
        // The move takes a displacement, not a velocity. The downward part is a constant 0.1635 m
        // per frame and does not build up as a real fall would.
        controller->move({v.x * frame, -9.81f * frame, v.z * frame}, 0.01f, frame, movement);
        RaycastHit hit;
        const glm::vec3 eye = glm::vec3(controller->getFootPosition()) + glm::vec3(0.0f, 1.6f, 0.0f);
        // The direction is horizontal and its source always has length 3, so normalizing never
        // divides by zero.
        benchmark::DoNotOptimize(level.scene->raycast(eye, glm::normalize(v), 1.5f, hit, aiming));
    }
    state.counters["foot_y"] = controller->getFootPosition().y;
}

void BM_BulletKinematicControllerMove(benchmark::State& state)
{
    Level level;
    btDiscreteDynamicsWorld* world = &BulletAccess::world(*level.scene);
    btGhostPairCallback ghostPairs;
    // Without this callback the ghost object gets no overlapping pairs, and the controller would
    // find nothing to collide with.
    world->getBroadphase()->getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs);

    // Bullet's height leaves out the two caps: 1.29 + 2 × 0.2 gives 1.69 m in all, so the centre
    // sits 0.845 m above the foot and the start at 0.85 leaves a 5 mm gap.
    btCapsuleShape capsule(0.2, 1.29);
    btPairCachingGhostObject ghost;
    ghost.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0.0, 0.85, 0.0)));
    ghost.setCollisionShape(&capsule);
    ghost.setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
    // It collides with static geometry only, like the player.
    world->addCollisionObject(&ghost, DynamicGroup, StaticGroup);
    btKinematicCharacterController character(&ghost, &capsule, 0.25, btVector3(0, 1, 0));
    character.setGravity(btVector3(0, -9.81, 0));
    character.setMaxSlope(std::acos(0.707));

    int64_t frameIndex = 0;
    for (auto _ : state) {
        const glm::vec3 v = walkVelocity(frameIndex++);
        // Bullet takes the walk direction as the displacement per step; the controller adds the
        // fall itself from its gravity.
        character.setWalkDirection(btVector3(v.x * frame, 0.0, v.z * frame));
        character.updateAction(world, frame);
    }
    state.counters["foot_y"] = ghost.getWorldTransform().getOrigin().y() - 0.845;
    // The world outlives the ghost and the callback, both locals destroyed before level, so it
    // must let go of them here.
    world->removeCollisionObject(&ghost);
    world->getBroadphase()->getOverlappingPairCache()->setInternalGhostPairCallback(nullptr);
}

} // namespace

BENCHMARK(BM_ControllerMoveAndAimingRay)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BulletKinematicControllerMove)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
