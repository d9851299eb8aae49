#pragma once

// The panel inside the elevator, whose button has fallen off. With the button found, a
// click puts it in (for good); every later click presses it: the button sinks and comes
// back in 1.0 s, and if the doors stand open and still they close for the ride up.
// Presses during a running press are ignored. The panel can be aimed at but does not
// block the player.
//
// The inserted button is a separate model of the scene's list, hidden until inserted,
// which draws itself; the panel only moves it. Needs the GL context and the physics
// scene.

#include "world/AnimationPath.h"
#include "world/Interactable3D.h"

#include <memory>

class ElevatorDoor;
class NoCollision3D;

class ButtonPanel : public Interactable3D {
public:
    static constexpr float pressDepth = 0.015f;  // how far the button sinks, local z
    static constexpr float pressHalfSeconds = 0.5f; // down, then the same back up

    ButtonPanel(const char* modelPath, const Pose& pose, std::shared_ptr<Shader> shader);

    // The hidden button model this panel shows and presses, with its press path.
    void setButton(NoCollision3D* button);

    // Aimable only: query words (0, 2, 0, 0).
    Shape* buildShape(const char* modelPath) override;
    void interact(Gui& gui) override;
    std::string getInteractionText(Gui& gui) override;
    // Advances a running press by the frame time, then draws the panel.
    void draw(float deltaTime) override;

    NoCollision3D* insertedButton = nullptr;
    ElevatorDoor* elevatorDoor = nullptr;
    bool pressing = false;
    bool buttonInserted = false; // never cleared
    std::unique_ptr<AnimationPath> pressPath; // made by setButton

private:
    void press();
};
