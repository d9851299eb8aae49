// Which triangles may lose their back faces: only those of closed, outward-facing
// parts, and only while the eye is clear of them.

#include "render/ClosedParts.h"
#include "test_render_fixtures.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>
#include <gtest/gtest.h>

#include <cmath>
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
        std::vector<bool> opaque = {true, true}; // per mesh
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
    MeshData signedZero = cube(glm::vec3(0.5f)); // corners at 0 and 1
    for (size_t v = 0; v < signedZero.positions.size(); v += 2)
        for (int axis = 0; axis < 3; ++axis)
            if (signedZero.positions[v][axis] == 0.0f)
                signedZero.positions[v][axis] = -0.0f;
    MeshData notANumber = cube();
    notANumber.positions[0].x = std::nanf("");
    MeshData fin = cube(); // a third triangle on one edge
    fin.positions.push_back(glm::vec3(2.0f, 2.0f, 2.0f));
    fin.indices.insert(fin.indices.end(), {fin.indices[0], fin.indices[1], uint32_t(fin.positions.size() - 1)});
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
        {"a see-through top: the eye sees the inside through it", {top, rest}, {0, 0}, {false, true}},
        {"a see-through side", {top, rest}, {0, 0}, {true, false}},
        {"no word on the materials", {cube()}, {0}, {}},
        {"a closed cube and a see-through mesh apart from it", {cube(), cube(glm::vec3(3.0f, 0.0f, 0.0f))}, {36, 0},
         {true, false}},
        {"a closed cube beside an open one", {pair}, {36}},
        {"an index out of range: that triangle alone is open", {bad}, {36}},
        {"-0 and +0 are one corner", {signedZero}, {36}},
        {"a corner that is not a number", {notANumber}, {0}},
        {"an edge shared by three triangles", {fin}, {0}},
        {"no triangles", {MeshData{}}, {0}},
    };
    for (const Case& c : cases) {
        std::vector<const MeshData*> pointers;
        for (const MeshData& m : c.meshes)
            pointers.push_back(&m);
        const std::vector<ClosedParts> parts = findClosedParts(pointers, c.opaque);
        ASSERT_EQ(parts.size(), c.meshes.size()) << c.name;
        for (size_t m = 0; m < parts.size(); ++m) {
            const auto total = static_cast<GLsizei>(c.meshes[m].indices.size() / 3 * 3);
            EXPECT_EQ(indicesIn(parts[m].closed), c.closedIndices[m]) << c.name;
            EXPECT_EQ(indicesIn(parts[m].closed) + indicesIn(parts[m].open), total) << c.name;
            EXPECT_EQ(parts[m].closedBounds.size(), c.closedIndices[m] > 0 ? 1u : 0u) << c.name;
        }
    }
}

TEST(ClosedParts, ALatticeOfBoxesIsJoinedCornerByCorner)
{
    // Thousands of boxes whose corners differ in a few low bits of one coordinate, as on
    // a modeller's grid: every one is found closed, one open box among them is not, and
    // no box is joined to its neighbour (they touch nowhere).
    MeshData lattice;
    constexpr int across = 24;
    for (int x = 0; x < across; ++x)
        for (int y = 0; y < across; ++y)
            for (int z = 0; z < 4; ++z) {
                const MeshData box = cube(glm::vec3(float(x), float(y), float(z) * 0.01f), 0.004f);
                const auto base = static_cast<uint32_t>(lattice.positions.size());
                lattice.positions.insert(lattice.positions.end(), box.positions.begin(), box.positions.end());
                const size_t keep = (x == 7 && y == 11 && z == 2) ? box.indices.size() - 6 : box.indices.size();
                for (size_t i = 0; i < keep; ++i)
                    lattice.indices.push_back(base + box.indices[i]);
            }
    const ClosedParts parts = findClosedParts({&lattice}, {true})[0];
    EXPECT_EQ(indicesIn(parts.closed), (across * across * 4 - 1) * 36);
    EXPECT_EQ(parts.closedBounds.size(), size_t(across * across * 4 - 1));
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
    const ClosedParts parts = findClosedParts({&mesh}, {true})[0];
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
    const ClosedParts parts = findClosedParts({&box}, {true})[0];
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

TEST(ClosedParts, TheEyeIsTakenIntoThePlacedBoxsOwnFrame)
{
    // A box off its origin (centred at x = 2), turned and moved: the eye is brought into
    // the box's frame by the placement's inverse. The turned box's centre in the world
    // holds the eye; the place where the turn the other way would put it does not.
    const MeshData box = cube(glm::vec3(2.0f, 0.0f, 0.0f), 1.0f);
    const ClosedParts parts = findClosedParts({&box}, {true})[0];
    const glm::mat4 projection = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.1f, 100.0f);
    auto hiddenFrom = [&](glm::vec3 eye, const glm::mat4& model) {
        return backFacesHidden(parts, model, eyeReach(glm::lookAt(eye, eye + glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)), projection));
    };
    for (const float angle : {0.7f, 1.5708f, -2.2f}) {
        SCOPED_TRACE(angle);
        const glm::mat4 model = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(10, 1, -3)), angle, glm::vec3(0, 1, 0));
        const glm::vec3 centre = glm::vec3(model * glm::vec4(2, 0, 0, 1));
        const glm::vec3 mirrored = glm::vec3(glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(10, 1, -3)), -angle,
                                                         glm::vec3(0, 1, 0)) *
                                             glm::vec4(2, 0, 0, 1));
        ASSERT_GT(glm::distance(centre, mirrored), 1.5f);
        EXPECT_FALSE(hiddenFrom(centre, model)) << "the eye in the box";
        EXPECT_FALSE(hiddenFrom(centre + glm::vec3(0.0f, 0.45f, 0.0f), model)) << "the eye in the box, near its top";
        EXPECT_TRUE(hiddenFrom(mirrored, model)) << "the eye where the box would be, turned the other way";
    }
}

TEST(ClosedParts, TheNearPlanesCornersReachFartherThanItsCentre)
{
    // Near 0.1, 60 degrees high, 16:9: the near plane's corners lie 0.1 * tan(30 deg) up
    // and 16/9 of that across, sqrt(0.01 + 0.00333 + 0.01053) = 0.1545 from the eye.
    const glm::mat4 projection = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.1f, 100.0f);
    const MeshData box = cube(glm::vec3(0.0f), 2.0f); // -1..1
    const ClosedParts parts = findClosedParts({&box}, {true})[0];
    const EyeReach straight = eyeReach(glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(0, 1, 0)), projection);
    EXPECT_GE(straight.reach, 0.1545f);
    EXPECT_LT(straight.reach, 0.17f);

    // 0.13 from the box's +z face, turned so that one corner of the near plane points
    // straight at the face: that corner lies inside the box, and the back faces must stay.
    const glm::vec3 eye(0.0f, 0.0f, 1.13f);
    const glm::vec3 cornerAt(0.1f * std::tan(glm::radians(30.0f)) * 16.0f / 9.0f, 0.1f * std::tan(glm::radians(30.0f)), -0.1f);
    // A view whose corner direction (in the eye's frame) is the world's -z.
    const glm::vec3 corner = glm::normalize(cornerAt);
    const glm::vec3 axis = glm::cross(corner, glm::vec3(0, 0, -1));
    const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), std::acos(glm::dot(corner, glm::vec3(0, 0, -1))), glm::normalize(axis));
    const glm::mat4 view = glm::inverse(glm::translate(glm::mat4(1.0f), eye) * turn);
    const glm::vec4 cornerInWorld = glm::inverse(projection * view) * glm::vec4(1, 1, -1, 1);
    const glm::vec3 nearCorner = glm::vec3(cornerInWorld) / cornerInWorld.w;
    ASSERT_LT(nearCorner.z, 0.99f) << "the corner reaches into the box";
    ASSERT_NEAR(glm::length(nearCorner - eye), 0.1545f, 1e-3f);
    EXPECT_FALSE(backFacesHidden(parts, glm::mat4(1.0f), eyeReach(view, projection)));
}
