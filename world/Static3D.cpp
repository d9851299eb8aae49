/*
 * Places fixed models with an exact triangle collider; copies reuse the prototype's shape instead
 * of cooking it again.
 */
#include "world/Static3D.h"

#include "app/Physics.h"

Static3D::Static3D(const char* modelPath, const Pose& pose, std::shared_ptr<Shader> shader)
    : Object3D(modelPath, std::move(shader))
{
    Actor* newActor = scene->createStaticActor(pose);
    // Cooking is skipped for a null actor, since placeActor ends the game on one anyway.
    placeActor(newActor, newActor != nullptr ? buildShape(modelPath) : nullptr, modelPath);
}

Static3D::Static3D(const Object3D& prototype, const Pose& pose) : Object3D(prototype)
{
    placeActor(scene->createStaticActor(pose), prototype.shape, "a copy of a static object");
}

Shape* Static3D::buildShape(const char* modelPath)
{
    return buildTriangleMeshShape(modelPath, FilterData{solidMark, 0, 0, 0});
}
