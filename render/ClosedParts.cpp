#include "render/ClosedParts.h"

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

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

// Every bit of every coordinate reaches every bit of the hash: positions on a grid
// differ in a few bits of one coordinate, and a table taking the low bits of a weak
// hash would pile them into a few buckets.
struct PositionHash {
    size_t operator()(const PositionKey& key) const
    {
        uint64_t h = key.x * 0x9E3779B97F4A7C15ull;
        h ^= key.y * 0xC2B2AE3D27D4EB4Full;
        h ^= key.z * 0x165667B19E3779F9ull;
        // MurmurHash3's final mix.
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        return static_cast<size_t>(h);
    }
};

// Vertices joined into corners by exact position, in one pass: an open-addressing
// table of corner numbers with at least twice as many slots as there can be corners,
// each corner's key kept once beside it. Four bytes a slot keep the table small enough
// to stay in the cache for models of some hundred thousand vertices.
class CornerJoin {
public:
    static constexpr uint32_t none = UINT32_MAX;

    explicit CornerJoin(size_t vertexCount)
    {
        size_t size = 16;
        while (size < vertexCount * 2)
            size *= 2;
        slots.assign(size, none);
        mask = size - 1;
        keys.reserve(vertexCount);
    }

    size_t cornerCount() const { return keys.size(); }
    glm::vec3 position(uint32_t corner) const
    {
        glm::vec3 p;
        std::memcpy(&p.x, &keys[corner].x, 4);
        std::memcpy(&p.y, &keys[corner].y, 4);
        std::memcpy(&p.z, &keys[corner].z, 4);
        return p;
    }

    // The corner at `key`; added == true when it is new (numbered in turn from 0).
    uint32_t cornerAt(const PositionKey& key, bool& added)
    {
        for (size_t i = PositionHash{}(key) & mask;; i = (i + 1) & mask) {
            const uint32_t corner = slots[i];
            if (corner == none) {
                slots[i] = static_cast<uint32_t>(keys.size());
                keys.push_back(key);
                added = true;
                return slots[i];
            }
            if (keys[corner] == key) {
                added = false;
                return corner;
            }
        }
    }

private:
    std::vector<uint32_t> slots;
    size_t mask = 0;
    std::vector<PositionKey> keys;
};

uint32_t findRoot(std::vector<uint32_t>& parent, uint32_t x)
{
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

// Joins the parts of a and b, the smaller under the larger, so that the walks to a root
// stay short.
void joinParts(std::vector<uint32_t>& parent, std::vector<uint32_t>& size, uint32_t a, uint32_t b)
{
    a = findRoot(parent, a);
    b = findRoot(parent, b);
    if (a == b)
        return;
    if (size[a] < size[b])
        std::swap(a, b);
    parent[b] = a;
    size[a] += size[b];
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

    // Corners: the vertices of every mesh joined by position (CornerJoin), and each
    // triangle's three corners (none for a triangle with an index past its mesh's
    // vertices). A corner that is not a finite point is marked bad: its part is open.
    size_t triangleCount = 0;
    size_t vertexCount = 0;
    for (const MeshData* mesh : meshes) {
        triangleCount += mesh->indices.size() / 3;
        vertexCount += mesh->positions.size();
    }
    std::vector<uint32_t> corners(triangleCount * 3);
    std::vector<uint8_t> bad; // per corner: its part cannot be closed
    CornerJoin join(vertexCount);
    {
        std::vector<uint32_t> cornerOfVertex;
        size_t t = 0;
        for (size_t m = 0; m < meshes.size(); ++m) {
            const MeshData& mesh = *meshes[m];
            const bool seeThrough = m >= opaque.size() || !opaque[m];
            cornerOfVertex.resize(mesh.positions.size());
            for (size_t v = 0; v < mesh.positions.size(); ++v) {
                const glm::vec3 p = mesh.positions[v];
                bool added = false;
                cornerOfVertex[v] = join.cornerAt(keyOf(p), added);
                if (added)
                    bad.push_back(std::isfinite(p.x + p.y + p.z) ? 0 : 1);
            }
            const std::vector<uint32_t>& indices = mesh.indices;
            const size_t count = cornerOfVertex.size();
            for (size_t i = 0; i + 2 < indices.size(); i += 3, t += 3) {
                const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
                if (a < count && b < count && c < count) {
                    corners[t] = cornerOfVertex[a];
                    corners[t + 1] = cornerOfVertex[b];
                    corners[t + 2] = cornerOfVertex[c];
                    // Seen through a see-through face, the rest of the part shows its inside.
                    if (seeThrough)
                        bad[corners[t]] = 1;
                } else {
                    corners[t] = corners[t + 1] = corners[t + 2] = none;
                }
            }
        }
    }
    const auto cornerCount = static_cast<uint32_t>(join.cornerCount());
    // Edges below keep a corner number and a direction bit in 32 bits.
    if (cornerCount >= 0x80000000u)
        std::fill(bad.begin(), bad.end(), uint8_t(1));

    // The corners joined into parts, and each edge listed once, by its lower corner, with
    // the direction it was walked in.
    std::vector<uint32_t> parent(cornerCount);
    std::iota(parent.begin(), parent.end(), 0u);
    std::vector<uint32_t> partSize(cornerCount, 1);
    std::vector<uint32_t> edgeStart(size_t(cornerCount) + 1, 0);
    for (size_t t = 0; t < corners.size(); t += 3) {
        const uint32_t a = corners[t], b = corners[t + 1], c = corners[t + 2];
        if (a == none)
            continue;
        if (a == b || b == c || c == a)
            bad[a] = 1;
        joinParts(parent, partSize, a, b);
        joinParts(parent, partSize, b, c);
        ++edgeStart[std::min(a, b) + 1];
        ++edgeStart[std::min(b, c) + 1];
        ++edgeStart[std::min(c, a) + 1];
    }
    for (size_t c = 1; c < edgeStart.size(); ++c)
        edgeStart[c] += edgeStart[c - 1];
    // The upper corner times two, plus one when walked downwards.
    std::vector<uint32_t> edgeEnd(edgeStart.back());
    {
        std::vector<uint32_t> filled(edgeStart.begin(), edgeStart.end() - 1);
        for (size_t t = 0; t < corners.size(); t += 3) {
            if (corners[t] == none)
                continue;
            for (size_t c = 0; c < 3; ++c) {
                const uint32_t from = corners[t + c], to = corners[t + (c + 1) % 3];
                const uint32_t low = std::min(from, to);
                edgeEnd[filled[low]++] = std::max(from, to) * 2 + (from > to ? 1 : 0);
            }
        }
    }
    // Closed: every edge walked exactly once each way. A corner's edges are few (about
    // six), so sorting each list finds the pairs.
    for (uint32_t c = 0; c < cornerCount; ++c) {
        const auto begin = edgeEnd.begin() + edgeStart[c], end = edgeEnd.begin() + edgeStart[c + 1];
        std::sort(begin, end);
        for (auto e = begin; e != end; e += 2)
            if (e + 1 == end || (*e & 1) != 0 || e[1] != *e + 1 || (e + 2 != end && e[2] >> 1 == *e >> 1)) {
                bad[c] = 1;
                break;
            }
    }

    // Parts by root corner: closed unless a corner is bad, bounds over their corners,
    // signed volume over their triangles.
    std::vector<uint32_t> partOf = std::move(partSize); // the sizes are done with
    std::fill(partOf.begin(), partOf.end(), none);
    std::vector<Part> parts;
    for (uint32_t c = 0; c < cornerCount; ++c) {
        const uint32_t root = findRoot(parent, c);
        if (partOf[root] == none) {
            partOf[root] = static_cast<uint32_t>(parts.size());
            parts.emplace_back();
        }
        partOf[c] = partOf[root];
        Part& part = parts[partOf[c]];
        part.closed = part.closed && bad[c] == 0;
        const glm::vec3 p = join.position(c);
        part.bounds.min = glm::min(part.bounds.min, p);
        part.bounds.max = glm::max(part.bounds.max, p);
    }
    for (size_t t = 0; t < corners.size(); t += 3) {
        if (corners[t] == none)
            continue;
        const glm::dvec3 p0(join.position(corners[t])), p1(join.position(corners[t + 1])),
            p2(join.position(corners[t + 2]));
        parts[partOf[corners[t]]].volume += glm::dot(p0, glm::cross(p1, p2));
    }

    std::vector<ClosedParts> result(meshes.size());
    std::vector<uint32_t> listedIn(parts.size(), none); // the last mesh that listed the part's bounds
    size_t t = 0;
    for (uint32_t m = 0; m < meshes.size(); ++m) {
        ClosedParts& mesh = result[m];
        for (size_t i = 0; i + 2 < meshes[m]->indices.size(); i += 3, t += 3) {
            const uint32_t index = corners[t] == none ? none : partOf[corners[t]];
            const auto first = static_cast<uint32_t>(i);
            if (index != none && parts[index].closed && parts[index].volume > 0.0) {
                addRun(mesh.closed, first, 3);
                if (listedIn[index] != m) {
                    listedIn[index] = m;
                    mesh.closedBounds.push_back(parts[index].bounds);
                }
            } else {
                addRun(mesh.open, first, 3);
            }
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
