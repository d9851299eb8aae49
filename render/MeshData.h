#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

// CPU-side vertex data of one mesh. Vertex i is element i of positions, normals, uvs and
// tangents alike; indices hold three vertex numbers per triangle.
struct MeshData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals; // as written in the file, not normalised
    std::vector<uint32_t> indices;
    std::vector<glm::vec2> uvs;       // (u, 1 - v)
    std::vector<glm::vec3> tangents;  // summed over the triangles sharing the vertex, not normalised
};
