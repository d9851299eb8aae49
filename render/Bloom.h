#pragma once

#include "render/CameraMatrices.h"

#include <GL/glew.h>

// The frame's off-screen targets: the scene framebuffer with its colour and bright
// targets, and the two ping-pong targets the blur passes alternate between. All have
// the window's size and are made once.
extern GLuint sceneFramebuffer;
extern GLuint sceneColorBuffers[2]; // [0] colour, [1] the part that glows
extern GLuint sceneDepthBuffer;
extern GLuint pingpongFramebuffers[2];
extern GLuint pingpongColorBuffers[2];
extern GLuint quadVao; // 0 until the window-sized quad is first drawn
extern GLuint quadPositionBuffer;
extern GLuint quadUvBuffer;

// The blur passes per frame, alternating horizontal and vertical.
inline constexpr int blurPassCount = 10;

// Needs the GL context; ends the process when a target cannot be completed.
void createBloomBuffers();

// The window-sized quad, drawn with whatever program and textures are bound.
void renderScreenQuad();

// One whole frame into the default framebuffer: every object, every particle system,
// the blur passes and the composite. The camera is what the particle billboards face.
void renderFrame(const CameraMatrices& camera);
