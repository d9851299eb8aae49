// Which triangles may lose their back faces: only those of closed, outward-facing
// parts, and only while the eye is clear of them.

#include "render/ClosedParts.h"
#include "test_render_fixtures.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

MeshData cube(glm::vec3 centre = glm::vec3(0.0f), float side = 1.0f)
{
    return closedBoxData(centre, side);
}

GLsizei indicesIn(const IndexRuns& runs)
{
    GLsizei total = 0;
    for (GLsizei count : runs.counts)
        total += count;
    return total;
}

} // namespace

TEST(ClosedParts, OnlyWholeOutwardPartsCount)
{
    struct Case {
        std::string name;
        std::vector<MeshData> meshes;
        std::vector<GLsizei> closedIndices; // per mesh
    };
    MeshData open = cube();
    open.indices.resize(open.indices.size() - 6); // one face missing
    MeshData inverted = cube();
    for (size_t i = 0; i < inverted.indices.size(); i += 3)
        std::swap(inverted.indices[i + 1], inverted.indices[i + 2]);
    MeshData twice = cube();
    twice.indices.insert(twice.indices.end(), twice.indices.begin(), twice.indices.begin() + 6); // a face doubled
    MeshData top = cube(), rest = cube(); // one cube, two materials
    top.indices.assign(rest.indices.begin() + 12, rest.indices.begin() + 18);
    rest.indices.erase(rest.indices.begin() + 12, rest.indices.begin() + 18);
    MeshData pair = cube(glm::vec3(0.0f));
    const MeshData far = cube(glm::vec3(3.0f, 0.0f, 0.0f));
    MeshData broken = far;
    broken.indices.resize(broken.indices.size() - 3);
    const auto base = static_cast<uint32_t>(pair.positions.size());
    pair.positions.insert(pair.positions.end(), broken.positions.begin(), broken.positions.end());
    for (uint32_t index : broken.indices)
        pair.indices.push_back(base + index);
    MeshData bad = cube();
    bad.indices.push_back(9999); // an index past the vertices (the loader never makes one)
    bad.indices.push_back(0);
    bad.indices.push_back(1);

    const std::vector<Case> cases = {
        {"a closed cube with split corners", {cube()}, {36}},
        {"a face missing", {open}, {0}},
        {"turned inside out", {inverted}, {0}},
        {"a face doubled", {twice}, {0}},
        {"one cube over two meshes", {top, rest}, {6, 30}},
        {"a closed cube beside an open one", {pair}, {36}},
        {"an index out of range: that triangle alone is open", {bad}, {36}},
        {"no triangles", {MeshData{}}, {0}},
    };
    for (const Case& c : cases) {
        std::vector<const MeshData*> pointers;
        for (const MeshData& m : c.meshes)
            pointers.push_back(&m);
        const std::vector<ClosedParts> parts = findClosedParts(pointers);
        ASSERT_EQ(parts.size(), c.meshes.size()) << c.name;
        for (size_t m = 0; m < parts.size(); ++m) {
            const auto total = static_cast<GLsizei>(c.meshes[m].indices.size() / 3 * 3);
            EXPECT_EQ(indicesIn(parts[m].closed), c.closedIndices[m]) << c.name;
            EXPECT_EQ(indicesIn(parts[m].closed) + indicesIn(parts[m].open), total) << c.name;
            EXPECT_EQ(parts[m].closedBounds.size(), c.closedIndices[m] > 0 ? 1u : 0u) << c.name;
        }
    }
}

TEST(ClosedParts, RunsFollowTheIndexBufferInOrder)
{
    // Open, closed, open: two open runs around one closed run, offsets in bytes.
    MeshData mesh = cube(glm::vec3(5.0f, 0.0f, 0.0f));
    mesh.indices.resize(mesh.indices.size() - 6); // open part first
    MeshData closed = cube();
    MeshData tail = cube(glm::vec3(-5.0f, 0.0f, 0.0f));
    tail.indices.resize(3);
    for (const MeshData* add : {&closed, &tail}) {
        const auto base = static_cast<uint32_t>(mesh.positions.size());
        mesh.positions.insert(mesh.positions.end(), add->positions.begin(), add->positions.end());
        for (uint32_t index : add->indices)
            mesh.indices.push_back(base + index);
    }
    const ClosedParts parts = findClosedParts({&mesh})[0];
    ASSERT_EQ(parts.closed.counts.size(), 1u);
    EXPECT_EQ(parts.closed.counts[0], 36);
    EXPECT_EQ(parts.closed.offsets[0], reinterpret_cast<const void*>(30 * sizeof(uint32_t)));
    ASSERT_EQ(parts.open.counts.size(), 2u);
    EXPECT_EQ(parts.open.counts[0], 30);
    EXPECT_EQ(parts.open.counts[1], 3);
    EXPECT_EQ(parts.open.offsets[1], reinterpret_cast<const void*>(66 * sizeof(uint32_t)));
}

TEST(ClosedParts, BackFacesHideOnlyWhileTheEyeAndTheNearPlaneAreClear)
{
    const MeshData box = cube(glm::vec3(0.0f), 2.0f); // -1..1
    const ClosedParts parts = findClosedParts({&box})[0];
    const glm::mat4 projection = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.1f, 100.0f);
    auto seenFrom = [&](glm::vec3 eye, const glm::mat4& model) {
        const glm::mat4 view = glm::lookAt(eye, eye + glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
        return backFacesHidden(parts, model, eyeReach(view, projection));
    };
    const EyeReach reach = eyeReach(glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(0, 1, 0)), projection);
    EXPECT_NEAR(reach.eye.z, 5.0f, 1e-5f);
    EXPECT_GT(reach.reach, 0.1f); // the near plane's corners lie beyond its centre
    EXPECT_LT(reach.reach, 0.2f);

    const glm::mat4 still(1.0f);
    const glm::mat4 moved = glm::rotate(glm::translate(still, glm::vec3(10, 0, 0)), 0.7f, glm::vec3(0, 1, 0));
    EXPECT_TRUE(seenFrom({0, 0, 5}, still));
    EXPECT_FALSE(seenFrom({0, 0, 0.5f}, still)) << "inside";
    EXPECT_FALSE(seenFrom({0, 0, 1.05f}, still)) << "the near plane cuts in";
    EXPECT_TRUE(seenFrom({0, 0, 1.5f}, still));
    EXPECT_FALSE(seenFrom({10, 0, 0.5f}, moved)) << "inside the placed box";
    EXPECT_TRUE(seenFrom({0, 0, 0.5f}, moved));
    EXPECT_FALSE(seenFrom({0, 0, 5}, glm::scale(still, glm::vec3(2.0f)))) << "not a rigid placement";
    EXPECT_FALSE(backFacesHidden(ClosedParts{}, still, reach)) << "nothing closed";
}
