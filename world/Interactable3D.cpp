/*
 * Links actor to object; placeActor runs first, since actor is dereferenced afterwards.
 */
#include "world/Interactable3D.h"

#include "physics/Actor.h"

void Interactable3D::placeUsableActor(Actor* newActor, Shape* newShape, const std::string& modelPath)
{
    placeActor(newActor, newShape, modelPath);
    actor->userData = this;
}
