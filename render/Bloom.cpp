/*
 * Draws a frame in three stages: the scene into two colour targets at once, repeated blurs of the
 * second target, and a composite of both into the default framebuffer. createBloomBuffers must run
 * before the first renderFrame, with the window size already in settings, since the targets are
 * allocated from it. The blur and composite stages share one quad, built by renderScreenQuad on
 * its first call and kept in window units, so each program needs the matching projection. The blur
 * result travels between two textures, and a single flag tracks which one was written last.
 */
#include "render/Bloom.h"

#include "app/Fatal.h"
#include "app/Globals.h"
#include "render/ParticleSystem.h"
#include "render/Shader.h"
#include "world/Object3D.h"

#include <GLFW/glfw3.h>
#include <glm/gtc/matrix_transform.hpp>

// Zero until createBloomBuffers runs. Binding framebuffer 0 selects the window itself, so drawing
// earlier would bypass the off-screen targets.
GLuint sceneFramebuffer = 0;
GLuint sceneColorBuffers[2] = {0, 0};
GLuint sceneDepthBuffer = 0;
GLuint pingpongFramebuffers[2] = {0, 0};
GLuint pingpongColorBuffers[2] = {0, 0};
GLuint quadVao = 0;
GLuint quadPositionBuffer = 0;
GLuint quadUvBuffer = 0;

namespace {

GLsizei targetWidth()
{
    return static_cast<GLsizei>(settings.width);
}

GLsizei targetHeight()
{
    return static_cast<GLsizei>(settings.height);
}

void allocateColorTarget(GLuint texture)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    // Half floats keep values above 1, which a normalised format would clamp. The null pointer
    // reserves storage without filling it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16F, targetWidth(), targetHeight(), 0, GL_RGB, GL_FLOAT, nullptr);
    // The default minifying filter expects mipmaps; without this the single-level texture would be
    // incomplete and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Blur samples past the border repeat the edge texel instead of bringing in light from the
    // opposite side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void requireComplete()
{
    // Checks whichever framebuffer is bound, so callers must call this before unbinding or binding
    // another.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glfwTerminate();
        fatalError("Framebuffer not complete.");
    }
}

glm::mat4 screenProjection()
{
    // One unit per pixel with the origin at the bottom left, matching the quad's corners.
    return glm::ortho(0.0f, static_cast<float>(settings.width), 0.0f, static_cast<float>(settings.height), -1.0f,
                      1.0f);
}

} // namespace

void createBloomBuffers()
{
    glGenFramebuffers(1, &sceneFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer);
    glGenTextures(2, sceneColorBuffers);
    for (GLenum i = 0; i < 2; ++i) {
        allocateColorTarget(sceneColorBuffers[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, sceneColorBuffers[i], 0);
    }
    glGenRenderbuffers(1, &sceneDepthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, targetWidth(), targetHeight());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepthBuffer);
    const GLenum attachments[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    // A new framebuffer writes only to attachment 0 by default; this lets the scene's shaders fill
    // the second target too. The setting is stored in the framebuffer, so once is enough.
    glDrawBuffers(2, attachments);
    requireComplete();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    glGenFramebuffers(2, pingpongFramebuffers);
    glGenTextures(2, pingpongColorBuffers);
    for (int i = 0; i < 2; ++i) {
        glBindFramebuffer(GL_FRAMEBUFFER, pingpongFramebuffers[i]);
        allocateColorTarget(pingpongColorBuffers[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pingpongColorBuffers[i], 0);
        requireComplete();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void renderScreenQuad()
{
    if (quadVao == 0) {
        const float w = static_cast<float>(settings.width);
        const float h = static_cast<float>(settings.height);
        // Strip order: top left, bottom left, top right, bottom right. The uvs follow the same
        // order, with v = 1 at the top.
        const float positions[] = {0.0f, h, 0.0f, 0.0f, w, h, w, 0.0f};
        const float uvs[] = {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f};
        glGenVertexArrays(1, &quadVao);
        glBindVertexArray(quadVao);
        glGenBuffers(1, &quadPositionBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, quadPositionBuffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof positions, positions, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        // The vertex array records the buffer bound at this call, so later draws need only the
        // vertex array.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
        glGenBuffers(1, &quadUvBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, quadUvBuffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof uvs, uvs, GL_STATIC_DRAW);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    }
    glBindVertexArray(quadVao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
}

void renderFrame(const CameraMatrices& camera)
{
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer);
    // Clears both colour targets, since both are enabled as draw buffers; otherwise the last
    // frame's glow would remain.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (Object3D* object : objects)
        object->draw(deltaTime);
    // After every object, so particles are depth-tested against the whole scene.
    for (ParticleSystem* system : particleSystems)
        system->draw(deltaTime, settings.brightness, camera);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    const glm::mat4 projection = screenProjection();
    glUseProgram(blurShader->programId);
    blurShader->setUniform("projectionMatrix", projection);
    // The composite below leaves unit 1 active, so unit 0 must be selected again before the blur
    // binds its inputs.
    glActiveTexture(GL_TEXTURE0);
    bool horizontal = true;
    bool first = true;
    for (int pass = 0; pass < blurPassCount; ++pass) {
        // Pass 0 writes target 1 from the scene's second colour buffer, pass 1 writes target 0
        // from target 1, pass 2 writes target 1 from target 0. No pass reads the texture it is
        // writing, which would be undefined.
        glBindFramebuffer(GL_FRAMEBUFFER, pingpongFramebuffers[horizontal ? 1 : 0]);
        blurShader->setUniform(horizontal ? 1 : 0, "horizontal");
        horizontal = !horizontal;
        // The flag has already been flipped, so this index names the target the previous pass
        // wrote.
        glBindTexture(GL_TEXTURE_2D, first ? sceneColorBuffers[1] : pingpongColorBuffers[horizontal ? 1 : 0]);
        blurShader->setUniform(0, "image");
        renderScreenQuad();
        first = false;
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(bloomShader->programId);
    bloomShader->setUniform("projectionMatrix", projection);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneColorBuffers[0]);
    bloomShader->setUniform(0, "scene");
    glActiveTexture(GL_TEXTURE1);
    // The flag was flipped after the last pass, so the index is inverted to reach its output:
    // after ten passes it is true and target 0 holds the result. This works for an odd count as
    // well.
    glBindTexture(GL_TEXTURE_2D, pingpongColorBuffers[horizontal ? 0 : 1]);
    bloomShader->setUniform(1, "bloomBlur");
    // The switch only reaches the composite shader; the blur passes run either way.
    bloomShader->setUniform(bloomEnabled ? 1 : 0, "bloom");
    renderScreenQuad();

    // The HUD (gui->draw with settings.brightness) goes here, on top of the composite,
    // once the HUD exists.
}
