#pragma once

// The frame's composition: the scene into two HDR targets (colour and the part that
// glows), ten blur passes over the glowing part between two ping-pong targets, and
// the composite on the window. This module is the one owner of those targets and of
// the window-sized quad; everything else sees them read-only.

#include "render/CameraMatrices.h"

#include <GL/glew.h>

// The off-screen targets, all of the window's size. Zero until createBloomBuffers.
struct FrameTargets {
    GLuint sceneFramebuffer = 0;
    GLuint sceneColorBuffers[2] = {0, 0}; // [0] colour, [1] the part that glows
    GLuint sceneDepthBuffer = 0;
    GLuint pingpongFramebuffers[2] = {0, 0};
    GLuint pingpongColorBuffers[2] = {0, 0}; // the blur passes alternate between them
};

// The blur passes per frame, alternating horizontal and vertical.
inline constexpr int blurPassCount = 10;

// Needs the GL context; ends the process when a target cannot be completed. Targets
// and quad made earlier are released first, so a new size can be taken.
void createBloomBuffers();

// Deletes the targets and the quad; call while the context still exists.
void releaseBloomBuffers();

const FrameTargets& frameTargets();

// The window-sized quad, drawn with whatever program and textures are bound.
void renderScreenQuad();

// The game's frame, seen through the global camera, with the HUD (the global gui) on
// top; the caller swaps buffers afterwards.
void renderFrame();

// One whole frame into the default framebuffer: the three stages below in order, then
// the HUD when the gui exists. The camera is what the lit objects and the particle
// billboards are seen through.
void renderFrame(const CameraMatrices& camera);

// Every object, then every particle system, into the scene targets.
void renderScenePass(const CameraMatrices& camera);

// The blur passes over the glowing part; the last one writes pingpongColorBuffers[0].
void renderBlurPasses();

// Scene colour plus (when bloomEnabled) the blurred glow into the default framebuffer.
// Leaves the composite program current and texture unit 1 active.
void renderComposite();
