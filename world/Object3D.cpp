/*
 * Loads or shares a model's meshes, ties them to a physics actor and draws them at that actor's
 * pose. A derived constructor first runs a base constructor, then hands its actor and shape to
 * placeActor. Until then actor is null, and draw dereferences it for a visible object.
 */
#include "world/Object3D.h"

#include "app/Fatal.h"
#include "app/Globals.h"
#include "app/Physics.h"
#include "player/Camera.h"
#include "render/ObjLoader.h"
#include "render/SceneQueue.h"
#include "render/Shader.h"

#include <GL/glew.h>

#include <utility>

// The parameter has been moved from when the body runs, so the body reads the member through this.
Object3D::Object3D(const char* modelPath, std::shared_ptr<Shader> shader)
    : meshes(loadObj(modelPath)), shader(std::move(shader))
{
    // Its programs are made with the level, not in the first frame that shows it.
    if (this->shader != nullptr)
        noteSceneMeshes(*this->shader, meshes);
}

// Actor and shape start null and visible starts true, even when the prototype is hidden or already
// placed.
Object3D::Object3D(const Object3D& prototype) : meshes(prototype.meshes), shader(prototype.shader) {}

void Object3D::placeActor(Actor* newActor, Shape* newShape, const std::string& modelPath)
{
    if (newActor == nullptr)
        fatalError("Unable to place " + modelPath + ": its pose is not a rigid transform");
    actor = newActor;
    shape = newShape;
    if (shape != nullptr)
        actor->attachShape(*shape);
    // Added last, so the actor enters the scene with its shape already attached.
    scene->addActor(*actor);
}

void Object3D::draw(float /*deltaTime*/)
{
    if (!visible)
        return;
    drawModel(shader, actor->getGlobalPose().toMatrix(), meshes);
}

void Object3D::releaseGpuObjects()
{
    for (Mesh& mesh : meshes)
        mesh.deleteGpuObjects();
}

Shape* buildTriangleMeshShape(const char* modelPath, const FilterData& queryFilter)
{
    const MeshData triangles = readObjTriangles(modelPath);
    Shape* shape = scene->createTriangleMeshShape(triangles.positions, triangles.indices, sceneryMaterial,
                                                  sceneryShapeFlags);
    if (shape != nullptr)
        shape->setQueryFilterData(queryFilter);
    return shape;
}

Shape* buildUsableTriangleMeshShape(const char* modelPath, const FilterData& queryFilter)
{
    Shape* shape = buildTriangleMeshShape(modelPath, queryFilter);
    if (shape == nullptr)
        fatalError(noUsableColliderMessage + std::string(modelPath));
    return shape;
}
