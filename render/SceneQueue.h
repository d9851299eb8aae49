#pragma once

// The placed objects' way into the scene pass. Each object hands its meshes and model
// matrix to drawModel from its draw operation (which also runs its animation, once per
// frame). Outside a scene pass, or when the frame asks for list order, drawModel draws at
// once: the object's program, its model matrix, the camera's uniforms, every mesh, then
// program 0. Inside an ordered scene pass it only records, and the frame draws the
// records in three steps:
//
//  1. depth only: every opaque mesh (Material::opaque) listed before the first
//     see-through one, with a program that shades nothing, so the depth buffer holds the
//     nearest of those surfaces for each pixel;
//  2. lit, the same meshes in list order, depth test "less or equal" and no depth
//     writes: only the fragment that is finally seen is lit, once, instead of every
//     surface behind it as well. Their blending is off: with an alpha of exactly 1 it
//     would give the source colour unchanged;
//  3. lit, the rest of the list in list order from the first see-through mesh on, depth
//     test "less" with depth writes, as the plain path draws it: see-through meshes
//     blended over what is drawn, opaque ones unblended.
//
// The picture is the list-order picture: an opaque surface wins its pixel in either
// order, and a see-through mesh hides what is listed after it and behind it, as its
// depth is written before that is drawn. In the shipped level the water is not last
// (the work lamp is listed after it), so the last step draws a few opaque meshes too; a
// level that lists see-through meshes early draws mostly in list order, at list order's
// cost. One case can tell the orders apart: two opaque surfaces at exactly the same
// depth in the first two steps (list order keeps the first, here the last wins; in the
// level these are pixels where surfaces meet, and alike on both sides).
// Camera uniforms are set once per program per frame instead of once per object: they
// do not change within a frame.
// The lit steps draw each mesh with a program of its object's family specialised for
// the mesh's surface: the maps its material has and whether it shines by itself are
// compile-time constants there (see the scene shader), so a software renderer, which
// runs both sides of every branch, skips the other surfaces' work. Same source, same
// arithmetic: the list-order path's one general program draws the same picture.
//
// Needs the GL context and the global camera while drawing.

#include "render/Mesh.h"

#include <glm/mat4x4.hpp>

#include <memory>
#include <vector>

class Shader;

void drawModel(const std::shared_ptr<Shader>& shader, const glm::mat4& model, const std::vector<Mesh>& meshes);

// From here until drawSceneQueue, drawModel records instead of drawing.
void beginSceneQueue();

// Draws what was recorded in the three steps above and stops recording. depthShader
// draws the first step; it must compute gl_Position exactly as the objects' programs
// do (the same vertex stage, declared invariant).
void drawSceneQueue(Shader& depthShader);

// The number of meshes recorded since beginSceneQueue; zero outside a scene pass.
size_t queuedMeshCount();

// Deletes the programs the lit steps made for each kind of surface; call while their
// context still exists (or after it is gone: then they are only forgotten).
void releaseScenePrograms();

// Loading. Every model placed in the level notes its meshes with the family it is drawn
// with (objects hidden until later included); prepareScenePrograms then makes the
// program of every surface kind noted, so that no frame has to compile one. Needs the
// GL context; forgets the notes.
void noteSceneMeshes(const Shader& family, const std::vector<Mesh>& meshes);
void prepareScenePrograms();
