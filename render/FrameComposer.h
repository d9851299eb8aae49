#pragma once

// The frame's composition: the scene into two HDR targets (colour and the part that
// glows), ten blur passes over the glowing part between two ping-pong targets, and
// the composite on the window. This module is the one owner of those targets and of
// the window-sized quad; everything else sees them read-only.

#include "render/CameraMatrices.h"

#include <GL/glew.h>

// The off-screen targets. Zero until createBloomBuffers. The scene targets have the
// window's size times the scene scale in use (sceneScaleInUse), the blur targets the
// scene's size times settings.glowScale.
struct FrameTargets {
    GLuint sceneFramebuffer = 0;
    GLuint sceneColorBuffers[2] = {0, 0}; // [0] colour, [1] the part that glows
    GLuint sceneDepthBuffer = 0;
    GLuint pingpongFramebuffers[2] = {0, 0};
    GLuint pingpongColorBuffers[2] = {0, 0}; // the blur passes alternate between them
    // Only while the scene is smaller than the window: the composite at the scene's size,
    // scaled up onto the window afterwards.
    GLuint compositeFramebuffer = 0;
    GLuint compositeColorBuffer = 0;
    GLsizei sceneWidth = 0;
    GLsizei sceneHeight = 0;
    GLsizei glowWidth = 0;
    GLsizei glowHeight = 0;
};

// How the frame is drawn. DepthFirst, the game's way: the scene pass lays down the
// opaque depth first and lights each pixel once (render/SceneQueue.h), and on a software
// renderer the blur passes run only near the bright pixels (render/GlowRegions.h). ListOrder, the plain
// frame: every object drawn and lit in list order, every blur pass over the whole
// target. Both give the same picture.
enum class SceneOrder { DepthFirst, ListOrder };
void setSceneOrder(SceneOrder order);

// The blur passes per frame, alternating horizontal and vertical.
inline constexpr int blurPassCount = 10;

// Needs the GL context; ends the process when a target cannot be completed. Targets
// and quad made earlier are released first, so a new size can be taken.
void createBloomBuffers();

// Deletes the targets and the quad; call while the context still exists.
void releaseBloomBuffers();

// The scale chosen for render_scale = auto (1 until set). When the targets exist and the
// setting is auto, they take the new size at once (the next frame draws at it); a fixed
// render_scale ignores it.
void setAdaptiveSceneScale(float scale);

// Makes the targets again when the render or glow scale in the settings asks for
// other sizes than they have (the options view changes them live); nothing otherwise.
void refreshFrameTargets();

// The scale the scene targets are made at: settings.renderScale when it is a number,
// else the adaptive one.
float sceneScaleInUse();

const FrameTargets& frameTargets();

// The share of the glow targets the last blur passes ran over, 0 to 1.
double glowShareDrawn();

// The window-sized quad, drawn with whatever program and textures are bound.
void renderScreenQuad();

class FrameBudget;

// The game's frame, seen through the global camera, with the HUD (the global gui) on
// top; the caller swaps buffers afterwards. A budget, when given, times each stage.
void renderFrame(FrameBudget* budget = nullptr);

// One whole frame into the default framebuffer: the three stages below in order, then
// the HUD when the gui exists. The camera is what the lit objects and the particle
// billboards are seen through.
void renderFrame(const CameraMatrices& camera, FrameBudget* budget = nullptr);

// Every object, then every particle system, into the scene targets, at their size.
void renderScenePass(const CameraMatrices& camera);

// The blur passes over the glowing part; the last one writes pingpongColorBuffers[0].
void renderBlurPasses();

// Scene colour plus (when bloomEnabled) the blurred glow into the default framebuffer.
// When the targets are smaller than the window, the composite is drawn at their size and
// then scaled up onto the whole window ([graphics] upscale: edge-adaptive and sharpened,
// or bilinear), so that its cost follows the scale too. A budget, when given, has the
// composite marked before the scaling up.
// Leaves the composite program current and texture unit 1 active.
void renderComposite(FrameBudget* budget = nullptr);
