/*
 * Places water surfaces with a triangle collider that is solid and also carries the water mark.
 */
#include "world/Water3D.h"

#include "app/Physics.h"

Water3D::Water3D(const char* modelPath, const Pose& pose, std::shared_ptr<Shader> shader)
    : Object3D(modelPath, std::move(shader))
{
    Actor* newActor = scene->createStaticActor(pose);
    placeActor(newActor, newActor != nullptr ? buildShape(modelPath) : nullptr, modelPath);
}

Water3D::Water3D(const Object3D& prototype, const Pose& pose) : Object3D(prototype)
{
    placeActor(scene->createStaticActor(pose), prototype.shape, "a copy of a water surface");
}

Shape* Water3D::buildShape(const char* modelPath)
{
    Shape* water = buildTriangleMeshShape(modelPath, FilterData{solidMark, 0, 0, 0});
    // The two filters are separate: query word0 stays 1 for solid while simulation word3 becomes
    // 4. A model without triangles gives null and gets no mark.
    if (water != nullptr)
        water->setSimulationFilterData(FilterData{0, 0, 0, waterMark});
    return water;
}
