#include "world/ButtonPanel.h"

#include "app/Globals.h"
#include "app/Physics.h"
#include "player/Camera.h"
#include "player/Gui.h"
#include "render/SceneQueue.h"
#include "render/Shader.h"
#include "world/ElevatorDoor.h"
#include "world/NoCollision3D.h"

#include <GL/glew.h>

ButtonPanel::ButtonPanel(const char* modelPath, const Pose& pose, std::shared_ptr<Shader> shader)
    : Interactable3D(modelPath, std::move(shader))
{
    placeUsableActor(scene->createStaticActor(pose), buildShape(modelPath), modelPath);
}

void ButtonPanel::setButton(NoCollision3D* button)
{
    insertedButton = button;
    pressPath.reset();
    if (button == nullptr)
        return;
    const glm::vec3 noTurn(0.0f);
    pressPath = std::make_unique<AnimationPath>(
        button->actor, std::vector<Keyframe>{{pressHalfSeconds, glm::vec3(0.0f, 0.0f, -pressDepth), noTurn},
                                             {pressHalfSeconds, glm::vec3(0.0f, 0.0f, pressDepth), noTurn}});
}

Shape* ButtonPanel::buildShape(const char* modelPath)
{
    return buildUsableTriangleMeshShape(modelPath, usableFilter);
}

void ButtonPanel::interact(Gui& gui)
{
    if (gui.hasButton && !buttonInserted) {
        gui.hasButton = false;
        buttonInserted = true;
        if (insertedButton != nullptr)
            insertedButton->visible = true;
        return;
    }
    if (buttonInserted)
        press();
}

void ButtonPanel::press()
{
    if (pressing || pressPath == nullptr)
        return;
    pressPath->reset();
    pressing = true;
    // Only doors standing open and still close; while they open the press does nothing
    // more than sink the button.
    if (elevatorDoor != nullptr)
        elevatorDoor->startClosing();
}

std::string ButtonPanel::getInteractionText(Gui& gui)
{
    if (gui.hasButton && !buttonInserted)
        return "Put button into panel.";
    // From the press that closes the doors until the end screen, the elevator is on its
    // way up.
    if (buttonInserted && elevatorDoor != nullptr && (elevatorDoor->closing || gui.gameEnded))
        return "Yes! It is finally moving up.";
    if (buttonInserted)
        return "Whoa, I really hope it is working now.";
    // Without its button the panel is the same dead panel whether or not the power is
    // back.
    return "It seems the button has fallen off. It must lie around somewhere.";
}

void ButtonPanel::draw(float deltaTime)
{
    if (!visible)
        return;
    if (pressing)
        pressing = pressPath->stepForward(deltaTime);
    drawModel(shader, actor->getGlobalPose().toMatrix(), meshes);
}
