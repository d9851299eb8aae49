/*
 * Holds the scene by raw pointer from creation to explicit deletion.
 */
#include "app/Physics.h"

Scene* scene = nullptr;

void initPhysics()
{
    scene = Scene::create().release();
}

void releasePhysics()
{
    delete scene;
    scene = nullptr;
}
