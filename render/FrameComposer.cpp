#include "render/FrameComposer.h"

#include "app/Fatal.h"
#include "app/FrameBudget.h"
#include "app/Globals.h"
#include "player/Camera.h"
#include "player/Gui.h"
#include "player/GuiText.h"
#include "render/FrameCounter.h"
#include "render/GlowRegions.h"
#include "render/ParticleSystem.h"
#include "render/SceneQueue.h"
#include "render/Shader.h"
#include "world/Object3D.h"

#include <GLFW/glfw3.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

// The window-sized quad's GL names; vao is 0 until the quad is first drawn.
struct ScreenQuad {
    GLuint vao = 0;
    GLuint positionBuffer = 0;
    GLuint uvBuffer = 0;
};

FrameTargets targets;
ScreenQuad quad;
// The scale render_scale = auto has chosen; a fixed render_scale overrides it.
float adaptiveSceneScale = 1.0f;

float sceneScale()
{
    return settings.adaptiveScale() ? adaptiveSceneScale : settings.renderScale;
}
SceneOrder sceneOrder = SceneOrder::DepthFirst;
// The depth-only program of the scene pass: the lit program's vertex stage, no shading.
std::shared_ptr<Shader> depthShader;
// Scale the finished composite up onto the window when the scene is smaller: the
// bilinear filter, and the edge-adaptive one with its sharpening ([graphics] upscale).
// The one in use is made with the targets; the other when the player first picks it.
std::shared_ptr<Shader> smoothUpscaleShader;
std::shared_ptr<Shader> sharpUpscaleShader;

Shader& upscaleShader()
{
    std::shared_ptr<Shader>& shader = settings.sharpUpscale ? sharpUpscaleShader : smoothUpscaleShader;
    if (shader == nullptr)
        shader = std::make_shared<Shader>("assets/shaders/quad.vert", settings.sharpUpscale
                                                                          ? "assets/shaders/upscaleSharp.frag"
                                                                          : "assets/shaders/upscale.frag");
    return *shader;
}

// The frames-per-second line of [graphics] show_fps, made when first shown.
struct FpsDisplay {
    FrameCounter counter;
    float scaleShown = -1.0f;
    std::unique_ptr<GuiText> text;
    std::shared_ptr<Shader> shader;
};
FpsDisplay fps;

// The bright target read back each frame, and the regions the blur runs over.
std::vector<uint16_t> brightPixels;
// Whether reading the bright target back costs next to nothing. On a software renderer
// the "GPU" is this processor and the read is a copy in memory, far cheaper than blurring
// black tiles. A GPU would have to finish the scene before the processor could go on
// and send megabytes over the bus every frame, while its full blur is cheap anyway.
bool brightReadBackIsCheap = false;
std::vector<GlowRect> glowRects;
// Past this share of the target the whole quad is cheaper than the pieces.
constexpr double wholeQuadShare = 0.75;
// How far the passes carry a bright pixel: two texels per pass along its axis, and the
// passes alternate, so half of them run along each axis.
constexpr int blurReach = 2 * ((blurPassCount + 1) / 2);

// Decides where the blur runs this frame (glowRects; empty for the whole target, as in
// the plain frame) and clears the ping-pong targets when only parts are drawn, so that
// the rest is black as a blurred black would be. Only when the glow is as large as the
// scene: the first pass then reads the bright target texel for texel. The read-back
// waits for the scene pass, which the blur would wait for anyway.
void chooseGlowRegions()
{
    glowRects.clear();
    if (sceneOrder == SceneOrder::ListOrder || !brightReadBackIsCheap)
        return;
    if (targets.glowWidth != targets.sceneWidth || targets.glowHeight != targets.sceneHeight)
        return;
    brightPixels.resize(size_t(targets.sceneWidth) * size_t(targets.sceneHeight) * 3);
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 2);
    glBindTexture(GL_TEXTURE_2D, targets.sceneColorBuffers[1]);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_HALF_FLOAT, brightPixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glowRects = glowRegions(brightPixels.data(), targets.sceneWidth, targets.sceneHeight, blurReach + 1);
    double covered = 0.0;
    for (const GlowRect& r : glowRects)
        covered += double(r.width) * double(r.height);
    if (!glowRects.empty() && covered > wholeQuadShare * double(targets.sceneWidth) * double(targets.sceneHeight)) {
        glowRects.clear();
        return;
    }
    for (GLuint framebuffer : targets.pingpongFramebuffers) {
        const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glClearBufferfv(GL_COLOR, 0, black);
    }
    if (glowRects.empty())
        glowRects.push_back({0, 0, 0, 0}); // all black: nothing to draw, the clear did it
}

// The screen quad over the regions of this frame, or over everything.
void renderGlowQuad()
{
    if (glowRects.empty()) {
        renderScreenQuad();
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    for (const GlowRect& r : glowRects) {
        if (r.width == 0)
            continue;
        glScissor(r.x, r.y, r.width, r.height);
        renderScreenQuad();
    }
    glDisable(GL_SCISSOR_TEST);
}

// A program of an earlier context (a test's previous window) is no name in this one,
// and deleting an unknown program name is an error where other names are ignored.
void releaseProgram(std::shared_ptr<Shader>& shader)
{
    if (shader != nullptr && !glIsProgram(shader->programId))
        shader->programId = 0;
    shader.reset();
}

// Made while the level loads, so that switching the counter on costs the first frames
// nothing.
void prepareFrameRate()
{
    const int W = static_cast<int>(settings.width);
    const int H = static_cast<int>(settings.height);
    const float u = hudReferenceWidth(W, H); // the HUD's own scale, so wide windows match it
    const float h = static_cast<float>(H);
    fps.shader = std::make_shared<Shader>("assets/shaders/quad.vert", "assets/shaders/guiText.frag");
    fps.text = std::make_unique<GuiText>(static_cast<int>(settings.width), static_cast<int>(settings.height),
                                         "assets/gui/Roboto-Regular.ttf", fps.counter.text(), 0.015f * u, 0.03f * h,
                                         0.3f * u / 1920.0f, 0.9f);
    fps.scaleShown = -1.0f;
}

// In the HUD's lower left corner, the size of the battery count.
void drawFrameRate(float brightness)
{
    if (fps.text == nullptr)
        prepareFrameRate();
    const float scale = sceneScale();
    // The frames drawn, counted by the clock also while a view holds the world.
    if (fps.counter.addFrame(measuredFrameTime) || scale != fps.scaleShown) {
        fps.text->setText(frameRateLine(fps.counter, scale));
        fps.scaleShown = scale;
    }
    fps.text->draw(fps.shader, brightness);
}

// Passes alternate starting horizontal into [1], so an even count ends in [0].
constexpr int lastBlurTarget = blurPassCount % 2 == 0 ? 0 : 1;

// A side scaled down, never below one pixel; a scale of 1 keeps it exactly.
GLsizei scaled(GLsizei side, float scale)
{
    if (scale >= 1.0f)
        return side;
    return std::max<GLsizei>(1, static_cast<GLsizei>(std::lround(static_cast<double>(side) * scale)));
}

void allocateColorTarget(GLuint texture, GLsizei width, GLsizei height)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16F, width, height, 0, GL_RGB, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void requireComplete()
{
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glfwTerminate();
        fatalError("Framebuffer not complete.");
    }
}

glm::mat4 screenProjection()
{
    return glm::ortho(0.0f, static_cast<float>(settings.width), 0.0f, static_cast<float>(settings.height), -1.0f,
                      1.0f);
}

void createScreenQuad()
{
    const float w = static_cast<float>(settings.width);
    const float h = static_cast<float>(settings.height);
    const float positions[] = {0.0f, h, 0.0f, 0.0f, w, h, w, 0.0f};
    const float uvs[] = {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f};
    glGenVertexArrays(1, &quad.vao);
    glBindVertexArray(quad.vao);
    glGenBuffers(1, &quad.positionBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, quad.positionBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof positions, positions, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glGenBuffers(1, &quad.uvBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, quad.uvBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof uvs, uvs, GL_STATIC_DRAW);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
}

// Mesa's software rasterisers and the other common ones name themselves so.
bool rendererIsSoftware()
{
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer == nullptr)
        return false;
    const std::string name(renderer);
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SwiftShader"})
        if (name.find(software) != std::string::npos)
            return true;
    return false;
}

void releaseCompositeTarget()
{
    glDeleteFramebuffers(1, &targets.compositeFramebuffer);
    glDeleteTextures(1, &targets.compositeColorBuffer);
    targets.compositeFramebuffer = 0;
    targets.compositeColorBuffer = 0;
}

// Gives the targets the sizes of the window and the scales now in use; the names stay.
void allocateTargets()
{
    targets.sceneWidth = scaled(static_cast<GLsizei>(settings.width), sceneScale());
    targets.sceneHeight = scaled(static_cast<GLsizei>(settings.height), sceneScale());
    targets.glowWidth = scaled(targets.sceneWidth, settings.glowScale);
    targets.glowHeight = scaled(targets.sceneHeight, settings.glowScale);

    glBindFramebuffer(GL_FRAMEBUFFER, targets.sceneFramebuffer);
    for (GLenum i = 0; i < 2; ++i) {
        allocateColorTarget(targets.sceneColorBuffers[i], targets.sceneWidth, targets.sceneHeight);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, targets.sceneColorBuffers[i],
                               0);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, targets.sceneDepthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, targets.sceneWidth, targets.sceneHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, targets.sceneDepthBuffer);
    const GLenum attachments[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, attachments);
    requireComplete();

    for (int i = 0; i < 2; ++i) {
        glBindFramebuffer(GL_FRAMEBUFFER, targets.pingpongFramebuffers[i]);
        allocateColorTarget(targets.pingpongColorBuffers[i], targets.glowWidth, targets.glowHeight);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targets.pingpongColorBuffers[i], 0);
        requireComplete();
    }

    releaseCompositeTarget();
    if (targets.sceneWidth != static_cast<GLsizei>(settings.width) ||
        targets.sceneHeight != static_cast<GLsizei>(settings.height)) {
        // The composite's output is the window's: eight bits a channel, mapped already.
        glGenFramebuffers(1, &targets.compositeFramebuffer);
        glGenTextures(1, &targets.compositeColorBuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, targets.compositeFramebuffer);
        glBindTexture(GL_TEXTURE_2D, targets.compositeColorBuffer);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, targets.sceneWidth, targets.sceneHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // The filter must not wrap the far edge's texels into the window's border.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targets.compositeColorBuffer, 0);
        requireComplete();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

} // namespace

void createBloomBuffers()
{
    releaseBloomBuffers();
    brightReadBackIsCheap = rendererIsSoftware();
    depthShader = std::make_shared<Shader>("assets/shaders/phong.vert", "assets/shaders/depth.frag");
    upscaleShader();

    glGenFramebuffers(1, &targets.sceneFramebuffer);
    glGenTextures(2, targets.sceneColorBuffers);
    glGenRenderbuffers(1, &targets.sceneDepthBuffer);
    glGenFramebuffers(2, targets.pingpongFramebuffers);
    glGenTextures(2, targets.pingpongColorBuffers);
    allocateTargets();
    if (settings.showFps)
        prepareFrameRate();
}

void releaseBloomBuffers()
{
    // GL ignores the name 0, so this is safe before anything was made.
    glDeleteFramebuffers(1, &targets.sceneFramebuffer);
    glDeleteFramebuffers(2, targets.pingpongFramebuffers);
    glDeleteTextures(2, targets.sceneColorBuffers);
    glDeleteTextures(2, targets.pingpongColorBuffers);
    glDeleteRenderbuffers(1, &targets.sceneDepthBuffer);
    releaseCompositeTarget();
    glDeleteVertexArrays(1, &quad.vao);
    glDeleteBuffers(1, &quad.positionBuffer);
    glDeleteBuffers(1, &quad.uvBuffer);
    targets = FrameTargets{};
    quad = ScreenQuad{};
    releaseProgram(depthShader);
    releaseProgram(smoothUpscaleShader);
    releaseProgram(sharpUpscaleShader);
    releaseScenePrograms();
    releaseProgram(fps.shader);
    fps.text.reset();
}

void setAdaptiveSceneScale(float scale)
{
    if (scale == adaptiveSceneScale)
        return;
    adaptiveSceneScale = scale;
    if (settings.adaptiveScale() && targets.sceneFramebuffer != 0)
        allocateTargets();
}

void refreshFrameTargets()
{
    if (targets.sceneFramebuffer == 0)
        return;
    const GLsizei sceneWidth = scaled(static_cast<GLsizei>(settings.width), sceneScale());
    const GLsizei sceneHeight = scaled(static_cast<GLsizei>(settings.height), sceneScale());
    const bool sameSize = sceneWidth == targets.sceneWidth && sceneHeight == targets.sceneHeight &&
                          scaled(sceneWidth, settings.glowScale) == targets.glowWidth &&
                          scaled(sceneHeight, settings.glowScale) == targets.glowHeight;
    if (!sameSize)
        allocateTargets();
}

float sceneScaleInUse()
{
    return sceneScale();
}

void setSceneOrder(SceneOrder order)
{
    sceneOrder = order;
}

const FrameTargets& frameTargets()
{
    return targets;
}

double glowShareDrawn()
{
    if (glowRects.empty())
        return 1.0;
    double covered = 0.0;
    for (const GlowRect& r : glowRects)
        covered += double(r.width) * double(r.height);
    return covered / (double(targets.glowWidth) * double(targets.glowHeight));
}

void renderScreenQuad()
{
    if (quad.vao == 0)
        createScreenQuad();
    glBindVertexArray(quad.vao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
}

void renderScenePass(const CameraMatrices& camera)
{
    glBindFramebuffer(GL_FRAMEBUFFER, targets.sceneFramebuffer);
    glViewport(0, 0, targets.sceneWidth, targets.sceneHeight);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const bool ordered = sceneOrder == SceneOrder::DepthFirst && depthShader != nullptr;
    if (ordered)
        beginSceneQueue();
    for (Object3D* object : objects)
        object->draw(deltaTime);
    if (ordered)
        drawSceneQueue(*depthShader);
    // After every object, so particles are depth-tested against the whole scene.
    for (ParticleSystem* system : particleSystems)
        system->draw(deltaTime, settings.brightness, camera);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void renderBlurPasses()
{
    chooseGlowRegions();
    glViewport(0, 0, targets.glowWidth, targets.glowHeight);
    glUseProgram(blurShader->programId);
    blurShader->setUniform("projectionMatrix", screenProjection());
    glActiveTexture(GL_TEXTURE0);
    bool horizontal = true;
    bool first = true;
    for (int pass = 0; pass < blurPassCount; ++pass) {
        glBindFramebuffer(GL_FRAMEBUFFER, targets.pingpongFramebuffers[horizontal ? 1 : 0]);
        blurShader->setUniform(horizontal ? 1 : 0, "horizontal");
        horizontal = !horizontal;
        glBindTexture(GL_TEXTURE_2D,
                      first ? targets.sceneColorBuffers[1] : targets.pingpongColorBuffers[horizontal ? 1 : 0]);
        blurShader->setUniform(0, "image");
        renderGlowQuad();
        first = false;
    }
}

void renderComposite(FrameBudget* budget)
{
    const GLsizei windowWidth = static_cast<GLsizei>(settings.width);
    const GLsizei windowHeight = static_cast<GLsizei>(settings.height);
    const bool scaledUp = targets.compositeFramebuffer != 0;
    glBindFramebuffer(GL_FRAMEBUFFER, scaledUp ? targets.compositeFramebuffer : 0);
    if (scaledUp)
        glViewport(0, 0, targets.sceneWidth, targets.sceneHeight);
    else
        glViewport(0, 0, windowWidth, windowHeight);
    // The quad writes every pixel, whatever was there, and nothing reads the window's
    // depth (the HUD draws without it): no clear is needed.
    const GLboolean blending = glIsEnabled(GL_BLEND);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glUseProgram(bloomShader->programId);
    bloomShader->setUniform("projectionMatrix", screenProjection());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, targets.sceneColorBuffers[0]);
    bloomShader->setUniform(0, "scene");
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, targets.pingpongColorBuffers[lastBlurTarget]);
    bloomShader->setUniform(1, "bloomBlur");
    bloomShader->setUniform(bloomEnabled ? 1 : 0, "bloom");
    bloomShader->setUniform(settings.gamma, "gamma");
    renderScreenQuad();
    if (budget != nullptr)
        budget->mark(FrameStep::Composite);
    if (scaledUp) {
        // A quad, not a blit: the window is multisampled, and no blit may write to that.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, windowWidth, windowHeight);
        Shader& upscale = upscaleShader();
        glUseProgram(upscale.programId);
        upscale.setUniform("projectionMatrix", screenProjection());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, targets.compositeColorBuffer);
        upscale.setUniform(0, "image");
        if (settings.sharpUpscale) {
            const float w = static_cast<float>(targets.sceneWidth);
            const float h = static_cast<float>(targets.sceneHeight);
            glUniform4f(upscale.location("texelGrid"), w, h, 1.0f / w, 1.0f / h);
        }
        renderScreenQuad();
        glUseProgram(bloomShader->programId);
        glActiveTexture(GL_TEXTURE1);
    }
    glEnable(GL_DEPTH_TEST);
    if (blending)
        glEnable(GL_BLEND);
}

void renderFrame(const CameraMatrices& camera, FrameBudget* budget)
{
    renderScenePass(camera);
    if (budget != nullptr)
        budget->mark(FrameStep::Scene);
    renderBlurPasses();
    if (budget != nullptr)
        budget->mark(FrameStep::Blur);
    renderComposite(budget);
    if (budget != nullptr)
        budget->mark(FrameStep::Upscale);
    // The HUD is the frame's last drawing step, over the composite.
    if (gui != nullptr) {
        gui->draw(settings.brightness);
        if (settings.showFps)
            drawFrameRate(settings.brightness);
    }
    if (budget != nullptr)
        budget->mark(FrameStep::Hud);
}

void renderFrame(FrameBudget* budget)
{
    renderFrame(camera->matrices(), budget);
}
