#include "render/SceneQueue.h"

#include "app/Globals.h"
#include "player/Camera.h"
#include "render/Material.h"
#include "render/Shader.h"

#include <GL/glew.h>

namespace {

struct QueuedMesh {
    const Mesh* mesh;
    Shader* shader;
    glm::mat4 model;
};

bool recording = false;
std::vector<QueuedMesh> queue;
// Each program met in this frame once, for its camera uniforms.
std::vector<std::shared_ptr<Shader>> programs;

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

void depthStep(Shader& depthShader)
{
    glUseProgram(depthShader.programId);
    const GLint modelLocation = depthShader.location("modelMatrix");
    depthShader.setUniform("viewMatrix", camera->getViewMatrix());
    depthShader.setUniform("projectionMatrix", camera->projection);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDisable(GL_BLEND);
    int cull = -1;
    for (const QueuedMesh& item : queue) {
        const Material& material = *item.mesh->material;
        if (!material.opaque)
            continue;
        // The same faces as the lit step: blended materials are two-sided.
        const int wantCull = material.blends() ? 0 : 1;
        if (wantCull != cull) {
            wantCull != 0 ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
            cull = wantCull;
        }
        glUniformMatrix4fv(modelLocation, 1, GL_FALSE, &item.model[0][0]);
        drawElements(*item.mesh);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// One lit step over the records whose opacity is `opaque`, in list order.
void litStep(bool opaque)
{
    Shader* current = nullptr;
    GLint modelLocation = -1;
    const Material* lastMaterial = nullptr;
    const glm::mat4* lastModel = nullptr;
    for (const QueuedMesh& item : queue) {
        const Material& material = *item.mesh->material;
        if (material.opaque != opaque)
            continue;
        if (item.shader != current) {
            current = item.shader;
            glUseProgram(current->programId);
            modelLocation = current->location("modelMatrix");
            lastMaterial = nullptr;
            lastModel = nullptr;
        }
        if (lastModel == nullptr || *lastModel != item.model)
            glUniformMatrix4fv(modelLocation, 1, GL_FALSE, &item.model[0][0]);
        lastModel = &item.model;
        if (&material != lastMaterial) {
            material.setSurfaceUniforms(*current);
            if (opaque)
                material.blends() ? glDisable(GL_CULL_FACE) : glEnable(GL_CULL_FACE);
            else
                material.setBlendAndCull();
            lastMaterial = &material;
        }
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
    bool known = false;
    for (const std::shared_ptr<Shader>& program : programs)
        known = known || program == shader;
    if (!known)
        programs.push_back(shader);
    for (const Mesh& mesh : meshes)
        queue.push_back({&mesh, shader.get(), model});
}

void beginSceneQueue()
{
    queue.clear();
    programs.clear();
    recording = true;
}

void drawSceneQueue(Shader& depthShader)
{
    recording = false;
    if (queue.empty())
        return;
    for (const std::shared_ptr<Shader>& program : programs) {
        glUseProgram(program->programId);
        camera->setCameraUniforms(program);
    }

    depthStep(depthShader);

    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    litStep(true);

    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    litStep(false);
    // What comes next (the glowing particles) inherits the blend and cull state of the
    // list's last mesh, as after drawing in list order.
    queue.back().mesh->material->setBlendAndCull();

    glBindVertexArray(0);
    glUseProgram(0);
    queue.clear();
    programs.clear();
}

size_t queuedMeshCount()
{
    return queue.size();
}
