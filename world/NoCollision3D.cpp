/*
 * Places drawn models whose actor carries no shape, by handing placeActor a null one.
 */
#include "world/NoCollision3D.h"

#include "app/Physics.h"

NoCollision3D::NoCollision3D(const char* modelPath, const Pose& pose, std::shared_ptr<Shader> shader)
    : Object3D(modelPath, std::move(shader))
{
    placeActor(scene->createStaticActor(pose), nullptr, modelPath);
}

NoCollision3D::NoCollision3D(const Object3D& prototype, const Pose& pose) : Object3D(prototype)
{
    placeActor(scene->createStaticActor(pose), nullptr, "a copy of a model without collider");
}

// Neither constructor calls this; it is defined because the base declares it pure virtual.
Shape* NoCollision3D::buildShape(const char* /*modelPath*/)
{
    return nullptr;
}
