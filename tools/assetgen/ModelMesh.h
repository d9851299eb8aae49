#pragma once

// A small modelling kit for the generator: triangles grouped by material, built from
// polygons, boxes with chamfered edges, cylinders and bent tubes, and written out as the
// OBJ/MTL subset the game reads (triangles with v/vt/vn indices, one usemtl per group).
// Every number is written with fixed precision, so the files are byte-for-byte the same
// on every run.

#include <glm/glm.hpp>

#include <filesystem>
#include <string>
#include <vector>

struct SurfaceMaterial {
    std::string name;
    glm::vec3 ambient{0.2f};
    glm::vec3 diffuse{0.8f};
    glm::vec3 specular{0.2f};
    float shininess = 16.0f;
    float alpha = 1.0f;
    // Texture file names relative to the model's folder; empty = no such map.
    std::string diffuseMap;
    std::string specularMap;
    std::string normalMap;
    // Projected texture coordinates repeat every this many metres.
    float metresPerRepeat = 1.0f;
};

struct ModelVertex {
    glm::vec3 position;
    glm::vec2 uv;
    glm::vec3 normal;
};

struct ModelTriangle {
    ModelVertex corners[3];
};

struct MaterialGroup {
    SurfaceMaterial material;
    std::vector<ModelTriangle> triangles;
};

struct Model {
    std::vector<MaterialGroup> groups; // in order of first use
    int currentGroup = -1;
    // Applied to everything added; rotation and translation (no shear).
    glm::mat4 transform{1.0f};
};

// Makes material the one the next shapes are drawn with (adds its group on first use).
void useMaterial(Model& model, const SurfaceMaterial& material);

// Rigid transforms for placing parts; angles in degrees.
glm::mat4 translation(glm::vec3 offset);
glm::mat4 rotationY(float degrees);
glm::mat4 rotationX(float degrees);
glm::mat4 rotationZ(float degrees);

// Scoped change of the model's transform: parts added while it lives are placed by
// model.transform * local.
struct Placement {
    Placement(Model& model, const glm::mat4& local);
    ~Placement();
    Placement(const Placement&) = delete;
    Placement& operator=(const Placement&) = delete;
    Model& model;
    glm::mat4 saved;
};

// A flat convex polygon, corners counter-clockwise seen from the side it faces.
// Texture coordinates are projected from the model-space position along the dominant
// axis of the face normal, so every face gets a proper, non-degenerate mapping.
void addPolygon(Model& model, const std::vector<glm::vec3>& corners);
// One triangle with its own normals and texture coordinates (smooth surfaces).
void addSmoothTriangle(Model& model, ModelVertex a, ModelVertex b, ModelVertex c);

// Axis-aligned box between two corners (in the current transform's frame).
void addBox(Model& model, glm::vec3 low, glm::vec3 high);
// The same with every edge chamfered by bevel metres (a 26-sided solid).
void addBeveledBox(Model& model, glm::vec3 low, glm::vec3 high, float bevel);
// Cylinder from base along axis (unit) with the given length; capped ends optional.
void addCylinder(Model& model, glm::vec3 base, glm::vec3 axis, float radius, float length, int segments,
                 bool caps = true);
// A tube bent in a quarter circle: centre of the bend, the two unit directions from the
// centre to the start and to the end of the bend, bend radius and tube radius.
void addBend(Model& model, glm::vec3 centre, glm::vec3 toStart, glm::vec3 toEnd, float bendRadius,
             float tubeRadius, int bendSegments, int tubeSegments);
// A ring (torus) in the plane spanned by u and v around centre.
void addRing(Model& model, glm::vec3 centre, glm::vec3 u, glm::vec3 v, float ringRadius, float tubeRadius,
             int ringSegments, int tubeSegments);

std::size_t triangleCount(const Model& model);

// Writes name.obj and name.mtl into folder. Returns the number of triangles written.
std::size_t writeObj(const Model& model, const std::filesystem::path& folder, const std::string& name);
// Writes the convex collision hull of a loose object (positions, and the hull's faces so
// it is a valid OBJ-syntax file too) as name.col.
void writeCollisionFile(const Model& hull, const std::filesystem::path& folder, const std::string& name);

// Fixed-precision number text without a negative zero.
std::string formatNumber(float value, int decimals = 4);
