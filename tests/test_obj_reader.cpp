// The OBJ/MTL readers' token semantics, checked without a GL context: readObjFile and
// buildMeshData are the two halves of loadObj, the collision readers stand alone.

#include "render/CornerTable.h"
#include "render/Material.h"
#include "render/ObjLoader.h"
#include "render/TokenScanner.h"
#include "support/ChildProcess.h"
#include "support/GeneratedModels.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

std::string writeTemp(const std::string& text, const char* suffix = ".obj")
{
    char path[] = "/tmp/duskhall-obj-XXXXXX";
    const int fd = mkstemp(path);
    close(fd);
    std::remove(path);
    const std::string named = std::string(path) + suffix;
    std::ofstream(named, std::ios::binary) << text;
    return named;
}

ObjContents readText(const std::string& text)
{
    const std::string path = writeTemp(text);
    ObjContents contents = readObjFile(path.c_str(), nullptr);
    std::remove(path.c_str());
    return contents;
}

const std::vector<FaceRange>& facesOf(const ObjContents& contents, const std::string& material)
{
    static const std::vector<FaceRange> none;
    const auto found = contents.facesByMaterial.find(material);
    return found == contents.facesByMaterial.end() ? none : found->second;
}

// The unit cube: 8 positions, 4 uvs, 6 normals, 12 triangles. Each face uses its own
// normal, so a corner position appears with up to three different normals.
const char* cubeObj = R"(# cube
o Cube
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v 0 0 1
v 1 0 1
v 1 1 1
v 0 1 1
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 0 -1
vn 0 0 1
vn 0 -1 0
vn 0 1 0
vn -1 0 0
vn 1 0 0
usemtl Stone
s off
f 1/1/1 4/4/1 3/3/1
f 1/1/1 3/3/1 2/2/1
f 5/1/2 6/2/2 7/3/2
f 5/1/2 7/3/2 8/4/2
f 1/1/3 2/2/3 6/3/3
f 1/1/3 6/3/3 5/4/3
f 4/1/4 8/2/4 7/3/4
f 4/1/4 7/3/4 3/4/4
f 1/1/5 5/2/5 8/3/5
f 1/1/5 8/3/5 4/4/5
f 2/1/6 3/2/6 7/3/6
f 2/1/6 7/3/6 6/4/6
)";

} // namespace

TEST(ObjReader, CubeSharesOneVertexPerDistinctCorner)
{
    const ObjContents contents = readText(cubeObj);
    ASSERT_EQ(contents.facesByMaterial.size(), 1u);
    const std::vector<FaceRange>& faces = facesOf(contents, "Stone");
    ASSERT_EQ(countFaces(faces), 12u);

    const MeshData mesh = buildMeshData(contents, faces);
    EXPECT_EQ(mesh.indices.size(), 36u);
    // Each side has 4 distinct position/uv/normal triples: 24 vertices, not 36 or 8.
    EXPECT_EQ(mesh.positions.size(), 24u);
    EXPECT_EQ(mesh.normals.size(), 24u);
    EXPECT_EQ(mesh.uvs.size(), 24u);
    EXPECT_EQ(mesh.tangents.size(), 24u);
    // Index order follows the file: the second triangle reuses corners 1 and 3 of the first.
    EXPECT_EQ((std::vector<uint32_t>(mesh.indices.begin(), mesh.indices.begin() + 6)),
              (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(mesh.normals[0], glm::vec3(0, 0, -1));
}

TEST(ObjReader, FlipsVAndReadsStatementsAnywhere)
{
    // Faces come before the data they use, and line structure plays no part.
    const ObjContents contents = readText("f 1/1/1 2/2/1 3/3/1\n"
                                          "v 0 0 0 v 1 0 0\nv 0 1 0\n"
                                          "vt 0 0.25 vt 1 0.25 1.0\nvt 0 1\n"
                                          "vn 0 0 1\n");
    ASSERT_EQ(contents.uvs.size(), 3u);
    EXPECT_FLOAT_EQ(contents.uvs[0].y, 0.75f);
    EXPECT_FLOAT_EQ(contents.uvs[2].y, 0.0f);
    // The faces land under the empty name, the file having no "usemtl".
    const MeshData mesh = buildMeshData(contents, facesOf(contents, ""));
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(mesh.uvs[1], glm::vec2(1.0f, 0.75f));
}

TEST(ObjReader, MaterialGroups)
{
    struct Case {
        const char* name;
        const char* obj;
        std::vector<std::pair<std::string, size_t>> facesPerMaterial;
    };
    const char* data = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n";
    const std::string tri = "f 1/1/1 2/1/1 3/1/1\n";
    const Case cases[] = {
        {"two blocks of one material merge", "usemtl A\nF\nusemtl B\nF\nusemtl A\nF\nF\n", {{"A", 3}, {"B", 1}}},
        {"faces before the first usemtl go to it", "F\nF\nusemtl A\nF\n", {{"A", 3}}},
        {"usemtl A then B leaves A empty", "usemtl A\nusemtl B\nF\n", {{"A", 0}, {"B", 1}}},
        {"no usemtl: the empty name", "F\nF\n", {{"", 2}}},
        {"trailing usemtl creates its entry", "usemtl A\nF\nusemtl C\n", {{"A", 1}, {"C", 0}}},
        {"usemtl without a name at the end", "usemtl A\nF\nusemtl", {{"A", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string obj = data;
        for (const char* p = c.obj; *p != '\0'; ++p)
            obj += *p == 'F' ? tri.substr(0, tri.size() - 1) : std::string(1, *p);
        const ObjContents contents = readText(obj);
        EXPECT_EQ(contents.facesByMaterial.size(), c.facesPerMaterial.size());
        for (const auto& [material, count] : c.facesPerMaterial) {
            ASSERT_TRUE(contents.facesByMaterial.contains(material)) << material;
            EXPECT_EQ(countFaces(facesOf(contents, material)), count) << material;
            EXPECT_EQ(buildMeshData(contents, facesOf(contents, material)).indices.size(), count * 3);
        }
    }
}

TEST(ObjReader, SharedVertexSumsTriangleTangents)
{
    // Two triangles share the corners 2/2/1 and 3/3/1; their uv mappings differ, so
    // their tangents differ, and the shared vertices carry the sum, unnormalised.
    const ObjContents contents = readText("v 0 0 0\nv 2 0 0\nv 0 2 0\nv 3 3 0\n"
                                          "vt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\n"
                                          "vn 0 0 1\n"
                                          "f 1/1/1 2/2/1 3/3/1\n"
                                          "f 3/3/1 2/2/1 4/4/1\n");
    const MeshData mesh = buildMeshData(contents, facesOf(contents, ""));
    ASSERT_EQ(mesh.positions.size(), 4u);
    // uvs are flipped on reading: t = (u, 1 - v).
    auto tangentOf = [&](glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec2 t0, glm::vec2 t1, glm::vec2 t2) {
        const glm::vec3 e1 = p1 - p0, e2 = p2 - p0;
        const glm::vec2 d1 = t1 - t0, d2 = t2 - t0;
        const float f = 1.0f / (d1.x * d2.y - d2.x * d1.y);
        return f * (e1 * d2.y - e2 * d1.y);
    };
    const glm::vec3 first = tangentOf({0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 1}, {1, 1}, {0, 0});
    const glm::vec3 second = tangentOf({0, 2, 0}, {2, 0, 0}, {3, 3, 0}, {0, 0}, {1, 1}, {1, 0});
    ASSERT_NE(first, second);
    EXPECT_EQ(mesh.tangents[0], first);
    EXPECT_EQ(mesh.tangents[1], first + second);
    EXPECT_EQ(mesh.tangents[2], first + second);
    EXPECT_EQ(mesh.tangents[3], second);
}

TEST(ObjReader, ZeroUvAreaGivesFiniteTangent)
{
    // Every corner maps to the same uv; an unguarded 1/0 would make the tangent NaN.
    const ObjContents contents = readText("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5 0.5\nvn 0 0 1\n"
                                          "f 1/1/1 2/1/1 3/1/1\n");
    const MeshData mesh = buildMeshData(contents, facesOf(contents, ""));
    ASSERT_EQ(mesh.tangents.size(), 3u);
    for (const glm::vec3& t : mesh.tangents) {
        EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z));
        EXPECT_GT(glm::dot(t, t), 0.0f);
    }
}

TEST(ObjReader, UnusableFacesAreReportedAndDropped)
{
    const std::string report = std::string(badFaceMessage) + "\n";
    // Fewer than nine integers: reported while reading. Indices outside the lists:
    // reported when the faces are resolved. Either way only the good triangle is left.
    const std::string whileReading = report + "read 1\nindices 3\n";
    const std::string whenResolved = "read 2\n" + report + "indices 3\n";
    const std::pair<const char*, std::string> cases[] = {
        {"f 1//1 2//1 3//1", whileReading},
        {"f 1 2 3", whileReading},
        {"f 1/1/1 2/1/1", whileReading}, // cut short by the end of the file
        {"f 1/1/1 x/1/1 3/1/1", whileReading},
        {"f 1/1/1 2/1/1 4/1/1", whenResolved},
        {"f 1/0/1 2/1/1 3/1/1", whenResolved},
        {"f 1/1/2 2/1/1 3/1/1", whenResolved},
        {"f -1/1/1 2/1/1 3/1/1", whenResolved},
        // The C library's %d keeps the low 32 bits: this is index 1, a good face.
        {"f 4294967297/1/1 2/1/1 3/1/1", "read 2\nindices 6\n"},
    };
    for (const auto& [face, expected] : cases) {
        SCOPED_TRACE(face);
        const std::string path =
            writeTemp(std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\n") + face);
        const ChildResult result = runInChild([&] {
            const ObjContents contents = readObjFile(path.c_str(), nullptr);
            std::printf("read %zu\n", countFaces(contents.facesByMaterial.at("")));
            const MeshData mesh = buildMeshData(contents, contents.facesByMaterial.at(""));
            std::printf("indices %zu\n", mesh.indices.size());
        });
        std::remove(path.c_str());
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.output, expected);
    }
}

TEST(MtlReader, ValuesAndStoringRules)
{
    struct Case {
        const char* name;
        const char* mtl;
        const char* material;
        float alpha;
        glm::vec3 ambient;
        float shininess;
        size_t materials;
    };
    const Case cases[] = {
        {"d then Tr: Tr wins", "newmtl A\nd 0.5\nTr 0.2\n", "A", 0.8f, glm::vec3(0.2f), 0.0f, 1},
        {"Tr then d: d wins", "newmtl A\nTr 0.2\nd 0.5\n", "A", 0.5f, glm::vec3(0.2f), 0.0f, 1},
        {"no newmtl: one material under the empty name", "Ka 0.1 0.2 0.3\nNs 12\n", "", 1.0f,
         glm::vec3(0.1f, 0.2f, 0.3f), 12.0f, 1},
        {"values before newmtl are discarded", "Ka 0.9 0.9 0.9\nd 0.1\nnewmtl A\nNs 5\n", "A", 1.0f,
         glm::vec3(0.2f), 5.0f, 1},
        {"each newmtl starts from the defaults", "newmtl A\nKa 2 2 2\nd 0\nnewmtl B\nillum 2\nKe 1 1 1\n", "B",
         1.0f, glm::vec3(0.2f), 0.0f, 2},
        {"a later material of the same name replaces it", "newmtl A\nNs 1\nnewmtl A\nNs 2\n", "A", 1.0f,
         glm::vec3(0.2f), 2.0f, 1},
        {"too few numbers keep the rest", "newmtl A\nKa 0.5\nTr\nNs 3\n", "A", 1.0f, glm::vec3(0.5f, 0.2f, 0.2f),
         3.0f, 1},
        {"newmtl without a name at the end", "newmtl A\nNs 4\nnewmtl", "", 1.0f, glm::vec3(0.2f), 0.0f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeTemp(c.mtl, ".mtl");
        const auto [directory, file] = splitPath(path);
        const MaterialLibrary library = loadMtl(directory.c_str(), file.c_str());
        std::remove(path.c_str());
        EXPECT_EQ(library.size(), c.materials);
        ASSERT_TRUE(library.contains(c.material));
        const Material& material = *library.at(c.material);
        EXPECT_FLOAT_EQ(material.alpha, c.alpha);
        EXPECT_EQ(material.ambientColor, c.ambient);
        EXPECT_FLOAT_EQ(material.shininess, c.shininess);
        EXPECT_EQ(material.diffuseColor, glm::vec3(0.8f));
        EXPECT_EQ(material.specularColor, glm::vec3(1.0f));
        EXPECT_FALSE(material.hasDiffuseTextureMap || material.hasAmbientTextureMap || material.hasNormalTextureMap);
    }
}

TEST(ObjReader, QuadKeepsItsFirstTriangle)
{
    // Nine integers convert; the fourth corner is a token of its own and skipped.
    const ObjContents contents = readText("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n"
                                          "f 1/1/1 2/1/1 3/1/1 4/1/1\n");
    EXPECT_EQ(buildMeshData(contents, facesOf(contents, "")).indices, (std::vector<uint32_t>{0, 1, 2}));
}

TEST(ObjReader, LongTokensAndShortStatementsStayInBounds)
{
    // A 1000-character token, short "v"/"vt" statements and a dangling keyword at the
    // end: nothing overflows (the sanitizer build watches) and missing numbers read as 0.
    const std::string longToken(1000, 'x');
    const ObjContents contents = readText("# " + longToken + "\n" + longToken + " v 1 2\nvt 0.5\nv 3 4 5\n" +
                                          "usemtl " + longToken + "\nf 1/1/1 2/1/1 1/1/1\nvn");
    ASSERT_EQ(contents.positions.size(), 2u);
    EXPECT_EQ(contents.positions[0], glm::vec3(1, 2, 0));
    EXPECT_EQ(contents.positions[1], glm::vec3(3, 4, 5));
    ASSERT_EQ(contents.uvs.size(), 1u);
    EXPECT_EQ(contents.uvs[0], glm::vec2(0.5f, 1.0f));
    ASSERT_EQ(contents.normals.size(), 1u);
    EXPECT_EQ(countFaces(facesOf(contents, longToken)), 1u);
}

TEST(ObjReader, ScannerConvertsAsTheCLibraryDoes)
{
    // Partial numbers: the C library takes "3e", "1e+", "0x", "." and the like whole, so
    // the next token starts after them.
    const char* floats[] = {"1.5",     "+2",    "-0.25e3", ".5",   "5.",    "1e",    "1e+",   "7E-2x", "inf",
                            "-Infinity", "nan", "0x1p3",   "1e-50", "3.4e39", "-",    "x",     "-x",    "+.",
                            "0.1000000000000000055511151231257827", "123456789012345678901234567890",
                            // Exactly halfway between two floats: ties go to even.
                            "16777217", "16777219", "-33554434", "1.000000059604644775390625",
                            "0X1.8p1", "-0.0", "007.50", "1.5x", "12345678901234567890.5",
                            "3ev 4", "1e+newmtl c", "0x", "0xg", ".", ". 5", "-.", "1e-", "1.e", "0x.p1", "0x1p+z",
                            "1.5.5", "..5", "1e5e5", "+.5e-3q", "NaN(1)", "infinityx", "0x1.fffffeP127", "1e+ 5"};
    const std::string room(64, ' ');
    for (const char* text : floats) {
      for (const std::string& input : {std::string(text), text + room}) {
        SCOPED_TRACE(input);
        std::FILE* stream = fmemopen(const_cast<char*>(text), std::strlen(text), "r");
        float expected = -7.0f;
        char rest[64] = "";
        const int expectedCount = std::fscanf(stream, "%f", &expected);
        const int restCount = std::fscanf(stream, "%63s", rest);
        std::fclose(stream);
        float value = -7.0f;
        TokenScanner scanner(input);
        const int count = scanner.readFloats(&value, 1);
        EXPECT_EQ(count, expectedCount >= 1 ? 1 : 0);
        if (count == 1) {
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(value));
            else
                EXPECT_EQ(value, expected);
        }
        std::string_view next;
        EXPECT_EQ(scanner.readToken(next) ? std::string(next) : std::string(), restCount == 1 ? rest : "");
      }
    }
    // Where a word only starts like "nan" or "inf" the C library would swallow its first
    // letters; the scanner leaves the word whole.
    for (const char* text : {"Ns 3", "newmtl B", "illum 2", "-inx"}) {
        TokenScanner scanner(text);
        float value = -7.0f;
        EXPECT_EQ(scanner.readFloats(&value, 1), 0) << text;
        std::string_view next;
        ASSERT_TRUE(scanner.readToken(next));
        EXPECT_EQ(std::string(next), std::string(text).substr(text[0] == '-' ? 1 : 0, std::strcspn(text, " ") - (text[0] == '-' ? 1 : 0))) << text;
    }

    // Random decimals as exporters write them, from 1 to 19 digits: the fast path must
    // round every one exactly as the C library does.
    std::mt19937 engine(1234);
    for (int i = 0; i < 20000; ++i) {
        const int integerDigits = static_cast<int>(engine() % 8);
        const int fractionDigits = static_cast<int>(engine() % 12);
        std::string text = engine() % 2 == 0 ? "-" : "";
        for (int d = 0; d < std::max(integerDigits, 1); ++d)
            text += static_cast<char>('0' + engine() % 10);
        if (fractionDigits > 0) {
            text += '.';
            for (int d = 0; d < fractionDigits; ++d)
                text += static_cast<char>('0' + engine() % 10);
        }
        float expected = 0.0f;
        std::sscanf(text.c_str(), "%f", &expected);
        // Short input takes the careful path; with room after it, the quick one.
        for (const std::string& input : {text, text + std::string(64, ' ')}) {
            float value = 0.0f;
            TokenScanner scanner(input);
            ASSERT_EQ(scanner.readFloats(&value, 1), 1) << text;
            ASSERT_EQ(value, expected) << text;
        }
    }

    const char* faces[] = {"1/2/3 4/5/6 7/8/9", "1/2/3 4/5/6 7/8",   "1//3 4//6 7//9", "1/2/3/4/5/6/7/8/9",
                           "-1/+2/3 4/5/6 7/8/9", "2147483648/1/1 1/1/1 1/1/1", "99999999999999999999/1/1 1/1/1 1/1/1",
                           "1 / 2/3 4/5/6 7/8/9", "  \t\n1/2/3\n4/5/6\n7/8/9", "1/2/3 - 4/5/6",
                           "123456789/1/1 1234567890/2/2 3/3/3", "                    1/2/3 4/5/6 7/8/9",
                           "12345678/1234567/1 1/22/333 4444/55555/666666", "0/00000000/08 1/2/3 4/5/6",
                           "999999999/1/1 4294967297/2/2 -999999999/3/3", "1/2/3 4/5/6 7/8/9x"};
    for (const char* text : faces) {
      for (const std::string& input : {std::string(text), text + room}) {
        SCOPED_TRACE(input);
        int expected[9] = {};
        const int expectedCount = std::sscanf(text, "%d/%d/%d %d/%d/%d %d/%d/%d", &expected[0], &expected[1],
                                              &expected[2], &expected[3], &expected[4], &expected[5], &expected[6],
                                              &expected[7], &expected[8]);
        int32_t values[9] = {};
        TokenScanner scanner(input);
        const int count = scanner.readFace(values);
        EXPECT_EQ(count, std::max(expectedCount, 0));
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(values[i], expected[i]) << i;
      }
    }
}

// Faces are read eight characters at a time where the text goes on far enough, one at a
// time near its end: either way the nine indices must be what "%d/%d/%d %d/%d/%d
// %d/%d/%d" gives, for indices of every length from one digit to past eight, signs,
// leading zeros and characters glued on.
TEST(ObjReader, FacesReadAsTheCLibraryReadsThem)
{
    const char* faces[] = {"1/2/3 4/5/6 7/8/9", "12345678/87654321/10000000 99999999/1/2 3/4/5",
                           "123456789/2/3 4/5/6 7/8/9", "1234567890/1/1 2/2/2 3/3/3", "4294967297/1/1 2/1/1 3/1/1",
                           "00000001/0000002/003 4/5/6 7/8/9", "+1/-2/3 4/5/6 7/8/9", "1/2/3 4/5/6 7/8/9x",
                           "1/2/3 4/5 7/8/9", "1/2/3 4//6 7/8/9", "1/2/3  4 / 5 /6\n7/8/9", "12a/3/4 5/6/7 8/9/1",
                           "1/2/3 4/5/6 7/8/",  "98765432/1/2 3/4/5 6/7/87654321"};
    // Every field once nine digits long (and twelve: a number past the int range), the
    // others short, and all nine long at once.
    std::vector<std::string> generatedFaces;
    for (const char* longIndex : {"123456789", "987654321012"}) {
        for (int field = 0; field < 9; ++field) {
            std::string face;
            for (int i = 0; i < 9; ++i) {
                face += i == field ? std::string(longIndex) : std::to_string(i + 1);
                face += i == 8 ? "" : i % 3 == 2 ? " " : "/";
            }
            generatedFaces.push_back(face);
        }
    }
    generatedFaces.push_back(
        "111111111/222222222/333333333 444444444/555555555/666666666 777777777/888888888/999999999");
    std::vector<std::string> allFaces(std::begin(faces), std::end(faces));
    allFaces.insert(allFaces.end(), generatedFaces.begin(), generatedFaces.end());
    for (const std::string& faceText : allFaces) {
        const char* face = faceText.c_str();
        int32_t expected[9] = {-7, -7, -7, -7, -7, -7, -7, -7, -7};
        const int expectedCount = std::sscanf(face, "%d/%d/%d %d/%d/%d %d/%d/%d", &expected[0], &expected[1],
                                              &expected[2], &expected[3], &expected[4], &expected[5], &expected[6],
                                              &expected[7], &expected[8]);
        // The face alone, and followed by enough text to be read eight characters at once.
        for (const std::string& text : {std::string(face), std::string(face) + "\n" + std::string(64, 'v')}) {
            SCOPED_TRACE(text);
            int32_t values[9] = {-7, -7, -7, -7, -7, -7, -7, -7, -7};
            TokenScanner scanner(text);
            const int count = scanner.readFace(values);
            EXPECT_EQ(count, std::max(expectedCount, 0));
            for (int i = 0; i < 9; ++i)
                EXPECT_EQ(values[i], expected[i]) << "field " << i;
        }
    }
}

TEST(ObjReader, PartialNumbersEndWhereTheCLibraryStops)
{
    // "3e" is taken whole, so the "v" glued to it starts the next statement.
    const ObjContents contents = readText("v 1 2 3ev 4 5 6\n");
    ASSERT_EQ(contents.positions.size(), 2u);
    EXPECT_EQ(contents.positions[0], glm::vec3(1, 2, 3));
    EXPECT_EQ(contents.positions[1], glm::vec3(4, 5, 6));

    const std::string path = writeTemp("newmtl a\nNs 1e+newmtl c\nNs 7\n", ".mtl");
    const auto [directory, file] = splitPath(path);
    const MaterialLibrary library = loadMtl(directory.c_str(), file.c_str());
    std::remove(path.c_str());
    ASSERT_TRUE(library.contains("a") && library.contains("c"));
    EXPECT_EQ(library.at("a")->shininess, 1.0f);
    EXPECT_EQ(library.at("c")->shininess, 7.0f);
}

TEST(ObjReader, ReadObjTrianglesAndPositions)
{
    const std::string path = writeTemp("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvn 0 0 1\n"
                                       "f 1/1/1 2/2/2 3/3/3\nf 3/3/3 2/2/2 4/4/4\nusemtl A\ng group\n",
                                       ".col");
    const MeshData triangles = readObjTriangles(path.c_str());
    EXPECT_EQ(triangles.indices, (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(triangles.positions.size(), 4u);
    EXPECT_TRUE(triangles.normals.empty() && triangles.uvs.empty() && triangles.tangents.empty());

    const std::vector<glm::vec3> positions = readObjPositions(path.c_str());
    ASSERT_EQ(positions.size(), 4u);
    EXPECT_EQ(positions[3], glm::vec3(1, 1, 0));
    std::remove(path.c_str());
}

TEST(ObjReader, ReadObjTrianglesDropsFacesOutsideThePositions)
{
    const std::string path = writeTemp("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/1/1 2/1/1 3/1/1\nf 1/1/1 2/1/1 9/1/1\n"
                                       "f 1//1 2//1 3//1\n");
    const ChildResult result = runInChild([&] { std::printf("%zu\n", readObjTriangles(path.c_str()).indices.size()); });
    std::remove(path.c_str());
    EXPECT_EQ(result.output, std::string(badFaceMessage) + "\n" + badFaceMessage + "\n3\n");
}

// The readers take a file a window at a time, the window cut after a line's end; a
// statement that runs into the window's end is read again with more. Read through every
// window of 1 to 64 bytes (each statement crosses one somewhere), the files must give
// exactly what one window holding all of them gives: statements spread over lines, long
// names, blank runs, CR line ends, faces cut short, numbers the general path reads, no
// line end at the end. A line longer than the window grows it for the rest of the file,
// so the long lines come after the statements spread over lines, and a file of its own
// starts with one.
TEST(ObjReader, ReadingThroughASmallWindowGivesWhatTheWholeFileGives)
{
    const std::string longName(300, 'n');
    const std::string texts[] = {
        "mtllib\nv 1 2\n3\nv 4\n\n\n  5 6 vt 0.5\n0.25 vn 0 0\n1\nvt\n0.75\n0.5\nf 1/1/1 2/1/1\n1/1/1\n"
        "f 1/1/1  2/ 1/1 1/1/1\nf 1/1 2/1/1\nusemtl " +
            longName + "\r\nf 1/1/1 2/2/1 2/1/1\nusemtl\nb f 2/1/1 1/1/1 2/1/1",
        "# " + longName + "\nv 1 2\n3\nvt 0.5\n0.25\nvn 0\n0 1\nf 1/1/1\n1/1/1 1/1/1\n",
        "v -0.5e1 1e+ 2\nv 0x1p3 nan inf\nv 1.5.5 7\nvt 3ev 4\nf 4294967297/1/1 1/1/1 2/1/1\nf -1/1/1 1/1/1 2/1/1\n"
        "vn 0 1 0\nusemtl a\nusemtl b\nf 1/1/1 2/1/1 3/1/1 4/1/1\nv 9 9 9\n",
        std::string(700, ' ') + "\n\t\v\f\r v 1 2 3" + std::string(500, '\n') + "f 1/1/1 1/1/1 1/1/1",
        generated::maxStyleExport(10, 6, 5, 3),
    };
    auto same = [](const ObjContents& a, const ObjContents& b) {
        if (a.positions.size() != b.positions.size() || a.uvs != b.uvs || a.normals.size() != b.normals.size() ||
            a.faces != b.faces || a.facesByMaterial.size() != b.facesByMaterial.size())
            return false;
        // NaN is no equal of itself: compare the bits.
        if (std::memcmp(a.positions.data(), b.positions.data(), a.positions.size() * sizeof(glm::vec3)) != 0 ||
            std::memcmp(a.normals.data(), b.normals.data(), a.normals.size() * sizeof(glm::vec3)) != 0)
            return false;
        for (const auto& [name, ranges] : a.facesByMaterial) {
            const auto found = b.facesByMaterial.find(name);
            if (found == b.facesByMaterial.end() || found->second.size() != ranges.size())
                return false;
            for (size_t i = 0; i < ranges.size(); ++i)
                if (found->second[i].begin != ranges[i].begin || found->second[i].end != ranges[i].end)
                    return false;
        }
        return true;
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        const std::string path = writeTemp(text);
        const size_t whole = text.size() + 1;
        // The bad faces' reports go to the child's output, and must come alike too.
        const ChildResult expected = runInChild([&] {
            const ObjContents contents = readObjFile(path.c_str(), nullptr, whole);
            std::printf("%zu faces\n", contents.faces.size());
        });
        const ObjContents wholeRead = readObjFile(path.c_str(), nullptr, whole);
        const MeshData wholeTriangles = readObjTriangles(path.c_str(), whole);
        const std::vector<glm::vec3> wholePositions = readObjPositions(path.c_str(), whole);
        std::vector<size_t> windows{1000};
        for (size_t window = 1; window <= 64; ++window)
            windows.push_back(window);
        for (const size_t window : windows) {
            SCOPED_TRACE("window " + std::to_string(window));
            EXPECT_TRUE(same(readObjFile(path.c_str(), nullptr, window), wholeRead));
            const MeshData triangles = readObjTriangles(path.c_str(), window);
            EXPECT_EQ(triangles.indices, wholeTriangles.indices);
            EXPECT_EQ(std::memcmp(triangles.positions.data(), wholeTriangles.positions.data(),
                                  wholeTriangles.positions.size() * sizeof(glm::vec3)),
                      0);
            EXPECT_EQ(readObjPositions(path.c_str(), window).size(), wholePositions.size());
            const ChildResult result = runInChild([&] {
                const ObjContents contents = readObjFile(path.c_str(), nullptr, window);
                std::printf("%zu faces\n", contents.faces.size());
            });
            EXPECT_EQ(result.output, expected.output);
        }
        std::remove(path.c_str());
    }
}

// Exported models have more corners than positions (flat shading, uv seams); the vertex
// map must spread such keys. Each model loads in a child whose address space may grow
// by at most 512 MB past what it holds at the start, so a map that keeps growing ends
// the child instead of the machine.
TEST(ObjReader, ModelsWithSeamsAndFlatShadingLoadInBoundedMemory)
{
    struct Case {
        const char* name;
        std::string text;
        size_t vertices;
        size_t triangles;
    };
    const Case cases[] = {
        {"flat-shaded sphere", generated::flatShadedSphere(64, 32), generated::flatShadedSphereVertices(64, 32),
         2 * 64 * 31},
        {"grid with a seam every fourth column", generated::seamedGrid(200, 4), generated::seamedGridVertices(200, 4),
         2 * 200 * 200},
        // Two spaces after "v", three-number uvs, a blank after every face: every
        // island-and-band patch of 5 x 5 cells has its own 6 x 6 vertices.
        {"3ds Max style export with seams and hard edges", generated::maxStyleExport(40, 20, 5, 5),
         size_t(40 / 5) * (20 / 5) * 6 * 6, 2 * 40 * 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeTemp(c.text);
        const ChildResult result = runInChild([&] {
            size_t mapped = 0;
            std::ifstream("/proc/self/statm") >> mapped;
            const rlim_t limit = mapped * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t(512) << 20);
            const rlimit bound{limit, limit};
            setrlimit(RLIMIT_AS, &bound);
            const ObjContents contents = readObjFile(path.c_str(), nullptr);
            const MeshData data = buildMeshData(contents, facesOf(contents, contents.facesByMaterial.begin()->first));
            std::printf("%zu %zu\n", data.positions.size(), data.indices.size() / 3);
        });
        std::remove(path.c_str());
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        EXPECT_EQ(result.output, std::to_string(c.vertices) + " " + std::to_string(c.triangles) + "\n");
    }
}

// The vertex lookup goes by position first and moves a position's vertices into a hash
// table once they crowd it; a table shared by all meshes of a file is cleared between
// them. Whatever path a corner takes, the vertices and indices must be those of a plain
// map of triples numbering vertices in order of first use.
TEST(ObjReader, VertexLookupAgreesWithAMapOfTriples)
{
    // A fan of 100 triangles round position 1, each with its own normal: 100 vertices on
    // one position, far past a walk's length. Each material goes round it twice, and the
    // three materials share one table, which is reused after a crowded position.
    std::string fan = "v 0 0 0\nvt 0 0\nvt 1 0\nvt 0 1\n";
    for (int i = 0; i < 101; ++i)
        fan += "v " + std::to_string(std::cos(i * 0.06)) + " 0 " + std::to_string(std::sin(i * 0.06)) + "\n";
    for (int i = 0; i < 100; ++i)
        fan += "vn 0 1 " + std::to_string(i) + "\n";
    for (int pass = 0; pass < 3; ++pass) {
        fan += pass == 0 ? "usemtl A\n" : pass == 1 ? "usemtl B\n" : "usemtl C\n";
        for (int k = 0; k < 200; ++k) { // round the fan twice: the second time finds every corner
            const int i = k % 100;
            const int normal = pass == 2 ? 100 - i : i + 1;
            fan += "f 1/1/" + std::to_string(normal) + " " + std::to_string(i + 2) + "/2/" + std::to_string(normal) +
                   " " + std::to_string(i + 3) + "/3/" + std::to_string((i % 7) + 1) + "\n";
        }
    }
    const ObjContents contents = readText(fan);
    ASSERT_EQ(contents.facesByMaterial.size(), 3u);
    CornerTable shared(contents.positions.size());
    for (const char* material : {"A", "B", "C", "A"}) {
        SCOPED_TRACE(material);
        std::map<std::array<int32_t, 3>, uint32_t> numberOf;
        std::vector<uint32_t> expected;
        for (const FaceRange& range : facesOf(contents, material))
            for (size_t f = range.begin; f < range.end; ++f)
                for (int c = 0; c < 3; ++c) {
                    const FaceRecord& face = contents.faces[f];
                    const std::array<int32_t, 3> key{face[c * 3], face[c * 3 + 1], face[c * 3 + 2]};
                    expected.push_back(numberOf.emplace(key, static_cast<uint32_t>(numberOf.size())).first->second);
                }
        const MeshData alone = buildMeshData(contents, facesOf(contents, material));
        const MeshData withShared = buildMeshData(contents, facesOf(contents, material), shared);
        EXPECT_EQ(alone.indices, expected);
        EXPECT_EQ(withShared.indices, expected);
        EXPECT_EQ(withShared.positions.size(), numberOf.size());
        EXPECT_EQ(withShared.normals, alone.normals);
        EXPECT_EQ(withShared.tangents, alone.tangents);
    }
}

TEST(ObjReader, SplitPath)
{
    const std::pair<const char*, std::pair<std::string, std::string>> cases[] = {
        {"assets/objects/table.obj", {"assets/objects/", "table.obj"}},
        {"table.obj", {"", "table.obj"}},
        {"assets\\objects\\table.obj", {"assets\\objects\\", "table.obj"}},
        {"assets/mixed\\table.obj", {"assets/mixed\\", "table.obj"}},
        {"assets/", {"assets/", ""}},
        {"", {"", ""}},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(splitPath(path), expected) << path;
}

TEST(ObjReader, MissingFilesAreFatal)
{
    struct Case {
        const char* name;
        std::function<void()> body;
        const char* line;
    };
    const Case cases[] = {
        {"obj", [] { readObjFile("assets/objects/no-such-model.obj", nullptr); },
         "Unable to open file assets/objects/no-such-model.obj"},
        {"collision positions", [] { readObjPositions("no-such.col"); }, "Unable to open file no-such.col"},
        {"collision triangles", [] { readObjTriangles("no-such.col"); }, "Unable to open file no-such.col"},
        {"mtl joins directory and name", [] { loadMtl("assets/objects/", "no-such.mtl"); },
         "Unable to open file assets/objects/no-such.mtl"},
        // A directory opens for reading on Linux, but it is no model.
        {"directory as model", [] { readObjFile("/tmp", nullptr); }, "Unable to open file /tmp"},
        {"directory as collision file", [] { readObjTriangles("/tmp/"); }, "Unable to open file /tmp/"},
        {"directory as library", [] { loadMtl("/", "tmp"); }, "Unable to open file /tmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildResult result = runInChild(c.body, "\n");
        EXPECT_EQ(result.exitCode, 255);
        EXPECT_EQ(result.output, std::string(c.line) + "\nPress ENTER to close this window.\n");
    }
}
