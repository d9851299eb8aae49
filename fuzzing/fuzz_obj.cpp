// The OBJ reader: any bytes read without a fault, the same through every read window
// (a statement cut by the window's end is read again whole), faces read as the C
// library's scanner reads them, and every mesh built from what was read.
#include "FuzzInput.h"

#include "render/ObjLoader.h"
#include "render/TokenScanner.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

template <typename T>
bool sameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool sameRanges(const std::vector<FaceRange>& a, const std::vector<FaceRange>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].begin != b[i].begin || a[i].end != b[i].end)
            return false;
    return true;
}

void expectSameContents(const ObjContents& whole, const ObjContents& windowed, size_t window)
{
    const std::string where = " through a window of " + std::to_string(window) + " bytes";
    if (!sameBits(whole.positions, windowed.positions))
        fuzzFailure("positions differ" + where);
    if (!sameBits(whole.uvs, windowed.uvs))
        fuzzFailure("uvs differ" + where);
    if (!sameBits(whole.normals, windowed.normals))
        fuzzFailure("normals differ" + where);
    if (!sameBits(whole.faces, windowed.faces))
        fuzzFailure("faces differ" + where);
    if (whole.facesByMaterial.size() != windowed.facesByMaterial.size())
        fuzzFailure("materials differ" + where);
    for (const auto& [name, ranges] : whole.facesByMaterial) {
        const auto found = windowed.facesByMaterial.find(name);
        if (found == windowed.facesByMaterial.end() || !sameRanges(ranges, found->second))
            fuzzFailure("the faces of material '" + name + "' differ" + where);
    }
}

// "f" at a line's start: the rest, up to a few hundred bytes, read by the game's
// scanner and by sscanf alike.
void expectFacesAsTheCLibrary(const uint8_t* data, size_t size)
{
    for (size_t i = 0; i + 1 < size; ++i) {
        if (data[i] != 'f' || (i > 0 && data[i - 1] != '\n') || (data[i + 1] != ' ' && data[i + 1] != '\t'))
            continue;
        const char* start = reinterpret_cast<const char*>(data) + i + 1;
        const size_t room = std::min<size_t>(size - i - 1, 300);
        const std::string tail(start, strnlen(start, room)); // sscanf stops at a NUL byte
        int32_t read[9] = {};
        const int readCount = TokenScanner(tail).readFace(read);
        int expected[9] = {};
        int expectedCount = std::sscanf(tail.c_str(), "%d/%d/%d %d/%d/%d %d/%d/%d", &expected[0], &expected[1],
                                        &expected[2], &expected[3], &expected[4], &expected[5], &expected[6],
                                        &expected[7], &expected[8]);
        if (expectedCount == EOF)
            expectedCount = 0;
        if (readCount != expectedCount)
            fuzzFailure("a face read " + std::to_string(readCount) + " fields where sscanf reads " +
                        std::to_string(expectedCount) + ": f" + tail);
        for (int k = 0; k < readCount; ++k)
            if (read[k] != expected[k])
                fuzzFailure("field " + std::to_string(k + 1) + " of a face read " + std::to_string(read[k]) +
                            " where sscanf reads " + std::to_string(expected[k]) + ": f" + tail);
    }
}

void expectMeshInBounds(const MeshData& mesh)
{
    for (uint32_t index : mesh.indices)
        if (index >= mesh.positions.size())
            fuzzFailure("a mesh index past its vertices");
    if (mesh.normals.size() != mesh.positions.size() || mesh.uvs.size() != mesh.positions.size() ||
        mesh.tangents.size() != mesh.positions.size())
        fuzzFailure("a mesh's vertex lists differ in length");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static InputFile input;
    input.write(data, size);
    const char* path = input.path().c_str();

    const ObjContents whole = readObjFile(path, nullptr);
    // A window smaller than any statement, and one that cuts lines here and there.
    for (size_t window : {1, 61})
        expectSameContents(whole, readObjFile(path, nullptr, window), window);
    // The collision reader reads only "v" (after a face it stopped early, its tokens
    // may differ from the model reader's): the same through any window.
    if (!sameBits(readObjPositions(path), readObjPositions(path, 1)))
        fuzzFailure("the collision positions differ through a window of 1 byte");
    const MeshData triangles = readObjTriangles(path);
    const MeshData trianglesWindowed = readObjTriangles(path, 3);
    if (!sameBits(triangles.positions, trianglesWindowed.positions) ||
        !sameBits(triangles.indices, trianglesWindowed.indices))
        fuzzFailure("the collision triangles differ through a window of 3 bytes");
    for (uint32_t index : triangles.indices)
        if (index >= triangles.positions.size())
            fuzzFailure("a collision triangle past the positions");

    for (const auto& entry : whole.facesByMaterial)
        expectMeshInBounds(buildMeshData(whole, entry.second));

    expectFacesAsTheCLibrary(data, size);
    return 0;
}
