#include "render/ClosedParts.h"

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <tsl/robin_map.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>

namespace {

// Corners are joined by their exact position: exporters split a vertex wherever its
// normal or uv changes, and the part must not fall apart along those seams.
struct PositionKey {
    uint32_t x, y, z;
    bool operator==(const PositionKey&) const = default;
};
struct PositionHash {
    size_t operator()(const PositionKey& k) const
    {
        uint64_t h = k.x * 0x9E3779B97F4A7C15ull;
        h ^= (h >> 29) + k.y * 0xBF58476D1CE4E5B9ull;
        h ^= (h >> 31) + k.z * 0x94D049BB133111EBull;
        return static_cast<size_t>(h ^ (h >> 32));
    }
};

PositionKey keyOf(glm::vec3 p)
{
    // -0 and +0 are the same corner.
    for (int i = 0; i < 3; ++i)
        p[i] = p[i] == 0.0f ? 0.0f : p[i];
    PositionKey key{};
    std::memcpy(&key.x, &p.x, 4);
    std::memcpy(&key.y, &p.y, 4);
    std::memcpy(&key.z, &p.z, 4);
    return key;
}

uint32_t findRoot(std::vector<uint32_t>& parent, uint32_t x)
{
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

uint64_t edgeKey(uint32_t from, uint32_t to)
{
    return (uint64_t(from) << 32) | to;
}

struct Triangle {
    uint32_t corner[3]; // joined corners
    uint32_t mesh;
    uint32_t first; // its first index in the mesh's index buffer
};

struct Part {
    bool closed = true;
    double volume = 0.0; // six times the signed volume
    Bounds bounds{glm::vec3(INFINITY), glm::vec3(-INFINITY)};
};

void addRun(IndexRuns& runs, uint32_t first, uint32_t indexCount)
{
    const auto* offset = reinterpret_cast<const void*>(uintptr_t(first) * sizeof(uint32_t));
    if (!runs.counts.empty() &&
        reinterpret_cast<uintptr_t>(runs.offsets.back()) + uintptr_t(runs.counts.back()) * sizeof(uint32_t) ==
            uintptr_t(first) * sizeof(uint32_t)) {
        runs.counts.back() += static_cast<GLsizei>(indexCount);
        return;
    }
    runs.counts.push_back(static_cast<GLsizei>(indexCount));
    runs.offsets.push_back(offset);
}

} // namespace

std::vector<ClosedParts> findClosedParts(const std::vector<const MeshData*>& meshes)
{
    tsl::robin_map<PositionKey, uint32_t, PositionHash> cornerOf;
    std::vector<glm::vec3> corners;
    std::vector<Triangle> triangles;
    for (uint32_t m = 0; m < meshes.size(); ++m) {
        const MeshData& data = *meshes[m];
        for (size_t i = 0; i + 2 < data.indices.size(); i += 3) {
            Triangle t{{0, 0, 0}, m, static_cast<uint32_t>(i)};
            for (int c = 0; c < 3; ++c) {
                const uint32_t vertex = data.indices[i + size_t(c)];
                const glm::vec3 p = vertex < data.positions.size() ? data.positions[vertex] : glm::vec3(NAN);
                const auto [found, added] = cornerOf.try_emplace(keyOf(p), static_cast<uint32_t>(corners.size()));
                if (added)
                    corners.push_back(p);
                t.corner[c] = found->second;
            }
            triangles.push_back(t);
        }
    }

    tsl::robin_map<uint64_t, uint32_t> edgeUses;
    std::vector<uint32_t> parent(corners.size());
    std::iota(parent.begin(), parent.end(), 0u);
    for (const Triangle& t : triangles)
        for (int c = 0; c < 3; ++c) {
            ++edgeUses[edgeKey(t.corner[c], t.corner[(c + 1) % 3])];
            parent[findRoot(parent, t.corner[c])] = findRoot(parent, t.corner[(c + 1) % 3]);
        }

    std::vector<Part> parts(corners.size()); // indexed by the part's root corner
    for (const Triangle& t : triangles) {
        Part& part = parts[findRoot(parent, t.corner[0])];
        const glm::vec3 p[3] = {corners[t.corner[0]], corners[t.corner[1]], corners[t.corner[2]]};
        for (int c = 0; c < 3; ++c) {
            const uint32_t a = t.corner[c];
            const uint32_t b = t.corner[(c + 1) % 3];
            auto uses = [&](uint32_t from, uint32_t to) {
                const auto found = edgeUses.find(edgeKey(from, to));
                return found == edgeUses.end() ? 0u : found->second;
            };
            if (a == b || uses(a, b) != 1 || uses(b, a) != 1 || !std::isfinite(p[c].x + p[c].y + p[c].z))
                part.closed = false;
            part.bounds.min = glm::min(part.bounds.min, p[c]);
            part.bounds.max = glm::max(part.bounds.max, p[c]);
        }
        part.volume += glm::dot(glm::dvec3(p[0]), glm::cross(glm::dvec3(p[1]), glm::dvec3(p[2])));
    }

    std::vector<ClosedParts> result(meshes.size());
    std::vector<std::vector<uint32_t>> boundsOf(meshes.size()); // part roots already listed per mesh
    for (const Triangle& t : triangles) {
        const uint32_t root = findRoot(parent, t.corner[0]);
        const Part& part = parts[root];
        ClosedParts& mesh = result[t.mesh];
        if (part.closed && part.volume > 0.0) {
            addRun(mesh.closed, t.first, 3);
            std::vector<uint32_t>& listed = boundsOf[t.mesh];
            if (std::find(listed.begin(), listed.end(), root) == listed.end()) {
                listed.push_back(root);
                mesh.closedBounds.push_back(part.bounds);
            }
        } else {
            addRun(mesh.open, t.first, 3);
        }
    }
    return result;
}

EyeReach eyeReach(const glm::mat4& view, const glm::mat4& projection)
{
    const glm::mat4 world = glm::inverse(view);
    // A perspective projection: near = P[3][2] / (P[2][2] - 1); the near plane's half
    // sizes are near / P[0][0] and near / P[1][1].
    const float near = std::abs(projection[3][2] / (projection[2][2] - 1.0f));
    const float halfWidth = 1.0f / std::abs(projection[0][0]);
    const float halfHeight = 1.0f / std::abs(projection[1][1]);
    float reach = near * std::sqrt(1.0f + halfWidth * halfWidth + halfHeight * halfHeight);
    if (!std::isfinite(reach))
        reach = INFINITY; // not a perspective projection: never cull
    // A margin for the rounding of the transforms.
    return {glm::vec3(world[3]), reach * 1.01f + 1e-3f};
}

bool backFacesHidden(const ClosedParts& parts, const glm::mat4& model, const EyeReach& eye)
{
    if (parts.closed.empty())
        return false;
    // Placements are rigid: the inverse is the transposed rotation, and distances keep.
    // Anything else keeps both sides.
    const glm::mat3 rotation(model);
    for (int i = 0; i < 3; ++i)
        if (!(std::abs(glm::length(rotation[i]) - 1.0f) < 1e-3f))
            return false;
    const glm::vec3 local = glm::transpose(rotation) * (eye.eye - glm::vec3(model[3]));
    for (const Bounds& bounds : parts.closedBounds) {
        const glm::vec3 outside = glm::max(glm::max(bounds.min - local, local - bounds.max), glm::vec3(0.0f));
        if (!(glm::length(outside) > eye.reach))
            return false;
    }
    return true;
}
