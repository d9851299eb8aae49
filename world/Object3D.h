#pragma once

// Base of every placed object: the model's meshes, the program they are drawn with, and
// one physics actor that holds the pose and carries at most one shape. The object keeps
// no copy of its pose; drawing reads the actor's pose every frame, so whatever moves the
// actor moves the drawing.
//
// Objects are made once while the scene is built and live until the game shuts down,
// which deletes them through this base (level/SceneAssembly.h, releaseLevel): each kind's
// destructor frees its own sound sources and buffers and whatever it alone holds. Copies
// made from a prototype share its meshes (the same GPU buffers), its shader and its
// shape, and get an actor of their own; the actors and shapes belong to the physics
// scene. Needs the GL context and the physics scene (`scene`).

#include "physics/Pose.h"
#include "physics/Shape.h"
#include "render/Mesh.h"

#include <memory>
#include <string>
#include <vector>

class Actor;
class Shader;

class Object3D {
public:
    // The kind's shape cooked from a model or collision file; null when it has none.
    virtual Shape* buildShape(const char* modelPath) = 0;
    // Draws with the actor's pose and the camera's uniforms; nothing at all while hidden.
    virtual void draw(float deltaTime);
    // Deletes the GPU buffers and vertex arrays of the meshes it draws, while the context
    // exists; copies delete their shared names again, which OpenGL ignores.
    virtual void releaseGpuObjects();

    virtual ~Object3D() = default;

    Actor* actor = nullptr;
    std::vector<Mesh> meshes;
    std::shared_ptr<Shader> shader;
    Shape* shape = nullptr;
    bool visible = true;

protected:
    // A drawable whose meshes and actor are made in code, not from a model file.
    Object3D() = default;
    // Loads the model's meshes (a file that cannot be opened ends the game). The kind
    // makes the actor and the shape.
    Object3D(const char* modelPath, std::shared_ptr<Shader> shader);
    // Shares the prototype's meshes and shader; the kind makes the actor and takes over
    // the prototype's shape.
    explicit Object3D(const Object3D& prototype);
    Object3D& operator=(const Object3D&) = delete;

    // The last steps of every construction: attach the shape (if any) to the actor and
    // put the actor into the scene. A null actor (a pose the physics cannot use) ends
    // the game naming the model: nothing can stand without an actor.
    void placeActor(Actor* newActor, Shape* newShape, const std::string& modelPath);
};

// The shape settings every kind starts from: friction 0.5, restitution 0.6.
inline constexpr PhysicsMaterial sceneryMaterial{0.5f, 0.6f};
inline constexpr ShapeFlags sceneryShapeFlags = SimulationShape | SceneQueryShape | VisualizationShape;

// The filter marks other parts test: query word0 1 solid (the player collides), query
// word1 2 usable (the aiming ray stops), simulation word3 4 water (water footsteps).
inline constexpr uint32_t solidMark = 1;
inline constexpr uint32_t usableMark = 2;
inline constexpr uint32_t waterMark = 4;

// An exact collider cooked from the model's triangles, flags simulation, scene query
// and visualisation, with the given query filter words. Null when the model has no
// triangle to cook (the object then stands without a collider but is still drawn).
Shape* buildTriangleMeshShape(const char* modelPath, const FilterData& queryFilter);

// The same for a usable object (door, switch box, panel, elevator doors): without its
// collider the aiming ray could never find it and the puzzle could never be finished, so
// a model without a triangle to cook ends the game naming the file, as a missing model
// does.
Shape* buildUsableTriangleMeshShape(const char* modelPath, const FilterData& queryFilter);
inline constexpr const char* noUsableColliderMessage = "Unable to create triangle mesh ";
