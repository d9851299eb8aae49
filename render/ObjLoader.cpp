/*
 * Reads OBJ and MTL text and turns it into indexed vertex data and drawable meshes. loadObj runs
 * the whole path: readObjFile collects lists, face runs and materials, buildMeshData makes one
 * vertex set per material name, findClosedParts looks at all of them together, and only then are
 * the meshes uploaded. File indices stay 1-based until a face is resolved, where they are checked
 * and lowered by 1. readObjPositions and readObjTriangles read the same statements without
 * materials or GL.
 */
#include "render/ObjLoader.h"

#include "render/ClosedParts.h"

#include "app/Fatal.h"
#include "physics/Finite.h"
#include "render/CornerTable.h"
#include "render/Material.h"
#include "render/TokenScanner.h"

#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace {

// The least capacity reserved for a list, not a limit on its size.
constexpr size_t initialRoom = 128;

// A template because both StreamedText and FileText report opened(). For streamed files it is
// called again after the last statement.
template <typename Text>
void requireOpened(const Text& file, const std::string& path)
{
    if (!file.opened())
        fatalError("Unable to open file " + path);
}

// Reports a face that is being dropped; loading goes on with the next one.
void reportBadFace()
{
    std::fputs(badFaceMessage, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Accepts 1 to count. Zero and the negative indices OBJ uses to count from the end are refused, so
// the later subtraction of 1 cannot wrap. An empty list accepts nothing.
bool inRange(int32_t index, size_t count)
{
    return index >= 1 && static_cast<uint64_t>(index) <= count;
}

bool faceInRange(const ObjContents& contents, const FaceRecord& face)
{
    // The nine fields run position, uv, normal for each corner, so corner 2 sits in fields 6, 7
    // and 8.
    for (int corner = 0; corner < 3; ++corner) {
        if (!inRange(face[corner * 3], contents.positions.size()) ||
            !inRange(face[corner * 3 + 1], contents.uvs.size()) ||
            !inRange(face[corner * 3 + 2], contents.normals.size()))
            return false;
    }
    return true;
}

// Finds the direction in which u grows across the triangle by solving the two edges against their
// uv differences. With edges (1,0,0) and (0,1,0) and uv differences (1,0) and (0,1), f is 1 and
// the tangent is (1,0,0).
glm::vec3 triangleTangent(const glm::vec3 p[3], const glm::vec2 t[3])
{
    const glm::vec3 e1 = p[1] - p[0];
    const glm::vec3 e2 = p[2] - p[0];
    const glm::vec2 d1 = t[1] - t[0];
    const glm::vec2 d2 = t[2] - t[0];
    // When the uv differences are parallel or zero, the divisor is 0 and the result becomes
    // infinite or NaN, which the test below catches.
    const float f = 1.0f / (d1.x * d2.y - d2.x * d1.y);
    const glm::vec3 tangent = f * (e1 * d2.y - e2 * d1.y);
    if (isFinite(tangent))
        return tangent;
    // No uv area, so no texture direction: any direction in the triangle's plane keeps
    // the normal map usable and the sums finite.
    return isFinite(e1) ? e1 : glm::vec3(0.0f);
}

// An empty name must stay empty, since Material takes that as having no map; the directory alone
// would be loaded as a file.
std::string texturePath(const std::string& directory, const std::string& name)
{
    return name.empty() ? std::string() : directory + name;
}

// Building the Material loads its textures, so this needs a GL context. A later record of the same
// name replaces the earlier one.
void storeMaterial(MaterialLibrary& library, const std::string& directory, const MtlRecord& m)
{
    library.insert_or_assign(
        m.name, std::make_shared<Material>(m.ambient, m.diffuse, m.specular, m.shininess, m.alpha,
                                           texturePath(directory, m.ambientMap), texturePath(directory, m.diffuseMap),
                                           texturePath(directory, m.specularMap), texturePath(directory, m.alphaMap),
                                           texturePath(directory, m.normalMap)));
}

// "v": "%f %f %f\n", missing numbers reading as 0. Every reader takes positions this way.
glm::vec3 readPosition(TokenScanner& scanner)
{
    glm::vec3 position(0.0f);
    scanner.readFloats(glm::value_ptr(position), 3);
    return position;
}

// Leaves the name as it was when no token can be read.
void readName(TokenScanner& scanner, std::string& name)
{
    std::string_view token;
    if (scanner.readToken(token))
        name.assign(token);
}

} // namespace

std::pair<std::string, std::string> splitPath(const std::string& path)
{
    // The slash stays with the directory, so joining is plain concatenation: "models/car.obj"
    // gives "models/" and "car.obj", while "car.obj" gives an empty directory.
    const size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// Collects the statements in file order without resolving any face. A null library skips loading
// the materials, and with it the need for GL.
ObjContents readObjFile(const char* path, MaterialLibrary* library, size_t window)
{
    StreamedText text(path, window);
    requireOpened(text, path);
    // Room for what a file of this size can plausibly hold, so large models do not
    // copy their lists over and over while they grow; untouched room costs nothing.
    const size_t room = std::max(initialRoom, text.sizeHint() / 64);
    ObjContents contents;
    // A size hint of 640000 bytes reserves 10000 entries in each list; a hint below 8192 falls
    // back to initialRoom.
    contents.positions.reserve(room);
    contents.uvs.reserve(room);
    contents.normals.reserve(room);
    std::vector<FaceRecord>& faces = contents.faces;
    faces.reserve(room);
    // A material's run ends where the next "usemtl" begins.
    size_t runBegin = 0;
    // Empty until the first "usemtl". A file without one ends with all its faces under the empty
    // name.
    std::string currentMaterial;

    // Each statement is read whole before it counts (see StreamedText).
    std::string_view token;
    TokenScanner& scanner = text.scanner();
    while (text.nextStatement(token)) {
        if (token == "v") {
            const glm::vec3 position = readPosition(scanner);
            // When again() is true the value just read is dropped, so each branch must ask before
            // it stores, reports or loads anything.
            if (text.again())
                continue;
            contents.positions.push_back(position);
        } else if (token == "vt") {
            glm::vec2 uv(0.0f);
            scanner.readFloats(glm::value_ptr(uv), 2);
            if (text.again())
                continue;
            // Turns v over, so 0.25 is stored as 0.75, and a "vt" without numbers becomes (0, 1).
            contents.uvs.emplace_back(uv.x, 1.0f - uv.y);
        } else if (token == "vn") {
            glm::vec3 normal(0.0f);
            scanner.readFloats(glm::value_ptr(normal), 3);
            if (text.again())
                continue;
            contents.normals.push_back(normal);
        } else if (token == "f") {
            FaceRecord face{};
            const int fields = scanner.readFace(face.data());
            if (text.again())
                continue;
            // Only a face with all nine indices is kept. Their ranges are checked later in
            // addFace, because the lists may still be growing here.
            if (fields == 9)
                faces.push_back(face);
            else
                reportBadFace(); // its unread fields must not become indices
        } else if (token == "usemtl") {
            std::string_view name;
            const bool named = scanner.readToken(name);
            if (text.again())
                continue;
            // Ends the reading of the whole file; what was collected so far is kept and the
            // current run is still closed below.
            if (!named)
                break;
            // Faces before the first name stay pending and join the first block.
            if (!currentMaterial.empty()) {
                // Two faces, "usemtl A", three faces and "usemtl B" give A the range 0 to 5, and B
                // starts at 5. A name used again later gains a further range.
                contents.facesByMaterial[currentMaterial].push_back({runBegin, faces.size()});
                runBegin = faces.size();
            }
            currentMaterial.assign(name);
        } else if (token == "mtllib") {
            std::string_view name;
            const bool named = scanner.readToken(name);
            if (text.again())
                continue;
            if (!named)
                break;
            if (library != nullptr) {
                // Material files are looked up beside the OBJ file. The name is copied into a
                // string because a string_view need not end in a null character.
                const std::string directory = splitPath(path).first;
                *library = loadMtl(directory.c_str(), std::string(name).c_str());
            }
        }
    }
    requireOpened(text, path); // a read that failed part way
    // The last run counts even with nothing in it: "usemtl A" right before "usemtl B"
    // still gives A its (empty) mesh, and so does a trailing "usemtl C" to C.
    contents.facesByMaterial[currentMaterial].push_back({runBegin, faces.size()});
    return contents;
}

namespace {

// Resolves one face into the mesh: new corners become vertices, known ones gain the
// triangle's tangent.
void addFace(const ObjContents& contents, const FaceRecord& face, MeshData& data, CornerTable& vertexOf)
{
    // Checked before anything is added, so a bad face leaves the mesh untouched.
    if (!faceInRange(contents, face)) {
        reportBadFace();
        return;
    }
    glm::vec3 p[3];
    glm::vec2 t[3];
    for (int corner = 0; corner < 3; ++corner) {
        p[corner] = contents.positions[static_cast<size_t>(face[corner * 3] - 1)];
        t[corner] = contents.uvs[static_cast<size_t>(face[corner * 3 + 1] - 1)];
    }
    const glm::vec3 tangent = triangleTangent(p, t);

    for (int corner = 0; corner < 3; ++corner) {
        // All three indices make up the key: a position used with two different normals becomes
        // two vertices. Two triangles sharing an edge with equal corners give 4 vertices and 6
        // indices.
        const CornerKey key{face[corner * 3], face[corner * 3 + 1], face[corner * 3 + 2]};
        uint32_t vertex = vertexOf.find(key);
        if (vertex == CornerTable::none) {
            // The new number is the list length before the push, so the four vertex lists must
            // always grow together.
            vertex = static_cast<uint32_t>(data.positions.size());
            vertexOf.add(key, vertex);
            data.positions.push_back(p[corner]);
            data.uvs.push_back(t[corner]);
            data.normals.push_back(contents.normals[static_cast<size_t>(key.normal - 1)]);
            data.tangents.push_back(tangent);
        } else {
            data.tangents[vertex] += tangent;
        }
        data.indices.push_back(vertex);
    }
}

} // namespace

// Also counts faces that addFace will refuse, so the result is an upper bound for the mesh.
size_t countFaces(const std::vector<FaceRange>& ranges)
{
    size_t count = 0;
    for (const FaceRange& range : ranges)
        count += range.end - range.begin;
    return count;
}

// For building a single mesh; loadObj passes its own table to the other overload to reuse it
// across materials.
MeshData buildMeshData(const ObjContents& contents, const std::vector<FaceRange>& ranges)
{
    CornerTable vertexOf(contents.positions.size());
    return buildMeshData(contents, ranges, vertexOf);
}

MeshData buildMeshData(const ObjContents& contents, const std::vector<FaceRange>& ranges, CornerTable& vertexOf)
{
    const size_t faceCount = countFaces(ranges);
    MeshData data;
    // A flat-shaded mesh gives every corner its own vertex. Room for that many costs
    // only address space where the mesh shares more (the untouched pages are never
    // mapped), while growing the lists corner by corner would copy them again and again.
    const size_t room = std::max(initialRoom, faceCount * 3);
    data.positions.reserve(room);
    data.normals.reserve(room);
    data.uvs.reserve(room);
    data.tangents.reserve(room);
    data.indices.reserve(faceCount * 3);
    // Vertex numbers left from an earlier mesh would point into that mesh's lists, so the table
    // must start empty.
    vertexOf.clear();
    for (const FaceRange& range : ranges)
        for (size_t f = range.begin; f < range.end; ++f)
            addFace(contents, contents.faces[f], data, vertexOf);
    return data;
}

// Returns one mesh for each material name in the file, including names with no faces. Needs a
// current GL context for the textures and buffers.
std::vector<Mesh> loadObj(const char* path)
{
    MaterialLibrary library;
    const ObjContents contents = readObjFile(path, &library);

    std::vector<Mesh> meshes;
    meshes.reserve(contents.facesByMaterial.size());
    std::vector<MeshData> datas;
    datas.reserve(contents.facesByMaterial.size());
    CornerTable vertexOf(contents.positions.size());
    for (const auto& entry : contents.facesByMaterial)
        datas.push_back(buildMeshData(contents, entry.second, vertexOf));
    std::shared_ptr<Material> fallback;
    std::vector<std::shared_ptr<Material>> materials;
    for (const auto& entry : contents.facesByMaterial) {
        std::shared_ptr<Material> material;
        if (const auto found = library.find(entry.first); found != library.end())
            material = found->second;
        // Also covers a library entry that holds a null pointer. The default material is made at
        // most once and shared by the groups that need it.
        if (!material) {
            // A group whose material the library lacks still draws, with the MTL defaults.
            if (!fallback)
                fallback = makeDefaultMaterial();
            material = fallback;
        }
        materials.push_back(std::move(material));
    }

    // Holds pointers into datas, which must not grow or move from here on. datas, materials and
    // closed all use the same index.
    std::vector<const MeshData*> parts;
    std::vector<bool> opaque;
    for (size_t index = 0; index < datas.size(); ++index) {
        parts.push_back(&datas[index]);
        opaque.push_back(materials[index]->opaque);
    }
    // Runs once over all the parts before any upload, as it needs every part's triangles and
    // opacity together.
    std::vector<ClosedParts> closed = findClosedParts(parts, opaque);
    for (size_t index = 0; index < datas.size(); ++index) {
        meshes.emplace_back(datas[index], materials[index]);
        // Each closed entry is moved from just once, so it must not be read after this.
        meshes.back().closedParts = std::make_shared<const ClosedParts>(std::move(closed[index]));
    }
    return meshes;
}

// Gathers statements into the current record and files it when the next "newmtl" or the end of the
// text comes. Makes no GL calls; the textures are loaded later by storeMaterial.
std::vector<MtlRecord> readMtlFile(const std::string& path)
{
    const FileText file(path.c_str());
    requireOpened(file, path);
    std::vector<MtlRecord> records;
    MtlRecord current;

    TokenScanner scanner(file.text());
    std::string_view token;
    while (scanner.readToken(token)) {
        float value = 0.0f;
        if (token == "Ka") {
            scanner.readFloats(glm::value_ptr(current.ambient), 3);
        } else if (token == "Kd") {
            scanner.readFloats(glm::value_ptr(current.diffuse), 3);
        } else if (token == "Ks") {
            scanner.readFloats(glm::value_ptr(current.specular), 3);
        } else if (token == "Tr") {
            // Tr is transparency, the complement of d: "Tr 0.3" and "d 0.7" both give alpha 0.7.
            // The later statement wins, and one without a number changes nothing.
            if (scanner.readFloats(&value, 1) == 1)
                current.alpha = 1.0f - value;
        } else if (token == "d") {
            if (scanner.readFloats(&value, 1) == 1)
                current.alpha = value;
        } else if (token == "Ns") {
            scanner.readFloats(&current.shininess, 1);
        } else if (token == "map_Ka") {
            readName(scanner, current.ambientMap);
        } else if (token == "map_Kd") {
            readName(scanner, current.diffuseMap);
        } else if (token == "map_Ks") {
            readName(scanner, current.specularMap);
        } else if (token == "map_N") {
            readName(scanner, current.normalMap);
        } else if (token == "map_d") {
            readName(scanner, current.alphaMap);
        } else if (token == "newmtl") {
            // Values given before the first "newmtl" belong to a nameless record, which is dropped
            // here.
            if (!current.name.empty())
                records.push_back(std::move(current));
            // Starts again from the defaults, so that nothing carries over from the previous
            // material.
            current = MtlRecord{};
            readName(scanner, current.name);
        }
    }
    // The last record has no "newmtl" after it to file it. It is added even when nameless, so an
    // empty file yields one record of defaults.
    records.push_back(std::move(current));
    return records;
}

// The directory must be empty or end in a slash, because file and map names are appended to it
// directly.
MaterialLibrary loadMtl(const char* directory, const char* fileName)
{
    const std::string dir = directory;
    MaterialLibrary library;
    for (const MtlRecord& record : readMtlFile(dir + fileName))
        storeMaterial(library, dir, record);
    return library;
}

// Keeps the file's order, so element 0 is the position that faces call 1.
std::vector<glm::vec3> readObjPositions(const char* path, size_t window)
{
    StreamedText text(path, window);
    requireOpened(text, path);
    std::vector<glm::vec3> positions;
    positions.reserve(initialRoom);
    std::string_view token;
    TokenScanner& scanner = text.scanner();
    while (text.nextStatement(token)) {
        if (token == "v") {
            const glm::vec3 position = readPosition(scanner);
            if (text.again())
                continue;
            positions.push_back(position);
        }
    }
    requireOpened(text, path);
    return positions;
}

// Vertices here are the file's positions themselves, shared whatever uv or normal a corner names.
// The other lists of the result stay empty.
MeshData readObjTriangles(const char* path, size_t window)
{
    StreamedText text(path, window);
    requireOpened(text, path);
    const size_t room = std::max(initialRoom, text.sizeHint() / 64);
    MeshData data;
    data.positions.reserve(room);
    data.indices.reserve(room * 3);
    // Position indices as read, 1-based; checked once every position is known.
    std::vector<int32_t> corners;
    corners.reserve(room * 3);

    std::string_view token;
    TokenScanner& scanner = text.scanner();
    while (text.nextStatement(token)) {
        if (token == "v") {
            const glm::vec3 position = readPosition(scanner);
            if (text.again())
                continue;
            data.positions.push_back(position);
        } else if (token == "f") {
            FaceRecord face{};
            const int fields = scanner.readFace(face.data());
            if (text.again())
                continue;
            // The uv and normal indices must be present for the face to count, but their values
            // are not used or checked.
            if (fields == 9) {
                corners.push_back(face[0]);
                corners.push_back(face[3]);
                corners.push_back(face[6]);
            } else {
                reportBadFace();
            }
        }
    }
    requireOpened(text, path);

    // Corners are pushed three at a time, so the steps of 3 stay on whole triangles. Checking here
    // allows a face to name a position that comes later in the file.
    for (size_t i = 0; i < corners.size(); i += 3) {
        if (!inRange(corners[i], data.positions.size()) || !inRange(corners[i + 1], data.positions.size()) ||
            !inRange(corners[i + 2], data.positions.size())) {
            reportBadFace();
            continue;
        }
        // A triangle is added whole or not at all: corners 1, 2, 3 become indices 0, 1, 2.
        for (size_t k = 0; k < 3; ++k)
            data.indices.push_back(static_cast<uint32_t>(corners[i + k] - 1));
    }
    return data;
}
