#pragma once

// Which triangles of a model can never be seen from behind.
//
// A part of a model (triangles joined by shared corners) is closed when every edge is
// shared by exactly two of its triangles, walked in opposite directions, and it faces
// outwards when its signed volume is positive. Seen from outside such a part, a ray
// enters it through a front face before it can reach any of its back faces, so its back
// faces are never the nearest surface of a pixel: a depth-tested pass may cull them and
// draw the same picture, as long as the eye is outside the part and the near plane does
// not cut into it. Models are drawn two-sided otherwise; real exports have open parts
// (single planes, holes, seams split by position), and those keep both sides. So does a
// part with a see-through face (a display case, a window): through it the eye sees the
// inside of the other walls, which are back faces.

#include "render/MeshData.h"

#include <GL/glew.h>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <vector>

struct Bounds {
    glm::vec3 min;
    glm::vec3 max;
};

// A mesh's triangles split into runs of its index buffer, for glMultiDrawElements:
// byte offsets and index counts, in index order.
struct IndexRuns {
    std::vector<GLsizei> counts;
    std::vector<const void*> offsets;
    bool empty() const { return counts.empty(); }
};

struct ClosedParts {
    IndexRuns closed; // triangles of closed, outward-facing parts
    IndexRuns open;   // every other triangle
    std::vector<Bounds> closedBounds; // of each closed part with triangles in the mesh, model space
};

// One entry per mesh of a model, the meshes given together: a part may span materials.
// opaque[m] says whether mesh m's material is opaque (Material::opaque); a part that
// touches any other mesh (or one without an entry) is open.
std::vector<ClosedParts> findClosedParts(const std::vector<const MeshData*>& meshes, const std::vector<bool>& opaque);

// The eye and how far the near plane reaches from it (to its corners), in world space,
// from a frame's view and projection (a perspective projection).
struct EyeReach {
    glm::vec3 eye;
    float reach;
};
EyeReach eyeReach(const glm::mat4& view, const glm::mat4& projection);

// True when no closed part of the mesh, placed by `model` (rotation and translation),
// holds the eye or comes within the near plane's reach of it: then the closed runs'
// back faces may be culled.
bool backFacesHidden(const ClosedParts& parts, const glm::mat4& model, const EyeReach& eye);
