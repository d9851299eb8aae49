#include "render/ClosedParts.h"

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <tuple>

namespace {

// Corners are joined by their exact position: exporters split a vertex wherever its
// normal or uv changes, and the part must not fall apart along those seams.
struct PositionKey {
    uint32_t x, y, z;
    bool operator==(const PositionKey&) const = default;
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

std::vector<ClosedParts> findClosedParts(const std::vector<const MeshData*>& meshes, const std::vector<bool>& opaque)
{
    constexpr uint32_t none = UINT32_MAX;
    // Every vertex of every mesh, numbered in turn; each gets its corner, joined by
    // position (sorting keeps the memory small: models are read once, at load).
    std::vector<uint32_t> firstVertex(meshes.size() + 1, 0);
    for (size_t m = 0; m < meshes.size(); ++m)
        firstVertex[m + 1] = firstVertex[m] + static_cast<uint32_t>(meshes[m]->positions.size());
    auto positionOf = [&](uint32_t vertex) {
        const size_t m = size_t(std::upper_bound(firstVertex.begin(), firstVertex.end(), vertex) - firstVertex.begin()) - 1;
        return keyOf(meshes[m]->positions[vertex - firstVertex[m]]);
    };
    std::vector<PositionKey> keys(firstVertex.back());
    for (uint32_t v = 0; v < keys.size(); ++v)
        keys[v] = positionOf(v);
    std::vector<uint32_t> cornerOfVertex(keys.size());
    std::iota(cornerOfVertex.begin(), cornerOfVertex.end(), 0u);
    std::sort(cornerOfVertex.begin(), cornerOfVertex.end(), [&](uint32_t a, uint32_t b) {
        return std::tie(keys[a].x, keys[a].y, keys[a].z) < std::tie(keys[b].x, keys[b].y, keys[b].z);
    });
    {
        std::vector<uint32_t> sorted = std::move(cornerOfVertex);
        cornerOfVertex.assign(sorted.size(), 0);
        uint32_t corner = 0;
        for (size_t i = 0; i < sorted.size(); ++i) {
            if (i > 0 && !(keys[sorted[i]] == keys[sorted[i - 1]]))
                ++corner;
            cornerOfVertex[sorted[i]] = corner;
        }
    }
    std::vector<PositionKey>().swap(keys);
    uint32_t cornerCount = 0;
    for (uint32_t corner : cornerOfVertex)
        cornerCount = std::max(cornerCount, corner + 1);

    // Calls visit(mesh, first index, corners[3], positions[3]) for every triangle; a
    // triangle with an index past its mesh's vertices has no corners (none).
    auto eachTriangle = [&](auto visit) {
        for (uint32_t m = 0; m < meshes.size(); ++m) {
            const MeshData& data = *meshes[m];
            for (size_t i = 0; i + 2 < data.indices.size(); i += 3) {
                uint32_t corner[3] = {none, none, none};
                glm::vec3 p[3] = {glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f)};
                bool valid = true;
                for (int c = 0; c < 3; ++c) {
                    const uint32_t vertex = data.indices[i + size_t(c)];
                    valid = valid && vertex < data.positions.size();
                    if (valid) {
                        corner[c] = cornerOfVertex[firstVertex[m] + vertex];
                        p[c] = data.positions[vertex];
                    }
                }
                if (!valid)
                    corner[0] = corner[1] = corner[2] = none;
                visit(m, static_cast<uint32_t>(i), corner, p);
            }
        }
    };

    // Directed edges listed by their start corner.
    std::vector<uint32_t> edgeStart(size_t(cornerCount) + 1, 0);
    eachTriangle([&](uint32_t, uint32_t, const uint32_t* corner, const glm::vec3*) {
        if (corner[0] != none)
            for (int c = 0; c < 3; ++c)
                ++edgeStart[corner[c] + 1];
    });
    for (size_t c = 1; c < edgeStart.size(); ++c)
        edgeStart[c] += edgeStart[c - 1];
    std::vector<uint32_t> edgeEnd(edgeStart.back());
    {
        std::vector<uint32_t> filled(edgeStart.begin(), edgeStart.end() - 1);
        eachTriangle([&](uint32_t, uint32_t, const uint32_t* corner, const glm::vec3*) {
            if (corner[0] != none)
                for (int c = 0; c < 3; ++c)
                    edgeEnd[filled[corner[c]]++] = corner[(c + 1) % 3];
        });
    }
    auto uses = [&](uint32_t from, uint32_t to) {
        return std::count(edgeEnd.begin() + edgeStart[from], edgeEnd.begin() + edgeStart[from + 1], to);
    };

    std::vector<uint32_t> parent(cornerCount);
    std::iota(parent.begin(), parent.end(), 0u);
    eachTriangle([&](uint32_t, uint32_t, const uint32_t* corner, const glm::vec3*) {
        if (corner[0] != none)
            for (int c = 0; c < 2; ++c)
                parent[findRoot(parent, corner[c])] = findRoot(parent, corner[c + 1]);
    });

    std::vector<uint32_t> partOf(cornerCount, none); // by root corner
    std::vector<Part> parts;
    eachTriangle([&](uint32_t m, uint32_t, const uint32_t* corner, const glm::vec3* p) {
        if (corner[0] == none)
            return;
        const uint32_t root = findRoot(parent, corner[0]);
        if (partOf[root] == none) {
            partOf[root] = static_cast<uint32_t>(parts.size());
            parts.emplace_back();
        }
        Part& part = parts[partOf[root]];
        if (m >= opaque.size() || !opaque[m])
            part.closed = false;
        for (int c = 0; c < 3; ++c) {
            const uint32_t a = corner[c];
            const uint32_t b = corner[(c + 1) % 3];
            if (a == b || !std::isfinite(p[c].x + p[c].y + p[c].z) || uses(a, b) != 1 || uses(b, a) != 1)
                part.closed = false;
            part.bounds.min = glm::min(part.bounds.min, p[c]);
            part.bounds.max = glm::max(part.bounds.max, p[c]);
        }
        part.volume += glm::dot(glm::dvec3(p[0]), glm::cross(glm::dvec3(p[1]), glm::dvec3(p[2])));
    });

    std::vector<ClosedParts> result(meshes.size());
    std::vector<uint32_t> listedIn(parts.size(), none); // the last mesh that listed the part's bounds
    eachTriangle([&](uint32_t m, uint32_t first, const uint32_t* corner, const glm::vec3*) {
        ClosedParts& mesh = result[m];
        const uint32_t index = corner[0] == none ? none : partOf[findRoot(parent, corner[0])];
        if (index != none && parts[index].closed && parts[index].volume > 0.0) {
            addRun(mesh.closed, first, 3);
            if (listedIn[index] != m) {
                listedIn[index] = m;
                mesh.closedBounds.push_back(parts[index].bounds);
            }
        } else {
            addRun(mesh.open, first, 3);
        }
    });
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
