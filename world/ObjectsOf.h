#pragma once

// Every placed object of one kind, found in the global list: for tools and tests that
// look at the level as the game built it.

#include "app/Globals.h"
#include "world/Object3D.h"

#include <vector>

// Every placed object of the kind T, in the level's order.
template <class T>
std::vector<T*> objectsOf()
{
    std::vector<T*> found;
    for (Object3D* object : objects)
        if (auto* match = dynamic_cast<T*>(object))
            found.push_back(match);
    return found;
}
