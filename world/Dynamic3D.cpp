/*
 * Both constructors create a body, set its mass and pass it with a hull to placeActor. Only the
 * first reads a collision file; a copy reuses the prototype's hull.
 */
#include "world/Dynamic3D.h"

#include "app/Fatal.h"
#include "app/Physics.h"
#include "render/ObjLoader.h"

std::string collisionFileName(const std::string& modelPath)
{
    const auto [directory, fileName] = splitPath(modelPath);
    const size_t dot = fileName.rfind('.');
    // For "a/b.v2.obj" dot is 4, so "b.v2." is kept and the result is "a/b.v2.col".
    return directory + (dot == std::string::npos ? std::string() : fileName.substr(0, dot + 1)) + "col";
}

Dynamic3D::Dynamic3D(const char* modelPath, const Pose& pose, std::shared_ptr<Shader> shader)
    : Object3D(modelPath, std::move(shader))
{
    Actor* body = scene->createDynamicActor(pose);
    if (body != nullptr)
        body->setMass(mass);
    // With a null body no hull is built, so placeActor gets two nulls and the model path before
    // any collision file is read.
    placeActor(body, body != nullptr ? buildShape(collisionFileName(modelPath).c_str()) : nullptr, modelPath);
}

Dynamic3D::Dynamic3D(const Object3D& prototype, const Pose& pose) : Object3D(prototype)
{
    Actor* body = scene->createDynamicActor(pose);
    if (body != nullptr)
        body->setMass(mass);
    placeActor(body, prototype.shape, "a copy of a loose object");
}

Shape* Dynamic3D::buildShape(const char* collisionPath)
{
    const std::vector<glm::vec3> points = readObjPositions(collisionPath);
    Shape* hull = scene->createConvexShape(points, PhysicsMaterial{0.5f, 0.7f}, SimulationShape);
    if (hull == nullptr)
        fatalError(std::string("Unable to create convex mesh") + collisionPath);
    hull->setSimulationFilterData(FilterData{1, 0, 0, 0});
    return hull;
}
