#pragma once

#include "render/ClosedParts.h"
#include "render/MeshData.h"

#include <GL/glew.h>

#include <cstdint>
#include <memory>

class Material;
class Shader;

// One drawable piece of a model: the GPU copy of a MeshData with its material. A plain
// value: copies share the GL objects, which live until deleteGpuObjects at exit.
struct Mesh {
    Mesh(const MeshData& data, std::shared_ptr<Material> material);

    // Sets the material on the shader (whose program the caller made current) and draws
    // the triangles. Leaves the current program as it was.
    void draw(const std::shared_ptr<Shader>& shader) const;

    // Deletes the five buffers, the vertex array and its material's textures; called
    // once at program exit.
    void deleteGpuObjects();

    GLuint vao = 0;
    GLuint positionBuffer = 0;
    GLuint normalBuffer = 0;
    GLuint indexBuffer = 0;
    GLuint uvBuffer = 0;
    GLuint tangentBuffer = 0;
    uint32_t indexCount = 0;
    std::shared_ptr<Material> material;
    // The triangles whose back faces a depth-tested pass may cull (render/ClosedParts):
    // filled by the model loader, which sees all of a model's meshes; empty otherwise.
    std::shared_ptr<const ClosedParts> closedParts;
};
