/*
 * Turns shapes into triangles grouped by material and writes them as OBJ, MTL and collision text.
 * Flat faces go through addPolygon and curved ones through addSmoothTriangle; both apply the
 * model's transform at once and append to the current material's group. For that reason
 * useMaterial and Placement affect only shapes added after them. The writers then walk the groups
 * in order, give each distinct line of vertex text a number and let the faces refer to those
 * numbers.
 */
#include "ModelMesh.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unordered_map>

namespace {

constexpr float pi = 3.14159265358979f;

// The fourth component 1 lets the translation part of the transform act on the point.
glm::vec3 transformPoint(const Model& model, glm::vec3 p)
{
    return glm::vec3(model.transform * glm::vec4(p, 1.0f));
}

// The fourth component 0 leaves the translation out. Using the matrix itself on normals is right
// for rotations, but an uneven scale would tilt them off their surface.
glm::vec3 transformDirection(const Model& model, glm::vec3 d)
{
    return glm::normalize(glm::vec3(model.transform * glm::vec4(d, 0.0f)));
}

// The reference points into model.groups, so a later useMaterial that adds a group can invalidate
// it.
MaterialGroup& currentGroup(Model& model)
{
    // Shapes added before any useMaterial call land in a group named "default".
    if (model.currentGroup < 0) {
        SurfaceMaterial fallback;
        fallback.name = "default";
        useMaterial(model, fallback);
    }
    return model.groups[static_cast<std::size_t>(model.currentGroup)];
}

// Planar projection along the dominant axis, oriented so that (u, v, n) is right-handed:
// the loader's tangents then point along +u on every face.
glm::vec2 projectedUv(glm::vec3 p, glm::vec3 n, float metresPerRepeat)
{
    // On a tie x wins over y and y over z, so a face at exactly 45 degrees always gets the same
    // projection.
    const glm::vec3 a = glm::abs(n);
    glm::vec2 uv;
    if (a.x >= a.y && a.x >= a.z)
        uv = n.x > 0.0f ? glm::vec2(-p.z, p.y) : glm::vec2(p.z, p.y);
    else if (a.y >= a.z)
        uv = n.y > 0.0f ? glm::vec2(p.x, -p.z) : glm::vec2(p.x, p.z);
    else
        uv = n.z > 0.0f ? glm::vec2(p.x, p.y) : glm::vec2(-p.x, p.y);
    // A face towards +z with a 2 m repeat maps the point (3, 2, 0) to (1.5, 1). metresPerRepeat
    // must not be zero.
    return uv / metresPerRepeat;
}

// The cross product's length is twice the triangle's area. Legs of 1 mm give 1e-6 and are kept;
// legs of 0.1 mm give 1e-8 and are dropped.
bool degenerate(glm::vec3 a, glm::vec3 b, glm::vec3 c)
{
    return glm::length(glm::cross(b - a, c - a)) < 1e-7f;
}

// Any unit vector perpendicular to axis, chosen the same way every time.
glm::vec3 perpendicular(glm::vec3 axis)
{
    // The helper must not run nearly parallel to axis, or the cross product shrinks towards zero
    // and cannot be normalised. For the axis (0, 1, 0) the x axis steps in and the result is (0,
    // 0, 1).
    const glm::vec3 helper = std::fabs(axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    return glm::normalize(glm::cross(helper, axis));
}

} // namespace

void useMaterial(Model& model, const SurfaceMaterial& material)
{
    // Only the name is compared. If a name comes back with other values, the group keeps the
    // material it was first given.
    for (std::size_t i = 0; i < model.groups.size(); ++i) {
        if (model.groups[i].material.name == material.name) {
            model.currentGroup = static_cast<int>(i);
            return;
        }
    }
    model.groups.push_back({material, {}});
    model.currentGroup = static_cast<int>(model.groups.size() - 1);
}

glm::mat4 translation(glm::vec3 offset)
{
    return glm::translate(glm::mat4(1.0f), offset);
}

glm::mat4 rotationY(float degrees)
{
    return glm::rotate(glm::mat4(1.0f), glm::radians(degrees), glm::vec3(0, 1, 0));
}

glm::mat4 rotationX(float degrees)
{
    return glm::rotate(glm::mat4(1.0f), glm::radians(degrees), glm::vec3(1, 0, 0));
}

glm::mat4 rotationZ(float degrees)
{
    return glm::rotate(glm::mat4(1.0f), glm::radians(degrees), glm::vec3(0, 0, 1));
}

Placement::Placement(Model& m, const glm::mat4& local) : model(m), saved(m.transform)
{
    // local acts first and the outer placement after it, so a part is turned about its own origin
    // and then moved along with its parent.
    model.transform = saved * local;
}

Placement::~Placement()
{
    // Restores the whole matrix, so nested placements must end in the reverse order of their
    // creation, as block scope ensures. The model must outlive them.
    model.transform = saved;
}

void addPolygon(Model& model, const std::vector<glm::vec3>& corners)
{
    if (corners.size() < 3)
        return;
    std::vector<glm::vec3> points;
    points.reserve(corners.size());
    for (const glm::vec3& c : corners)
        points.push_back(transformPoint(model, c));
    // Newell's normal is robust for any planar polygon.
    glm::vec3 normal(0.0f);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const glm::vec3& a = points[i];
        const glm::vec3& b = points[(i + 1) % points.size()];
        // The sum points to the side from which the corners run counter-clockwise, with twice the
        // area as its length: a unit square in the xy plane gives (0, 0, 2).
        normal += glm::vec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
    }
    // Corners on one line or in one spot have no normal, and normalising zero would spread NaN
    // into the file.
    if (glm::length(normal) < 1e-9f)
        return;
    normal = glm::normalize(normal);
    MaterialGroup& group = currentGroup(model);
    const float scale = group.material.metresPerRepeat;
    // A fan around corner 0 makes n - 2 triangles: five corners give (0, 1, 2), (0, 2, 3) and (0,
    // 3, 4). On a concave outline such triangles could reach outside it.
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const glm::vec3& a = points[0];
        const glm::vec3& b = points[i];
        const glm::vec3& c = points[i + 1];
        if (degenerate(a, b, c))
            continue;
        group.triangles.push_back({{{a, projectedUv(a, normal, scale), normal},
                                    {b, projectedUv(b, normal, scale), normal},
                                    {c, projectedUv(c, normal, scale), normal}}});
    }
}

// The corners are taken by value because they are moved into model space here.
void addSmoothTriangle(Model& model, ModelVertex a, ModelVertex b, ModelVertex c)
{
    for (ModelVertex* v : {&a, &b, &c}) {
        v->position = transformPoint(model, v->position);
        v->normal = transformDirection(model, v->normal);
    }
    if (degenerate(a.position, b.position, c.position))
        return;
    const glm::vec3 faceNormal = glm::cross(b.position - a.position, c.position - a.position);
    // Winding that disagrees with the normals is turned round, so callers need not care about
    // corner order. Swapping whole vertices keeps each normal and texture coordinate with its
    // position.
    if (glm::dot(faceNormal, a.normal + b.normal + c.normal) < 0.0f)
        std::swap(b, c);
    currentGroup(model).triangles.push_back({{a, b, c}});
}

// The corner lists run counter-clockwise seen from outside as long as lo lies below hi on every
// axis; swapping the two on a single axis would turn the box inside out.
void addBox(Model& model, glm::vec3 lo, glm::vec3 hi)
{
    addPolygon(model, {{hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}}); // +x
    addPolygon(model, {{lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}}); // -x
    addPolygon(model, {{lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}}); // +y
    addPolygon(model, {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}}); // -y
    addPolygon(model, {{lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}}); // +z
    addPolygon(model, {{hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}}); // -z
}

void addBeveledBox(Model& model, glm::vec3 lo, glm::vec3 hi, float bevel)
{
    const glm::vec3 centre = (lo + hi) * 0.5f;
    const glm::vec3 half = (hi - lo) * 0.5f;
    // Limits the bevel to 0.9 of the smallest half size, so the main faces never vanish or cross
    // over. A box 1 x 0.2 x 0.1 has a smallest half size of 0.05, so its bevel is at most 0.045
    // and its narrowest faces stay 0.01 wide.
    bevel = std::min(bevel, 0.45f * std::min({half.x, half.y, half.z}) * 2.0f);
    // Also reached by a negative bevel or by a box with no thickness on some axis.
    if (bevel <= 0.0f) {
        addBox(model, lo, hi);
        return;
    }
    // Each corner is cut into three points, one on each of its faces.
    auto cornerPoint = [&](int sx, int sy, int sz, int face) {
        // face names the axis on which the point keeps its full extent; the other two are pulled
        // in. With half sizes of 1 and a bevel of 0.1, the corner (+, +, +) on face 0 becomes (1,
        // 0.9, 0.9).
        glm::vec3 p(sx * half.x, sy * half.y, sz * half.z);
        if (face != 0) p.x -= sx * bevel;
        if (face != 1) p.y -= sy * bevel;
        if (face != 2) p.z -= sz * bevel;
        return centre + p;
    };
    // Flips any outline whose normal points towards the box centre. This works because the solid
    // is convex around that centre, so callers only have to list the points in order round the
    // outline, in either direction.
    auto orientedFace = [&](std::vector<glm::vec3> points) {
        glm::vec3 mid(0.0f);
        for (const glm::vec3& p : points)
            mid += p;
        mid /= static_cast<float>(points.size());
        const glm::vec3 n = glm::cross(points[1] - points[0], points[2] - points[0]);
        if (glm::dot(n, mid - centre) < 0.0f)
            std::reverse(points.begin(), points.end());
        addPolygon(model, points);
    };
    const int signs[2] = {-1, 1};
    // Six main faces.
    for (int axis = 0; axis < 3; ++axis) {
        for (int s : signs) {
            std::vector<glm::vec3> face;
            const int a1 = (axis + 1) % 3;
            const int a2 = (axis + 2) % 3;
            // The signs go round the square; counting them up in plain binary order would make the
            // outline cross itself.
            const int order[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& o : order) {
                int sv[3];
                sv[axis] = s;
                sv[a1] = o[0];
                sv[a2] = o[1];
                face.push_back(cornerPoint(sv[0], sv[1], sv[2], axis));
            }
            orientedFace(face);
        }
    }
    // Twelve edge strips.
    for (int axis = 0; axis < 3; ++axis) { // the axis the edge runs along
        const int a1 = (axis + 1) % 3;
        const int a2 = (axis + 2) % 3;
        for (int s1 : signs) {
            for (int s2 : signs) {
                // A strip joins the edge's two points on the a1 face to its two on the a2 face. It
                // runs low to high on the first and back from high to low on the second, which
                // keeps the outline from crossing.
                int lowEnd[3], highEnd[3];
                lowEnd[axis] = -1;
                highEnd[axis] = 1;
                lowEnd[a1] = highEnd[a1] = s1;
                lowEnd[a2] = highEnd[a2] = s2;
                orientedFace({cornerPoint(lowEnd[0], lowEnd[1], lowEnd[2], a1),
                              cornerPoint(highEnd[0], highEnd[1], highEnd[2], a1),
                              cornerPoint(highEnd[0], highEnd[1], highEnd[2], a2),
                              cornerPoint(lowEnd[0], lowEnd[1], lowEnd[2], a2)});
            }
        }
    }
    // Eight corner triangles.
    for (int sx : signs)
        for (int sy : signs)
            for (int sz : signs)
                orientedFace({cornerPoint(sx, sy, sz, 0), cornerPoint(sx, sy, sz, 1), cornerPoint(sx, sy, sz, 2)});
}

void addCylinder(Model& model, glm::vec3 base, glm::vec3 axis, float radius, float length, int segments, bool caps)
{
    // length is measured along axis, so the axis has to be a unit vector before top is computed.
    axis = glm::normalize(axis);
    const glm::vec3 u = perpendicular(axis);
    const glm::vec3 v = glm::cross(axis, u);
    const float scale = currentGroup(model).material.metresPerRepeat;
    const glm::vec3 top = base + axis * length;
    auto radial = [&](int i) {
        const float angle = 2.0f * pi * static_cast<float>(i) / static_cast<float>(segments);
        return u * std::cos(angle) + v * std::sin(angle);
    };
    for (int i = 0; i < segments; ++i) {
        const glm::vec3 r0 = radial(i);
        const glm::vec3 r1 = radial(i + 1);
        // Texture coordinates follow the arc length in metres. The last segment ends at the full
        // circumference instead of going back to 0, so the texture does not run backwards across
        // the seam.
        const float u0 = 2.0f * pi * radius * static_cast<float>(i) / static_cast<float>(segments) / scale;
        const float u1 = 2.0f * pi * radius * static_cast<float>(i + 1) / static_cast<float>(segments) / scale;
        const float vTop = length / scale;
        const ModelVertex b0{base + r0 * radius, {u0, 0.0f}, r0};
        const ModelVertex b1{base + r1 * radius, {u1, 0.0f}, r1};
        const ModelVertex t0{top + r0 * radius, {u0, vTop}, r0};
        const ModelVertex t1{top + r1 * radius, {u1, vTop}, r1};
        // Both triangles share the diagonal from b0 to t1. Their normals are radial, which makes
        // the flat segments shade as a round surface.
        addSmoothTriangle(model, b0, b1, t1);
        addSmoothTriangle(model, b0, t1, t0);
    }
    if (!caps)
        return;
    std::vector<glm::vec3> topCap, bottomCap;
    for (int i = 0; i < segments; ++i) {
        // The top cap runs counter-clockwise around axis and the bottom one the other way,
        // starting at index segments and ending at 1, so it faces along -axis. addPolygon gives
        // both flat normals, so the rim stays a sharp edge.
        topCap.push_back(top + radial(i) * radius);
        bottomCap.push_back(base + radial(segments - i) * radius);
    }
    addPolygon(model, topCap);
    addPolygon(model, bottomCap);
}

namespace {

// Sweeps a circle of tubeRadius along an arc that starts at a and heads towards b. Both must be
// unit vectors at right angles for the path to be circular; parallel ones leave w undefined. The
// ends are left open.
void addSweptTube(Model& model, glm::vec3 centre, glm::vec3 a, glm::vec3 b, float sweep, float bendRadius,
                  float tubeRadius, int bendSegments, int tubeSegments)
{
    const glm::vec3 w = glm::normalize(glm::cross(a, b));
    const float scale = currentGroup(model).material.metresPerRepeat;
    auto vertex = [&](int i, int j) {
        const float t = sweep * static_cast<float>(i) / static_cast<float>(bendSegments);
        const float phi = 2.0f * pi * static_cast<float>(j) / static_cast<float>(tubeSegments);
        // d points from the bend's centre to the tube's middle line, and n from that line out to
        // the surface, so n also serves as the normal.
        const glm::vec3 d = a * std::cos(t) + b * std::sin(t);
        const glm::vec3 n = d * std::cos(phi) + w * std::sin(phi);
        // The second texture coordinate is measured along the middle line, so the texture
        // stretches on the outside of the bend and is squeezed on the inside.
        return ModelVertex{centre + d * bendRadius + n * tubeRadius,
                           {phi * tubeRadius / scale, t * bendRadius / scale}, n};
    };
    for (int i = 0; i < bendSegments; ++i) {
        for (int j = 0; j < tubeSegments; ++j) {
            const ModelVertex p00 = vertex(i, j), p01 = vertex(i, j + 1);
            const ModelVertex p10 = vertex(i + 1, j), p11 = vertex(i + 1, j + 1);
            addSmoothTriangle(model, p00, p10, p11);
            addSmoothTriangle(model, p00, p11, p01);
        }
    }
}

} // namespace

void addBend(Model& model, glm::vec3 centre, glm::vec3 toStart, glm::vec3 toEnd, float bendRadius, float tubeRadius,
             int bendSegments, int tubeSegments)
{
    // A quarter turn starts exactly at toStart and ends exactly at toEnd, which lets straight
    // cylinders join on there.
    addSweptTube(model, centre, glm::normalize(toStart), glm::normalize(toEnd), 0.5f * pi, bendRadius, tubeRadius,
                 bendSegments, tubeSegments);
}

void addRing(Model& model, glm::vec3 centre, glm::vec3 u, glm::vec3 v, float ringRadius, float tubeRadius,
             int ringSegments, int tubeSegments)
{
    // After a full turn the last cross-section falls on the first, so the ring closes without
    // caps.
    addSweptTube(model, centre, glm::normalize(u), glm::normalize(v), 2.0f * pi, ringRadius, tubeRadius,
                 ringSegments, tubeSegments);
}

std::size_t triangleCount(const Model& model)
{
    std::size_t count = 0;
    for (const MaterialGroup& g : model.groups)
        count += g.triangles.size();
    return count;
}

std::string formatNumber(float value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
    std::string s = text;
    // "-0.0000" would differ from "0.0000" only by the sign of a rounded zero.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

namespace {

// Numbered, de-duplicated lines of one OBJ statement kind.
struct StatementTable {
    // The map only looks numbers up. The output comes from lines, in order of first use, so the
    // map's unspecified order never reaches the file.
    std::unordered_map<std::string, int> numbers;
    std::string lines;
    int count = 0;

    int add(const std::string& text)
    {
        // Numbers start at 1, as OBJ indices do. Text that is already known keeps its old number
        // and adds no line, so the n-th line always has number n. Values that round to the same
        // text share one entry.
        auto [it, inserted] = numbers.emplace(text, count + 1);
        if (inserted) {
            ++count;
            lines += text;
            lines += '\n';
        }
        return it->second;
    }
};

std::string vec3Text(const char* keyword, glm::vec3 v)
{
    return std::string(keyword) + " " + formatNumber(v.x) + " " + formatNumber(v.y) + " " + formatNumber(v.z);
}

std::string objBody(const Model& model, bool withMaterials)
{
    // The tables span all groups because OBJ indices count through the whole file, not per
    // material. Faces are collected apart so that they can follow the vertex lines they refer to.
    StatementTable positions, uvs, normals;
    std::string faces;
    for (const MaterialGroup& group : model.groups) {
        // mtlText skips empty groups in the same way, so the materials used here and those defined
        // there match.
        if (group.triangles.empty())
            continue;
        if (withMaterials)
            faces += "usemtl " + group.material.name + "\n";
        for (const ModelTriangle& t : group.triangles) {
            faces += "f";
            for (const ModelVertex& c : t.corners) {
                const int p = positions.add(vec3Text("v", c.position));
                const int uv = uvs.add("vt " + formatNumber(c.uv.x) + " " + formatNumber(c.uv.y));
                const int n = normals.add(vec3Text("vn", c.normal));
                faces += " " + std::to_string(p) + "/" + std::to_string(uv) + "/" + std::to_string(n);
            }
            faces += "\n";
        }
    }
    return positions.lines + uvs.lines + normals.lines + faces;
}

void writeText(const std::filesystem::path& path, const std::string& text)
{
    // Binary mode keeps each line end a single '\n' on Windows too, so the bytes do not depend on
    // the platform.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string mtlText(const Model& model)
{
    std::string text = "# Duskhall material library, written by duskhall_assetgen\n";
    for (const MaterialGroup& group : model.groups) {
        if (group.triangles.empty())
            continue;
        const SurfaceMaterial& m = group.material;
        text += "\nnewmtl " + m.name + "\n";
        text += vec3Text("Ka", m.ambient) + "\n";
        text += vec3Text("Kd", m.diffuse) + "\n";
        text += vec3Text("Ks", m.specular) + "\n";
        text += "Ns " + formatNumber(m.shininess, 2) + "\n";
        text += "d " + formatNumber(m.alpha, 3) + "\n";
        // A map that is not set gets no line at all, rather than one with an empty file name.
        if (!m.diffuseMap.empty())
            text += "map_Kd " + m.diffuseMap + "\n";
        if (!m.specularMap.empty())
            text += "map_Ks " + m.specularMap + "\n";
        if (!m.normalMap.empty())
            text += "map_N " + m.normalMap + "\n";
    }
    return text;
}

} // namespace

std::size_t writeObj(const Model& model, const std::filesystem::path& folder, const std::string& name)
{
    std::filesystem::create_directories(folder);
    std::string text = "# Duskhall model " + name + ", written by duskhall_assetgen\n";
    // The library is named without a folder, so the two files have to stay side by side.
    text += "mtllib " + name + ".mtl\n";
    text += objBody(model, true);
    writeText(folder / (name + ".obj"), text);
    writeText(folder / (name + ".mtl"), mtlText(model));
    return triangleCount(model);
}

// The hull's materials are left out: the file gets no mtllib or usemtl line, only vertices and
// faces.
void writeCollisionFile(const Model& hull, const std::filesystem::path& folder, const std::string& name)
{
    std::filesystem::create_directories(folder);
    writeText(folder / (name + ".col"),
              "# Duskhall collision hull of " + name + ".obj, written by duskhall_assetgen\n" + objBody(hull, false));
}
