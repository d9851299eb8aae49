#include "render/SceneQueue.h"

#include "app/Globals.h"
#include "player/Camera.h"
#include "render/Material.h"
#include "render/Shader.h"

#include <GL/glew.h>

#include <array>
#include <string>

namespace {

struct QueuedMesh {
    const Mesh* mesh;
    Shader* shader;
    glm::mat4 model;
};

bool recording = false;
std::vector<QueuedMesh> queue;

// The lit steps draw each mesh with a program of its object's family (same files, same
// definitions) made for the mesh's kind of surface: which maps it has and whether it
// shines by itself, given to the fragment stage as definitions (render/Shader). Made on
// first use, kept until releaseScenePrograms.
constexpr unsigned surfaceKinds = 64;

unsigned surfaceKind(const Material& material)
{
    return (material.hasAmbientTextureMap ? 1u : 0u) | (material.hasDiffuseTextureMap ? 2u : 0u) |
           (material.hasSpecularTextureMap ? 4u : 0u) | (material.hasAlphaTextureMap ? 8u : 0u) |
           (material.hasNormalTextureMap ? 16u : 0u) | (material.shinesByItself() ? 32u : 0u);
}

std::string kindDefines(unsigned kind)
{
    std::string defines;
    const char* names[] = {"HAS_AMBIENT_MAP", "HAS_DIFFUSE_MAP", "HAS_SPECULAR_MAP",
                           "HAS_ALPHA_MAP",   "HAS_NORMAL_MAP",  "SHINES_BY_ITSELF"};
    for (unsigned bit = 0; bit < 6; ++bit)
        defines += std::string("#define ") + names[bit] + ((kind >> bit) & 1u ? " true\n" : " false\n");
    return defines;
}

struct SurfaceProgram {
    std::shared_ptr<Shader> program;
    unsigned kind = 0;
    bool cameraSet = false; // this frame's camera uniforms
};
std::vector<std::unique_ptr<SurfaceProgram>> surfacePrograms;

// This frame's families by address (each lives until the frame is drawn), with the
// programs already looked up for them.
struct FrameFamily {
    const Shader* family = nullptr;
    std::array<SurfaceProgram*, surfaceKinds> byKind{};
};
std::vector<FrameFamily> frameFamilies;

// A family by what its programs are made from: no program name, so that a note made
// in one context never names an object of another.
struct FamilySource {
    std::string vertexPath;
    std::string fragmentPath;
    std::string fragmentDefines;
};

SurfaceProgram& findOrMake(const FamilySource& family, unsigned kind)
{
    const std::string defines = family.fragmentDefines + kindDefines(kind);
    for (const std::unique_ptr<SurfaceProgram>& candidate : surfacePrograms) {
        const Shader& program = *candidate->program;
        if (candidate->kind == kind && program.fragmentDefines == defines && program.vertexPath == family.vertexPath &&
            program.fragmentPath == family.fragmentPath)
            return *candidate;
    }
    auto made = std::make_unique<SurfaceProgram>();
    made->program = std::make_shared<Shader>(family.vertexPath, family.fragmentPath, defines);
    made->kind = kind;
    surfacePrograms.push_back(std::move(made));
    return *surfacePrograms.back();
}

SurfaceProgram& findOrMake(const Shader& family, unsigned kind)
{
    return findOrMake(FamilySource{family.vertexPath, family.fragmentPath, family.fragmentDefines}, kind);
}

// The surfaces the loaded models will ask for, until prepareScenePrograms makes them.
struct NotedSurface {
    FamilySource family;
    unsigned kind;
};
std::vector<NotedSurface> notedSurfaces;

// The family's program for the material's surface, made current, with this frame's
// camera uniforms.
Shader& useSurfaceProgram(const Shader& family, const Material& material)
{
    FrameFamily* frame = nullptr;
    for (FrameFamily& candidate : frameFamilies)
        if (candidate.family == &family)
            frame = &candidate;
    if (frame == nullptr) {
        frameFamilies.push_back({&family, {}});
        frame = &frameFamilies.back();
    }
    const unsigned kind = surfaceKind(material);
    if (frame->byKind[kind] == nullptr)
        frame->byKind[kind] = &findOrMake(family, kind);
    SurfaceProgram& surface = *frame->byKind[kind];
    glUseProgram(surface.program->programId);
    if (!surface.cameraSet) {
        camera->setCameraUniforms(surface.program);
        surface.cameraSet = true;
    }
    return *surface.program;
}

void drawNow(const std::shared_ptr<Shader>& shader, const glm::mat4& model, const std::vector<Mesh>& meshes)
{
    glUseProgram(shader->programId);
    shader->setUniform("modelMatrix", model);
    camera->setCameraUniforms(shader);
    for (const Mesh& mesh : meshes)
        mesh.draw(shader);
    glUseProgram(0);
}

void drawElements(const Mesh& mesh)
{
    glBindVertexArray(mesh.vao);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.indexCount), GL_UNSIGNED_INT, nullptr);
}

void drawRuns(const IndexRuns& runs)
{
    if (!runs.empty())
        glMultiDrawElements(GL_TRIANGLES, runs.counts.data(), GL_UNSIGNED_INT, runs.offsets.data(),
                            static_cast<GLsizei>(runs.counts.size()));
}

// This frame's eye, for the closed parts' test.
EyeReach frameEye{};

// An opaque mesh in the depth and lit steps. Two-sided materials (blended at an alpha
// of 1) keep both sides except on their closed parts while the eye is outside them:
// there the back faces can never be the nearest surface, so culling them saves
// rasterising them twice and leaves the depth, and the picture, as they were.
void drawOpaque(const QueuedMesh& item)
{
    const Mesh& mesh = *item.mesh;
    if (!mesh.material->blends()) {
        glEnable(GL_CULL_FACE);
        drawElements(mesh);
        return;
    }
    if (mesh.closedParts == nullptr || !backFacesHidden(*mesh.closedParts, item.model, frameEye)) {
        glDisable(GL_CULL_FACE);
        drawElements(mesh);
        return;
    }
    glBindVertexArray(mesh.vao);
    glEnable(GL_CULL_FACE);
    drawRuns(mesh.closedParts->closed);
    glDisable(GL_CULL_FACE);
    drawRuns(mesh.closedParts->open);
}

// The depth step over the records before `end`, which are all opaque.
void depthStep(Shader& depthShader, size_t end)
{
    glUseProgram(depthShader.programId);
    const GLint modelLocation = depthShader.location("modelMatrix");
    depthShader.setUniform("viewMatrix", camera->getViewMatrix());
    depthShader.setUniform("projectionMatrix", camera->projection);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDisable(GL_BLEND);
    for (size_t i = 0; i < end; ++i) {
        const QueuedMesh& item = queue[i];
        glUniformMatrix4fv(modelLocation, 1, GL_FALSE, &item.model[0][0]);
        drawOpaque(item); // the same faces as the lit step
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// One lit step over the records from `begin` to `end`, in list order: opaque meshes
// unblended, the others with their material's blending. The depth state is the caller's.
void litStep(size_t begin, size_t end)
{
    const Shader* family = nullptr;
    Shader* current = nullptr;
    GLint modelLocation = -1;
    const Material* lastMaterial = nullptr;
    const glm::mat4* lastModel = nullptr;
    for (size_t i = begin; i < end; ++i) {
        const QueuedMesh& item = queue[i];
        const Material& material = *item.mesh->material;
        if (item.shader != family || &material != lastMaterial) {
            Shader& wanted = useSurfaceProgram(*item.shader, material);
            if (&wanted != current) {
                current = &wanted;
                modelLocation = current->location("modelMatrix");
                lastModel = nullptr;
            }
            family = item.shader;
        }
        if (lastModel == nullptr || *lastModel != item.model)
            glUniformMatrix4fv(modelLocation, 1, GL_FALSE, &item.model[0][0]);
        lastModel = &item.model;
        if (&material != lastMaterial) {
            material.setSurfaceUniforms(*current);
            if (material.opaque)
                glDisable(GL_BLEND);
            else
                material.setBlendAndCull();
            lastMaterial = &material;
        }
        if (material.opaque)
            drawOpaque(item);
        else
            drawElements(*item.mesh);
    }
}

} // namespace

void drawModel(const std::shared_ptr<Shader>& shader, const glm::mat4& model, const std::vector<Mesh>& meshes)
{
    if (!recording) {
        drawNow(shader, model, meshes);
        return;
    }
    for (const Mesh& mesh : meshes)
        queue.push_back({&mesh, shader.get(), model});
}

void beginSceneQueue()
{
    queue.clear();
    frameFamilies.clear();
    for (const std::unique_ptr<SurfaceProgram>& surface : surfacePrograms)
        surface->cameraSet = false;
    recording = true;
}

void drawSceneQueue(Shader& depthShader)
{
    recording = false;
    if (queue.empty())
        return;
    frameEye = eyeReach(camera->getViewMatrix(), camera->projection);
    // The depth-first steps take the records up to the first see-through one; from there
    // on the list draws in list order, as a see-through mesh hides what is listed after
    // it and behind it.
    size_t firstSeeThrough = 0;
    while (firstSeeThrough < queue.size() && queue[firstSeeThrough].mesh->material->opaque)
        ++firstSeeThrough;

    depthStep(depthShader, firstSeeThrough);

    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    litStep(0, firstSeeThrough);

    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    litStep(firstSeeThrough, queue.size());
    // What comes next (the glowing particles) inherits the blend and cull state of the
    // list's last mesh, as after drawing in list order.
    queue.back().mesh->material->setBlendAndCull();

    glBindVertexArray(0);
    glUseProgram(0);
    queue.clear();
}

void releaseScenePrograms()
{
    // A program whose context is gone is only forgotten: its name may already belong
    // to the next context's objects.
    for (const std::unique_ptr<SurfaceProgram>& surface : surfacePrograms)
        if (!glIsProgram(surface->program->programId))
            surface->program->programId = 0;
    surfacePrograms.clear();
    frameFamilies.clear();
}

size_t queuedMeshCount()
{
    return queue.size();
}

void noteSceneMeshes(const Shader& family, const std::vector<Mesh>& meshes)
{
    for (const Mesh& mesh : meshes) {
        if (mesh.material == nullptr)
            continue;
        const unsigned kind = surfaceKind(*mesh.material);
        bool known = false;
        for (const NotedSurface& noted : notedSurfaces)
            known = known || (noted.kind == kind && noted.family.vertexPath == family.vertexPath &&
                              noted.family.fragmentPath == family.fragmentPath &&
                              noted.family.fragmentDefines == family.fragmentDefines);
        if (!known)
            notedSurfaces.push_back({{family.vertexPath, family.fragmentPath, family.fragmentDefines}, kind});
    }
}

void prepareScenePrograms()
{
    for (const NotedSurface& noted : notedSurfaces)
        findOrMake(noted.family, noted.kind);
    notedSurfaces.clear();
}
