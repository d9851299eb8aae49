// The aiming ray and the left click on the real physics scene, Camera and Gui: what the
// ray sees (usable marks only, 1.5 m from the unbobbed eye, the closest hit), and what a
// click does to the focused object and to the message line.

#include "test_items_support.h"
#include "world/Battery.h"
#include "world/Key3D.h"

#include <GLFW/glfw3.h>

namespace {

class InteractionTest : public ItemWorldTest {
protected:
    Battery* battery(const Pose& pose)
    {
        auto* item = new Battery("assets/objects/battery.obj", pose, sceneShader);
        objects.push_back(item);
        return item;
    }
    Key3D* key(const Pose& pose)
    {
        auto* item = new Key3D("assets/objects/key.obj", pose, sceneShader);
        objects.push_back(item);
        return item;
    }
    // A closed box marked solid only, as walls are.
    void wall(const glm::vec3& lo, const glm::vec3& hi)
    {
        const glm::vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                                {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
        const uint32_t quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
        std::vector<uint32_t> indices;
        for (const auto& q : quads)
            indices.insert(indices.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
        Shape* shape = scene->createTriangleMeshShape(std::vector<glm::vec3>(c, c + 8), indices, sceneryMaterial);
        shape->setQueryFilterData(FilterData{1, 0, 0, 0});
        Actor* actor = scene->createStaticActor(Pose{});
        actor->attachShape(*shape);
        scene->addActor(*actor);
    }
    static void click(int button = GLFW_MOUSE_BUTTON_LEFT, int action = GLFW_PRESS)
    {
        mouseButtonCallback(nullptr, button, action, 0);
    }
    std::string message() const { return gui->messageText.text; }
};

} // namespace

// Distances are from the eye to the sphere's centre along the view; the ray reaches the
// surface, radius short of the centre. Sideways offsets test the sphere's width.
TEST_F(InteractionTest, TheRayReachesOnePointFiveMetresAndTheKeysWiderSphere)
{
    struct Case {
        bool isKey;
        float distance;
        float sideways;
        bool focused;
    };
    const Case cases[] = {
        {false, 1.0f, 0.0f, true},  {false, 1.75f, 0.0f, true},  {false, 1.85f, 0.0f, false},
        {false, 1.0f, 0.25f, true}, {false, 1.0f, 0.35f, false}, {true, 1.0f, 0.6f, true},
        {true, 2.1f, 0.0f, true},   {true, 2.3f, 0.0f, false},   {true, 1.0f, 0.75f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.isKey ? "key" : "battery") << " at " << c.distance << ", "
                                        << c.sideways);
        PickupItem* item = c.isKey ? static_cast<PickupItem*>(key(ahead(c.distance, c.sideways)))
                                   : static_cast<PickupItem*>(battery(ahead(c.distance, c.sideways)));
        updateFocus();
        EXPECT_EQ(focusedInteractable, c.focused ? item : nullptr);
        EXPECT_EQ(message(), c.focused ? item->getInteractionText(*gui) : "");
        item->actor->detachShape(*item->shape); // out of the way of the next case
    }
}

TEST_F(InteractionTest, OnlyUsableShapesStopTheRayAndTheClosestWins)
{
    Battery* far = battery(ahead(1.3f));
    wall(camera->eyePosition() + glm::vec3(-1.0f, -1.0f, -0.7f), camera->eyePosition() + glm::vec3(1.0f, 1.0f, -0.5f));
    updateFocus();
    EXPECT_EQ(focusedInteractable, far);
    EXPECT_EQ(message(), "Pick up Battery");

    Key3D* near = key(ahead(1.2f)); // its 0.7 m sphere starts 0.5 m from the eye
    updateFocus();
    EXPECT_EQ(focusedInteractable, near);
    EXPECT_EQ(message(), "Take Key");
}

TEST_F(InteractionTest, TakingEmptiesTheLineAndTheTakenItemIsNoLongerHit)
{
    const unsigned spares = gui->spareBatteries;
    Battery* item = battery(ahead(1.0f));
    updateFocus();
    ASSERT_EQ(focusedInteractable, item);
    ASSERT_EQ(message(), "Pick up Battery");

    click();
    EXPECT_FALSE(item->visible);
    EXPECT_EQ(gui->spareBatteries, spares + 1);
    EXPECT_EQ(message(), "");
    EXPECT_TRUE(playing(item->source));

    // The focus is stale until the view moves: a second click changes nothing, silently.
    alSourceRewind(item->source);
    gui->showMessage("still here");
    click();
    EXPECT_EQ(gui->spareBatteries, spares + 1);
    EXPECT_EQ(sourceInt(item->source, AL_SOURCE_STATE), AL_INITIAL);
    EXPECT_EQ(message(), "");

    updateFocus();
    EXPECT_EQ(focusedInteractable, nullptr);
}

TEST_F(InteractionTest, OnlyALeftPressOnAFocusedObjectDoesAnything)
{
    const unsigned spares = gui->spareBatteries;
    Battery* item = battery(ahead(1.0f));
    click(); // nothing focused yet
    EXPECT_TRUE(item->visible);

    updateFocus();
    const std::pair<int, int> ignored[] = {{GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE},
                                           {GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS},
                                           {GLFW_MOUSE_BUTTON_MIDDLE, GLFW_PRESS},
                                           {GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE}};
    for (const auto& [button, action] : ignored)
        click(button, action);
    EXPECT_TRUE(item->visible);
    EXPECT_EQ(gui->spareBatteries, spares);
    EXPECT_FALSE(playing(item->source));
    EXPECT_EQ(message(), "Pick up Battery");
}
