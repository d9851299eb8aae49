#pragma once

#include "render/Mesh.h"
#include "render/MeshData.h"
#include "render/TokenScanner.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <tsl/robin_map.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CornerTable;
class Material;

// The nine 1-based indices of one triangle line: position/uv/normal of each corner.
using FaceRecord = std::array<int32_t, 9>;

using MaterialLibrary = tsl::robin_map<std::string, std::shared_ptr<Material>>;

// A run of faces, [begin, end) in ObjContents::faces.
struct FaceRange {
    size_t begin;
    size_t end;
};

// Everything an OBJ file says, before its faces are resolved into vertices. Each
// material's faces are the runs of the file's faces that it names, in file order; the
// faces themselves are stored once.
struct ObjContents {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec2> uvs; // (u, 1 - v)
    std::vector<glm::vec3> normals;
    std::vector<FaceRecord> faces; // every usable face line, in file order
    tsl::robin_map<std::string, std::vector<FaceRange>> facesByMaterial;
};

size_t countFaces(const std::vector<FaceRange>& ranges);

// The line printed for a face the loaders cannot use; loading goes on without it.
inline constexpr const char* badFaceMessage = "Unable to read file! Try exporting .obj with other settings.";

// One mesh per material the file uses, vertices shared within a mesh when position, uv
// and normal index all agree. Ends the process when a file cannot be opened.
std::vector<Mesh> loadObj(const char* path);

// The materials of an MTL library; directory is empty or ends in a separator.
MaterialLibrary loadMtl(const char* directory, const char* fileName);

// One material as its MTL file describes it: the values its statements set over the
// defaults, and its maps' names as written (relative to the library's folder).
struct MtlRecord {
    std::string name;
    glm::vec3 ambient{0.2f};
    glm::vec3 diffuse{0.8f};
    glm::vec3 specular{1.0f};
    float alpha = 1.0f;
    float shininess = 0.0f;
    std::string ambientMap, diffuseMap, specularMap, normalMap, alphaMap;
};

// The reading half of loadMtl, without loading any map: every "newmtl" with a name, in
// file order, and last what follows the last one whatever its name (a file without
// "newmtl" gives one unnamed material). A name given twice comes twice; in the library
// the later one wins. Ends the process when the file cannot be opened.
std::vector<MtlRecord> readMtlFile(const std::string& path);

// Directory up to and including the last '/' or '\', and the rest.
std::pair<std::string, std::string> splitPath(const std::string& path);

// Collision readers: every "v" in file order; and those plus the triangles' position
// indices (0-based).
// The model readers take a file through a window of `window` bytes (StreamedText); a
// smaller one reads the same, only in more steps (the tests read with a few bytes).
std::vector<glm::vec3> readObjPositions(const char* path, size_t window = StreamedText::defaultWindow);
MeshData readObjTriangles(const char* path, size_t window = StreamedText::defaultWindow);

// The two halves of loadObj, apart so that the reading work can be measured without a
// GL context. readObjFile loads each "mtllib" into *library when library is not null.
ObjContents readObjFile(const char* path, MaterialLibrary* library, size_t window = StreamedText::defaultWindow);
MeshData buildMeshData(const ObjContents& contents, const std::vector<FaceRange>& faces);
// The same with a lookup table shared by all meshes of one file, as loadObj does: the
// table is sized by the file's position count, so it is made once per file.
MeshData buildMeshData(const ObjContents& contents, const std::vector<FaceRange>& faces, CornerTable& vertexOf);
