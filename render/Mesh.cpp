#include "render/Mesh.h"

#include "render/Material.h"

#include <vector>

namespace {

// Fills one tightly packed float attribute buffer and points attribute `location` at it.
template <typename Vector>
GLuint uploadAttribute(const std::vector<Vector>& values, GLuint location, GLint components)
{
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(values.size() * sizeof(Vector)), values.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(sizeof(Vector)), nullptr);
    return buffer;
}

} // namespace

Mesh::Mesh(const MeshData& data, std::shared_ptr<Material> material) : material(std::move(material))
{
    // Drawing always needs a surface; a mesh handed none gets the MTL defaults.
    if (!this->material)
        this->material = makeDefaultMaterial();
    indexCount = static_cast<uint32_t>(data.indices.size());

    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    positionBuffer = uploadAttribute(data.positions, 0, 3);
    normalBuffer = uploadAttribute(data.normals, 1, 3);

    // Bound while the vertex array is, so the array keeps it.
    glGenBuffers(1, &indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);

    uvBuffer = uploadAttribute(data.uvs, 2, 2);
    tangentBuffer = uploadAttribute(data.tangents, 3, 3);

    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Mesh::draw(const std::shared_ptr<Shader>& shader) const
{
    material->setUniforms(shader);
    glBindVertexArray(vao);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}

void Mesh::deleteGpuObjects()
{
    // One call per buffer, in this order; copies of a mesh repeat the deletion of the
    // same names, which OpenGL ignores.
    for (GLuint* buffer : {&positionBuffer, &normalBuffer, &indexBuffer, &uvBuffer, &tangentBuffer})
        glDeleteBuffers(1, buffer);
    glDeleteVertexArrays(1, &vao);
    positionBuffer = normalBuffer = indexBuffer = uvBuffer = tangentBuffer = vao = 0;
    if (material != nullptr)
        material->deleteTextures();
}
