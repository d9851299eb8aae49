#include "app/Physics.h"

#include "app/Fatal.h"

Scene* scene = nullptr;

void physicsCreationFailed(const std::string& part)
{
    if (part == "foundation")
        fatalError("PxCreateFoundation failed!");
    if (part == "cooking")
        fatalError("PxCreateCooking failed!");
    fatalError("PxCreatePhysics failed!");
}

void initPhysics()
{
    std::string failedPart;
    std::unique_ptr<Scene> created = Scene::create(&failedPart);
    if (!created)
        physicsCreationFailed(failedPart);
    scene = created.release();
}

void releasePhysics()
{
    delete scene;
    scene = nullptr;
}
