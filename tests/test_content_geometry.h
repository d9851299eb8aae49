#pragma once

// Triangle geometry for the content tests: models as world-space triangle soups, the
// distance from a point to a triangle, and the overlap of two triangles lying in one
// plane (which the depth buffer cannot order: they flicker against each other).

#include "physics/Pose.h"
#include "render/ObjLoader.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

using Triangle = std::array<glm::vec3, 3>;

// A model's triangles where the pose puts them (collision reading: positions only).
inline std::vector<Triangle> modelTriangles(const std::string& path, const Pose& pose = Pose())
{
    const MeshData mesh = readObjTriangles(path.c_str());
    std::vector<Triangle> triangles;
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
        triangles.push_back({pose.transform(mesh.positions[mesh.indices[i]]),
                             pose.transform(mesh.positions[mesh.indices[i + 1]]),
                             pose.transform(mesh.positions[mesh.indices[i + 2]])});
    return triangles;
}

// Closest point on a triangle to p (Ericson, Real-Time Collision Detection 5.1.5).
inline float distanceToTriangle(const glm::vec3& p, const Triangle& t)
{
    const glm::vec3 &a = t[0], &b = t[1], &c = t[2];
    const glm::vec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
        return glm::length(p - a);
    const glm::vec3 bp = p - b;
    const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
        return glm::length(p - b);
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
        return glm::length(p - (a + ab * (d1 / (d1 - d3))));
    const glm::vec3 cp = p - c;
    const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
        return glm::length(p - c);
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
        return glm::length(p - (a + ac * (d2 / (d2 - d6))));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return glm::length(p - (b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)))));
    const float denominator = 1.0f / (va + vb + vc);
    return glm::length(p - (a + ab * (vb * denominator) + ac * (vc * denominator)));
}

namespace coplanar_detail {

using Polygon = std::vector<glm::dvec2>;

inline double cross2(const glm::dvec2& a, const glm::dvec2& b)
{
    return a.x * b.y - a.y * b.x;
}

inline double signedArea(const Polygon& p)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i)
        sum += cross2(p[i], p[(i + 1) % p.size()]);
    return sum * 0.5;
}

// Sutherland-Hodgman: subject clipped by a counter-clockwise convex clip polygon.
inline Polygon clip(Polygon subject, const Polygon& clipper)
{
    for (std::size_t e = 0; e < clipper.size() && !subject.empty(); ++e) {
        const glm::dvec2 a = clipper[e], b = clipper[(e + 1) % clipper.size()];
        auto inside = [&](const glm::dvec2& p) { return cross2(b - a, p - a) >= 0.0; };
        Polygon out;
        for (std::size_t i = 0; i < subject.size(); ++i) {
            const glm::dvec2 p = subject[i], q = subject[(i + 1) % subject.size()];
            const bool pin = inside(p), qin = inside(q);
            if (pin)
                out.push_back(p);
            if (pin != qin) {
                const double t = cross2(b - a, a - p) / cross2(b - a, q - p);
                out.push_back(p + (q - p) * t);
            }
        }
        subject = out;
    }
    return subject;
}

} // namespace coplanar_detail

// A model's triangle with what it is drawn with: the material (as an index into the
// names its file uses) and the texture coordinates at its corners.
struct DrawnTriangle {
    Triangle corners;
    std::array<glm::vec2, 3> uv{};
    int material = 0;
    int owner = 0; // which placed object
};

inline std::vector<DrawnTriangle> drawnTriangles(const std::string& path, const Pose& pose, int owner,
                                                 std::vector<std::string>& materialNames)
{
    const ObjContents contents = readObjFile(path.c_str(), nullptr);
    std::vector<DrawnTriangle> triangles;
    for (const auto& [name, ranges] : contents.facesByMaterial) {
        const auto known = std::find(materialNames.begin(), materialNames.end(), name);
        const int material = static_cast<int>(known - materialNames.begin());
        if (known == materialNames.end())
            materialNames.push_back(name);
        for (const FaceRange& range : ranges)
            for (std::size_t f = range.begin; f < range.end; ++f) {
                const FaceRecord& face = contents.faces[f];
                DrawnTriangle t;
                for (int c = 0; c < 3; ++c) {
                    t.corners[c] = pose.transform(contents.positions[face[c * 3] - 1]);
                    t.uv[c] = face[c * 3 + 1] > 0 ? contents.uvs[face[c * 3 + 1] - 1] : glm::vec2(0.0f);
                }
                t.material = material;
                t.owner = owner;
                triangles.push_back(t);
            }
    }
    return triangles;
}

// How many times the triangles wind around p (the generalised winding number): about 1
// inside a closed, outward-facing solid, 0 outside, summed over overlapping solids.
inline double windingNumber(const glm::dvec3& p, const std::vector<DrawnTriangle>& triangles)
{
    double total = 0.0;
    for (const DrawnTriangle& t : triangles) {
        const glm::dvec3 a = glm::dvec3(t.corners[0]) - p, b = glm::dvec3(t.corners[1]) - p,
                         c = glm::dvec3(t.corners[2]) - p;
        const double la = glm::length(a), lb = glm::length(b), lc = glm::length(c);
        const double numerator = glm::dot(a, glm::cross(b, c));
        const double denominator = la * lb * lc + glm::dot(a, b) * lc + glm::dot(a, c) * lb + glm::dot(b, c) * la;
        total += 2.0 * std::atan2(numerator, denominator);
    }
    return total / (4.0 * 3.14159265358979);
}

// How two same-facing triangles lying in one plane overlap (back faces are culled, so
// opposite faces never compete): the shared area, and whether the depth fight there
// can be seen, which it cannot when both draw the same material with the same texture
// coordinates (the same texel wins either way).
struct Overlap {
    double area = 0.0;
    bool visible = false;
    glm::dvec3 centre{0.0}; // of the shared area
    glm::dvec3 normal{0.0};
};

inline Overlap coplanarOverlap(const DrawnTriangle& s, const DrawnTriangle& t, float planeTolerance = 2e-4f)
{
    using namespace coplanar_detail;
    const glm::vec3 ns = glm::cross(s.corners[1] - s.corners[0], s.corners[2] - s.corners[0]);
    const glm::vec3 nt = glm::cross(t.corners[1] - t.corners[0], t.corners[2] - t.corners[0]);
    if (glm::length(ns) < 1e-10f || glm::length(nt) < 1e-10f)
        return {};
    const glm::vec3 n = glm::normalize(ns);
    if (glm::dot(n, glm::normalize(nt)) < 0.9999f)
        return {};
    for (const glm::vec3& corner : t.corners)
        if (std::abs(glm::dot(n, corner - s.corners[0])) > planeTolerance)
            return {};
    // Drop the normal's largest axis.
    const glm::vec3 an = glm::abs(n);
    const int drop = an.x > an.y && an.x > an.z ? 0 : (an.y > an.z ? 1 : 2);
    auto flat = [&](const DrawnTriangle& tri) {
        Polygon p;
        for (const glm::vec3& v : tri.corners)
            p.push_back(drop == 0 ? glm::dvec2(v.y, v.z) : drop == 1 ? glm::dvec2(v.z, v.x) : glm::dvec2(v.x, v.y));
        return p;
    };
    auto counterClockwise = [](Polygon p) {
        if (signedArea(p) < 0.0)
            std::reverse(p.begin(), p.end());
        return p;
    };
    const Polygon fs = flat(s), ft = flat(t);
    const Polygon shared = clip(counterClockwise(fs), counterClockwise(ft));
    Overlap overlap;
    if (shared.size() < 3 || std::abs(signedArea(shared)) < 1e-12)
        return overlap;
    overlap.area = std::abs(signedArea(shared));
    overlap.normal = glm::dvec3(n);
    glm::dvec2 centre(0.0);
    for (const glm::dvec2& q : shared)
        centre += q / static_cast<double>(shared.size());
    if (s.material != t.material)
        overlap.visible = true;
    // Texture coordinates at a point of the shared area, from each triangle's corners.
    auto uvAt = [](const Polygon& tri, const DrawnTriangle& drawn, const glm::dvec2& q) {
        const double whole = cross2(tri[1] - tri[0], tri[2] - tri[0]);
        const double wb = cross2(q - tri[0], tri[2] - tri[0]) / whole;
        const double wc = cross2(tri[1] - tri[0], q - tri[0]) / whole;
        return glm::dvec2(drawn.uv[0]) * (1.0 - wb - wc) + glm::dvec2(drawn.uv[1]) * wb + glm::dvec2(drawn.uv[2]) * wc;
    };
    {
        const double whole = cross2(fs[1] - fs[0], fs[2] - fs[0]);
        const double wb = cross2(centre - fs[0], fs[2] - fs[0]) / whole;
        const double wc = cross2(fs[1] - fs[0], centre - fs[0]) / whole;
        overlap.centre = glm::dvec3(s.corners[0]) * (1.0 - wb - wc) + glm::dvec3(s.corners[1]) * wb +
                         glm::dvec3(s.corners[2]) * wc;
    }
    for (const glm::dvec2& q : shared) {
        glm::dvec2 d = uvAt(fs, s, q) - uvAt(ft, t, q);
        d -= glm::round(d); // maps repeat
        if (glm::length(d) > 2e-3)
            overlap.visible = true;
    }
    return overlap;
}

struct OverlapFinding {
    std::size_t first, second; // triangle indices
    Overlap overlap;
};

// Every pair of same-facing coplanar triangles whose shared area exceeds minArea and
// whose depth fight shows (different looks, and open air in front of it), among triangles of different owners (acrossOwnersOnly) or
// among all.
inline std::vector<OverlapFinding> findCoplanarOverlaps(const std::vector<DrawnTriangle>& triangles, double minArea,
                                                        bool acrossOwnersOnly)
{
    struct Keyed {
        long long nx, ny, nz;
        double offset;
        std::size_t index;
    };
    std::vector<Keyed> keyed;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const Triangle& t = triangles[i].corners;
        const glm::vec3 c = glm::cross(t[1] - t[0], t[2] - t[0]);
        if (glm::length(c) < 1e-10f)
            continue;
        const glm::vec3 n = glm::normalize(c);
        keyed.push_back({std::llround(n.x * 200.0), std::llround(n.y * 200.0), std::llround(n.z * 200.0),
                         static_cast<double>(glm::dot(n, t[0])), i});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return std::tie(a.nx, a.ny, a.nz, a.offset) < std::tie(b.nx, b.ny, b.nz, b.offset);
    });
    std::vector<OverlapFinding> findings;
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        for (std::size_t j = i + 1; j < keyed.size(); ++j) {
            const Keyed &a = keyed[i], &b = keyed[j];
            if (a.nx != b.nx || a.ny != b.ny || a.nz != b.nz || b.offset - a.offset > 2e-4)
                break;
            const DrawnTriangle &s = triangles[a.index], &t = triangles[b.index];
            if (acrossOwnersOnly && s.owner == t.owner)
                continue;
            const glm::vec3 sLow = glm::min(glm::min(s.corners[0], s.corners[1]), s.corners[2]);
            const glm::vec3 sHigh = glm::max(glm::max(s.corners[0], s.corners[1]), s.corners[2]);
            const glm::vec3 tLow = glm::min(glm::min(t.corners[0], t.corners[1]), t.corners[2]);
            const glm::vec3 tHigh = glm::max(glm::max(t.corners[0], t.corners[1]), t.corners[2]);
            if (glm::any(glm::lessThan(sHigh, tLow)) || glm::any(glm::lessThan(tHigh, sLow)))
                continue;
            const Overlap overlap = coplanarOverlap(s, t);
            // Faces buried in another solid (wall ends inside a crossing wall) never show.
            if (overlap.visible && overlap.area > minArea &&
                windingNumber(overlap.centre + overlap.normal * 3e-4, triangles) < 0.5)
                findings.push_back({a.index, b.index, overlap});
        }
    }
    return findings;
}
