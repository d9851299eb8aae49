#include "player/Interaction.h"

#include "app/Globals.h"
#include "app/Physics.h"
#include "player/Camera.h"
#include "player/Gui.h"
#include "world/Interactable3D.h"

#include <GLFW/glfw3.h>

Interactable3D* focusedInteractable = nullptr;

void updateFocus()
{
    // Only shapes with the usable mark stop the ray: walls between the eye and an item do
    // not hide it, which keeps items findable behind thin scenery.
    const QueryFilter usableOnly{usableFilter, true, true};
    RaycastHit hit;
    if (scene->raycast(camera->eyePosition(), camera->front, aimingDistance, hit, usableOnly) &&
        hit.actor->userData != nullptr) {
        focusedInteractable = static_cast<Interactable3D*>(hit.actor->userData);
        gui->showMessage(focusedInteractable->getInteractionText(*gui));
        return;
    }
    focusedInteractable = nullptr;
    gui->showMessage("");
}

void useFocused()
{
    if (focusedInteractable == nullptr)
        return;
    focusedInteractable->interact(*gui);
    // The line shows the new state at once; a taken item's empty text hides it.
    gui->showMessage(focusedInteractable->getInteractionText(*gui));
}

void mouseButtonCallback(GLFWwindow* /*window*/, int button, int action, int /*mods*/)
{
    // While a view is open the world stands still: nothing is used.
    if (gui != nullptr && gui->viewOpen())
        return;
    if (button == GLFW_MOUSE_BUTTON_LEFT && action == GLFW_PRESS)
        useFocused();
}
