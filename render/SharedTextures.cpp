/*
 * Links live scopes into a stack through outer, so they must end in reverse order of creation.
 */
#include "render/SharedTextures.h"

#include "render/Material.h"

namespace {

SharedTextures* innermost = nullptr;

} // namespace

SharedTextures::SharedTextures() : outer(innermost)
{
    innermost = this;
}

SharedTextures::~SharedTextures()
{
    innermost = outer;
}

GLuint SharedTextures::load(const std::string& path)
{
    if (innermost == nullptr)
        return loadTextureFile(path);
    // Outer scopes are not searched: a path they hold is loaded again.
    const auto found = innermost->loaded.find(path);
    if (found != innermost->loaded.end())
        return found->second;
    const GLuint texture = loadTextureFile(path);
    innermost->loaded.emplace(path, texture);
    return texture;
}
