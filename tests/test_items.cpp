// The pick-up items on the real physics scene, sound system and Gui: each item's sphere,
// marks, sound and text, what taking it records, copies sharing one sphere, the hand
// burst, the factory's item and door sections.

#include "level/SceneAssembly.h"
#include "render/ParticleSystem.h"
#include "test_items_support.h"
#include "world/Battery.h"
#include "world/Button3D.h"
#include "world/Door3D.h"
#include "world/Key3D.h"
#include "world/NoCollision3D.h"
#include "world/Resistance.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <functional>

namespace {

// Adds a straight-down test ray and one turned pose to the world that ItemWorldTest sets up.
class ItemTest : public ItemWorldTest {
protected:
    // Whether a usable-only ray straight down onto the point hits that actor.
    static bool aimable(const Actor& target, const glm::vec3& point)
    {
        // The ray starts 1 m above the point and is 2 m long, so it ends 1 m below it. A sphere of
        // radius 0.3 centred on the point is met after 0.7 m. A hit on some other actor counts as
        // a miss, because the address is compared.
        RaycastHit hit;
        const QueryFilter usableOnly{usableFilter, true, true};
        return scene->raycast(point + glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, -1.0f, 0.0f), 2.0f, hit,
                              usableOnly) &&
               hit.actor == &target;
    }

    // A 45 degree turn about y: the parts are sin and cos of 22.5 degrees, with w last. The
    // coordinates are exact in binary, so they can be compared with EXPECT_EQ after passing
    // through OpenAL.
    const Pose pose{Quat{0.0f, 0.3826834f, 0.0f, 0.9238795f}, glm::vec3(2.0f, 0.5f, -3.0f)};
};

} // namespace

TEST_F(ItemTest, EachItemIsAQuerySphereThatTakingRecordsAndHides)
{
    // One row per item class. The constructors differ by type, so each row wraps its own in make,
    // and recorded reads back the Gui field that taking this item should change.
    struct Case {
        std::function<PickupItem*(const Pose&)> make;
        float radius;
        const char* text;
        std::function<bool(const Gui&)> recorded;
    };
    // Read before any item is taken. The battery row captures it by reference and expects exactly
    // one more.
    const unsigned spares = gui->spareBatteries;
    const Case cases[] = {
        {[&](const Pose& p) { return new Key3D("assets/objects/key.obj", p, sceneShader); }, 0.7f, "Take Key",
         [](const Gui& g) { return g.hasKey; }},
        {[&](const Pose& p) { return new Battery("assets/objects/battery.obj", p, sceneShader); }, 0.3f,
         "Pick up Battery", [&](const Gui& g) { return g.spareBatteries == spares + 1; }},
        {[&](const Pose& p) { return new Resistance("assets/objects/resistance.obj", p, sceneShader); }, 0.3f,
         "Pick up Resistor", [](const Gui& g) { return g.hasResistance; }},
        {[&](const Pose& p) { return new Button3D("assets/objects/button.obj", p, sceneShader); }, 0.3f,
         "Pick up Elevator button", [](const Gui& g) { return g.hasButton; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PickupItem* item = c.make(pose);
        ASSERT_NE(item->shape, nullptr);
        EXPECT_EQ(item->shape->getKind(), ShapeKind::Sphere);
        EXPECT_FLOAT_EQ(item->shape->getSphereRadius(), c.radius);
        // Compared as a whole, so any further flag on the shape fails too.
        EXPECT_EQ(item->shape->getFlags(), SceneQueryShape);
        // The first word is 0 where a wall has 1, and the second is 2 as on a door: the sphere can
        // be aimed at but is not marked solid.
        EXPECT_EQ(item->shape->getQueryFilterData(), (FilterData{0, 2, 0, 0}));
        EXPECT_FALSE(item->actor->isDynamic());
        EXPECT_TRUE(item->actor->isInScene());
        // The stored pointer has to be that of the Interactable3D part, whose address can differ
        // from the item's own when a class has several bases. Hence the cast before comparing.
        EXPECT_EQ(item->actor->userData, static_cast<Interactable3D*>(item));
        EXPECT_EQ(item->getInteractionText(*gui), c.text);

        ALfloat x = 0, y = 0, z = 0;
        alGetSource3f(item->source, AL_POSITION, &x, &y, &z);
        EXPECT_EQ(glm::vec3(x, y, z), pose.p);
        EXPECT_NE(item->buffer, 0u);
        EXPECT_EQ(sourceInt(item->source, AL_BUFFER), ALint(item->buffer));
        EXPECT_EQ(sourceInt(item->source, AL_LOOPING), AL_FALSE);
        EXPECT_FALSE(playing(item->source));
        // Checked before use as well, since a flag that was already set would let the check after
        // interact pass for nothing.
        EXPECT_FALSE(c.recorded(*gui));

        // No hand effect set: taking still sounds, records and hides.
        item->interact(*gui);
        EXPECT_TRUE(playing(item->source));
        EXPECT_TRUE(c.recorded(*gui));
        EXPECT_FALSE(item->visible);
        // Taking detaches the sphere but leaves the actor in the scene, so rays stop finding the
        // item while its actor pointer stays usable.
        EXPECT_TRUE(item->actor->getShapes().empty());
        EXPECT_TRUE(item->actor->isInScene());
        EXPECT_EQ(item->getInteractionText(*gui), "");
        objects.push_back(item);
    }
}

TEST_F(ItemTest, ATakenItemIgnoresFurtherUseAndMakesNoSound)
{
    // Both items are locals, so they are destroyed when the test body ends, before TearDown closes
    // sound and releases the shader.
    Battery battery("assets/objects/battery.obj", pose, sceneShader);
    Key3D key("assets/objects/key.obj", pose, sceneShader);
    battery.interact(*gui);
    key.interact(*gui);
    // Taken after the first use of each item, so that first battery is already counted and any
    // difference comes from the second use.
    const unsigned spares = gui->spareBatteries;
    for (PickupItem* item : {static_cast<PickupItem*>(&battery), static_cast<PickupItem*>(&key)}) {
        // Rewinding puts the source into AL_INITIAL. Had the second use played it, the state would
        // now be playing or stopped, so finding AL_INITIAL again proves that no sound was started.
        alSourceRewind(item->source);
        item->interact(*gui);
        EXPECT_EQ(sourceInt(item->source, AL_SOURCE_STATE), AL_INITIAL);
    }
    EXPECT_EQ(gui->spareBatteries, spares);
    EXPECT_TRUE(gui->hasKey);
}

TEST_F(ItemTest, CopiesShareTheSphereAndTakingOneLeavesTheOtherAimable)
{
    const Pose second(glm::vec3(-2.0f, 0.5f, 1.0f));
    Battery first("assets/objects/battery.obj", pose, sceneShader);
    // This constructor takes the model and sphere from first, and the place from second. What
    // follows separates the shared parts (shape, mesh buffers) from those each copy needs for
    // itself (actor, sound source, sound buffer).
    Battery copy(first, second);

    EXPECT_EQ(copy.shape, first.shape);
    EXPECT_EQ(copy.meshes.size(), first.meshes.size());
    EXPECT_EQ(copy.meshes[0].vao, first.meshes[0].vao);
    EXPECT_NE(copy.actor, first.actor);
    EXPECT_EQ(copy.actor->userData, static_cast<Interactable3D*>(&copy));
    EXPECT_NE(copy.source, first.source);
    EXPECT_NE(copy.buffer, first.buffer);
    EXPECT_NE(copy.buffer, 0u);
    ALfloat x = 0, y = 0, z = 0;
    alGetSource3f(copy.source, AL_POSITION, &x, &y, &z);
    EXPECT_EQ(glm::vec3(x, y, z), second.p);

    const unsigned spares = gui->spareBatteries;
    first.interact(*gui);
    // The shape is detached from this actor, not destroyed: the same sphere still stops the ray at
    // the copy.
    EXPECT_FALSE(aimable(*first.actor, pose.p));
    EXPECT_TRUE(aimable(*copy.actor, second.p));
    // Fatal, because the next line reads element 0.
    ASSERT_EQ(copy.actor->getShapes().size(), 1u);
    EXPECT_EQ(copy.actor->getShapes()[0], first.shape);
    copy.interact(*gui);
    EXPECT_EQ(gui->spareBatteries, spares + 2);
    EXPECT_FALSE(aimable(*copy.actor, second.p));
}

TEST_F(ItemTest, TakingBurstsTheHandEffectAtTheItemForHalfASecond)
{
    ParticleSystem hand(3, 0.45f, glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, 0.5f, 0.0f), 0.1f, 0.1f, 1.0f, 2.5f,
                        false, false, "assets/particles/hand.png");
    // Cleared first, so the 0.5 found below can come from nothing but the interact call. The
    // effect is declared before the resistor and therefore outlives the pointer set in it.
    hand.emissionTimeLeft = 0.0f;
    Resistance resistor("assets/objects/resistance.obj", pose, sceneShader);
    resistor.handParticles = &hand;
    resistor.interact(*gui);
    EXPECT_EQ(hand.emitterPosition, pose.p);
    EXPECT_FLOAT_EQ(hand.emissionTimeLeft, 0.5f);
}

// The factory: item sections get one sphere, a sound of their own per item and the
// shared hand effect; door sections share the leaf collider and key model's meshes.
TEST_F(ItemTest, FactoryMakesItemAndDoorSectionsFromOnePrototype)
{
    // Type 0 makes batteries, 4 doors and 7 keys. In every section load equals size, so all
    // placements are used in file order and the indices below are predictable.
    const std::string level = writeFixture("items.ini", "[Batteries]\ntype = 0\npath = assets/objects/battery.obj\n"
                                                        "size = 2\nload = 2\n"
                                                        "0 = 1 0.5 1 1 0 0 0\n1 = 2 0.5 1 1 0 0 0\n"
                                                        "[Doors]\ntype = 4\npath = assets/objects/door.obj\n"
                                                        "size = 2\nload = 2\n"
                                                        "0 = 5 0 0 1 0 0 0\n1 = 5 0 3 1 0 0 0\n"
                                                        "[Keys]\ntype = 7\npath = assets/objects/key.obj\n"
                                                        "size = 1\nload = 1\n0 = 0 1 -3 1 0 0 0\n");
    buildScene(level);
    std::vector<Battery*> batteries;
    std::vector<Door3D*> doors;
    std::vector<Key3D*> keys;
    // buildScene also adds the puzzle objects to this list, so the items are picked out by class
    // instead of by position.
    for (Object3D* object : objects) {
        if (auto* battery = dynamic_cast<Battery*>(object))
            batteries.push_back(battery);
        if (auto* door = dynamic_cast<Door3D*>(object))
            doors.push_back(door);
        if (auto* key = dynamic_cast<Key3D*>(object))
            keys.push_back(key);
    }
    ASSERT_EQ(batteries.size(), 2u);
    ASSERT_EQ(doors.size(), 2u);
    ASSERT_EQ(keys.size(), 1u);
    ASSERT_NE(handParticleSystem, nullptr);

    EXPECT_EQ(batteries[0]->shape, batteries[1]->shape);
    EXPECT_NE(batteries[0]->source, batteries[1]->source);
    for (PickupItem* item : {static_cast<PickupItem*>(batteries[0]), static_cast<PickupItem*>(batteries[1]),
                             static_cast<PickupItem*>(keys[0])})
        EXPECT_EQ(item->handParticles, handParticleSystem);
    EXPECT_FLOAT_EQ(keys[0]->shape->getSphereRadius(), 0.7f);

    EXPECT_EQ(doors[0]->shape, doors[1]->shape);
    // Both marks at once: solid like a wall and usable like an item.
    EXPECT_EQ(doors[0]->shape->getQueryFilterData(), (FilterData{1, 2, 0, 0}));
    // Each door has a key model of its own, to be shown separately, though both draw from the same
    // vertex array.
    EXPECT_NE(doors[0]->keyModel, doors[1]->keyModel);
    EXPECT_EQ(doors[1]->keyModel->meshes[0].vao, doors[0]->keyModel->meshes[0].vao);
    EXPECT_NE(doors[0]->source, doors[1]->source);
    EXPECT_EQ(doors[1]->actor->getGlobalPose().p, glm::vec3(5.0f, 0.0f, 3.0f));
    // The door stands unrotated at (5, 0, 3), so its key model sits at an offset of (-0.2, 1.015,
    // -0.9). The sums round in float, hence a small distance instead of equality.
    EXPECT_LT(glm::distance(doors[1]->keyModel->actor->getGlobalPose().p, glm::vec3(4.8f, 1.015f, 2.1f)), 1e-5f);
    EXPECT_FALSE(doors[1]->keyModel->visible);
    // The key models are the doors' own, never in the scene's list.
    for (Door3D* door : doors)
        EXPECT_EQ(std::count(objects.begin(), objects.end(), door->keyModel), 0);
}
