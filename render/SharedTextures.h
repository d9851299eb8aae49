#pragma once

#include <GL/glew.h>
#include <tsl/robin_map.h>

#include <string>

// Loading a level builds hundreds of materials from a handful of pictures: every copy of
// a model reads its MTL library again, and many libraries name the same few files. While
// a SharedTextures lives, the materials made in that time load each picture file once and
// share its texture, which saves the decoding, the mipmaps and the texture memory of all
// the repeats. Outside one (a material made on its own), every map is loaded afresh.
//
// A scope belongs to one GL context and lasts no longer than the loading it covers; the
// textures it hands out stay alive after it ends, as every material texture does.
class SharedTextures {
public:
    SharedTextures();
    ~SharedTextures();
    SharedTextures(const SharedTextures&) = delete;
    SharedTextures& operator=(const SharedTextures&) = delete;

    // The texture of the picture at path: the one already loaded in the innermost live
    // scope, or a new one from loadTextureFile.
    static GLuint load(const std::string& path);

private:
    tsl::robin_map<std::string, GLuint> loaded;
    SharedTextures* outer;
};
