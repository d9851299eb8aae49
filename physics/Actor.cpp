/*
 * Keeps an actor's pose and attached shapes in step with the Bullet objects that stand for them. A
 * static actor has one collision object per shape that takes part; a dynamic one has a single
 * rigid body over a compound of those shapes. Changes of shape go through rebuild, which takes the
 * old objects out of the world, makes new ones and puts them back if the actor is in the scene.
 * The stored pose is what callers read, so after a step it has to be copied back from the body.
 */
#include "physics/Actor.h"

#include "physics/BulletAccess.h"
#include "physics/BulletMath.h"
#include "physics/Scene.h"
#include "physics/Shape.h"

#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>

namespace {

// A shape with neither flag stays attached but gets no Bullet object and no place in the compound.
bool takesPart(const Shape& shape)
{
    return shape.hasFlag(SimulationShape) || shape.hasFlag(SceneQueryShape);
}

void applyMaterial(btCollisionObject& object, const PhysicsMaterial& material)
{
    object.setFriction(material.friction);
    object.setRestitution(material.restitution);
}

// Used with every mass, so a body of mass 10 resists turning no more than one of mass 1.
const btVector3 defaultInertia(1.0, 1.0, 1.0);

} // namespace

// A dynamic actor gets its body at once, over an empty compound, so setGlobalPose and setMass can
// use `body` unchecked. A static actor gets Bullet objects only through rebuild.
Actor::Actor(Scene& scene, const Pose& pose, bool dynamic) : scene(scene), dynamic(dynamic), pose(pose)
{
    if (dynamic)
        rebuildDynamicBody();
}

Actor::~Actor()
{
    // The world holds raw pointers to the Bullet objects, which are freed with the members once
    // this destructor has run.
    removeFromWorld();
    for (Shape* shape : shapes)
        std::erase(shape->actors, this);
}

void Actor::setGlobalPose(const Pose& newPose)
{
    if (!isValidPose(newPose))
        return;
    scene.queryShapesChanged();
    if (dynamic) {
        pose = newPose;
        body->setWorldTransform(toBt(pose));
        // Without this Bullet would keep the old place as its interpolation state. The velocities
        // are left as they were.
        body->setInterpolationWorldTransform(toBt(pose));
        body->activate(true);
        if (inScene)
            BulletAccess::world(scene).updateSingleAabb(body.get());
        return;
    }
    // Bodies resting on the old place and those in the way at the new one both need to
    // notice.
    wakeTouchingBodies();
    pose = newPose;
    for (StaticPart& part : staticParts) {
        part.object->setWorldTransform(toBt(pose));
        if (inScene)
            BulletAccess::world(scene).updateSingleAabb(part.object.get());
    }
    wakeTouchingBodies();
}

bool Actor::attachShape(Shape& shape)
{
    if (std::find(shapes.begin(), shapes.end(), &shape) != shapes.end())
        return false;
    shapes.push_back(&shape);
    // The link is kept on both sides; the destructor uses it to take the actor out of each shape's
    // list.
    shape.actors.push_back(this);
    rebuild();
    return true;
}

bool Actor::detachShape(Shape& shape)
{
    const auto found = std::find(shapes.begin(), shapes.end(), &shape);
    if (found == shapes.end())
        return false;
    // This must precede rebuild, which destroys the static parts whose bounds are used to find the
    // neighbours.
    wakeTouchingBodies();
    shapes.erase(found);
    std::erase(shape.actors, this);
    rebuild();
    return true;
}

void Actor::setMass(float newMass)
{
    // The negated comparison refuses NaN as well as zero and negative masses.
    if (!dynamic || !(newMass > 0.0f))
        return;
    mass = newMass;
    body->setMassProps(mass, defaultInertia);
    body->updateInertiaTensor();
}

glm::vec3 Actor::getLinearVelocity() const
{
    return body ? toVec3(body->getLinearVelocity()) : glm::vec3(0.0f);
}

glm::vec3 Actor::getAngularVelocity() const
{
    return body ? toVec3(body->getAngularVelocity()) : glm::vec3(0.0f);
}

bool Actor::isSleeping() const
{
    return !body || !body->isActive();
}

void Actor::addToWorld()
{
    btDiscreteDynamicsWorld& world = BulletAccess::world(scene);
    if (dynamic) {
        if (compound->getNumChildShapes() == 0)
            return; // an empty body has no bounds; it waits for a shape
        // One simulated shape is enough to make the whole body collide. With none, the mask 0 lets
        // it form no contact pairs.
        const bool simulated = std::any_of(shapes.begin(), shapes.end(),
                                           [](const Shape* s) { return s->hasFlag(SimulationShape); });
        world.addRigidBody(body.get(), simulated ? DynamicGroup : QueryOnlyGroup,
                            simulated ? StaticGroup | DynamicGroup | KinematicGroup : 0);
        return;
    }
    for (StaticPart& part : staticParts) {
        // A static mask of 2 shares no bit with group 1 (static) or 4 (the player's body), so only
        // dynamic bodies pair with it.
        const bool simulated = part.shape->hasFlag(SimulationShape);
        world.addCollisionObject(part.object.get(), simulated ? StaticGroup : QueryOnlyGroup,
                                  simulated ? DynamicGroup : 0);
    }
}

// `inScene` is left as it is, because rebuild reads it afterwards to decide whether to add the
// actor again.
void Actor::removeFromWorld()
{
    if (!inScene)
        return;
    btDiscreteDynamicsWorld& world = BulletAccess::world(scene);
    if (dynamic) {
        // A body without shapes was never added, even with `inScene` set, and so has no handle.
        if (body->getBroadphaseHandle())
            world.removeRigidBody(body.get());
        return;
    }
    for (StaticPart& part : staticParts)
        world.removeCollisionObject(part.object.get());
}

void Actor::rebuild()
{
    scene.queryShapesChanged();
    // The world must let go of the old objects before they are cleared or given another shape.
    removeFromWorld();
    if (dynamic) {
        rebuildDynamicBody();
    } else {
        staticParts.clear();
        for (Shape* shape : shapes) {
            if (!takesPart(*shape))
                continue;
            auto object = std::make_unique<btCollisionObject>();
            object->setCollisionShape(&BulletAccess::collisionShape(*shape));
            object->setWorldTransform(toBt(pose));
            object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
            object->setUserPointer(this);
            applyMaterial(*object, shape->getMaterial());
            staticParts.push_back({shape, std::move(object)});
        }
    }
    if (inScene)
        addToWorld();
}

void Actor::rebuildDynamicBody()
{
    auto newCompound = std::make_unique<btCompoundShape>(false, int(shapes.size()));
    // Skipped shapes leave no gap: if the first of two takes no part, the second becomes child 0,
    // so a child index is not an index into `shapes`.
    for (Shape* shape : shapes)
        if (takesPart(*shape))
            newCompound->addChildShape(btTransform::getIdentity(), &BulletAccess::collisionShape(*shape));
    if (!body) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, newCompound.get(), defaultInertia);
        info.m_startWorldTransform = toBt(pose);
        body = std::make_unique<btRigidBody>(info);
        body->setUserPointer(this);
    } else {
        // Keeping the body preserves its velocity and mass across a change of shapes.
        body->setCollisionShape(newCompound.get());
    }
    // The old compound is freed here, when the body already points at the new one.
    compound = std::move(newCompound);
    // One body has one friction and restitution, so the shape attached first decides them.
    if (!shapes.empty())
        applyMaterial(*body, shapes.front()->getMaterial());
}

void Actor::readBackFromBody()
{
    if (body)
        pose = toPose(body->getWorldTransform());
}

void Actor::wakeTouchingBodies()
{
    if (!inScene)
        return;
    if (dynamic) {
        body->activate(true);
        return;
    }
    // Each part wakes the bodies near its own bounds, so this finds neighbours only at the place
    // where the parts stand now.
    for (StaticPart& part : staticParts)
        BulletAccess::wakeBodiesNear(scene, *part.object);
}
