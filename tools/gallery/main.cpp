// duskhall_gallery: renders every model under assets/ with the game's own OBJ reader,
// materials and lit-scene shaders into PNG pictures, one per model, plus views of the
// assembled level from where the player walks, so the content can be looked over
// without playing.
//
// The level views are drawn the way the game draws a frame: the real player (Camera)
// stands at each viewpoint, and the objects draw themselves through its uniforms (the
// 25-degree flashlight, the lamp or the neon tube), then the blur and the composite.
//
// Usage, from the repository root (it reads assets/ from the working directory):
//     xvfb-run -a -s "-screen 0 1920x1080x24" ./build-content/tools/duskhall_gallery [OUTPUT_DIR]
// OUTPUT_DIR defaults to gallery/ and is created if missing.

#include "app/Globals.h"
#include "app/Physics.h"
#include "app/Settings.h"
#include "player/Camera.h"
#include "render/FrameComposer.h"
#include "world/ElevatorDoor.h"
#include "level/LevelReader.h"
#include "level/SceneAssembly.h"
#include "physics/Actor.h"
#include "render/Material.h"
#include "render/Mesh.h"
#include "render/ObjLoader.h"
#include "render/Shader.h"
#include "support/HiddenGlContext.h"
#include "world/NoCollision3D.h"

#include <AL/alut.h>
#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <glm/gtc/matrix_transform.hpp>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every picture, the hidden window and the game's own settings take this one size, so savePicture
// can read a whole frame from either framebuffer with the same rectangle.
constexpr int imageWidth = 800;
constexpr int imageHeight = 600;

// Plain GL names without a destructor: dropping a Target deletes nothing and leaves its
// framebuffer bound.
struct Target {
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint bright = 0;
    GLuint depth = 0;
};

// Builds the framebuffer the single-model pictures are drawn into and leaves it bound. render()
// binds none of its own and relies on that.
Target makeTarget()
{
    Target t;
    glGenFramebuffers(1, &t.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    // Allocates a texture with level 0 only and hangs it on the bound framebuffer. The default
    // minifying filter expects mipmaps, and a texture without them would count as incomplete when
    // sampled, hence GL_NEAREST.
    auto attach = [](GLuint& texture, GLenum internalFormat, GLenum attachment) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), imageWidth, imageHeight, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture, 0);
    };
    attach(t.colour, GL_RGBA8, GL_COLOR_ATTACHMENT0);
    attach(t.bright, GL_RGBA8, GL_COLOR_ATTACHMENT1);
    // A framebuffer object draws to its first colour attachment only until told otherwise. With
    // both listed, the shader's second output has somewhere to go and glClear clears both
    // textures.
    const GLenum buffers[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, buffers);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, imageWidth, imageHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    // An incomplete framebuffer is only reported; the run goes on.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        std::fprintf(stderr, "gallery: the offscreen framebuffer is incomplete\n");
    return t;
}

// Reads the framebuffer bound at the moment of the call, so it must run before anything else is
// bound or drawn. The read buffer has to suit that framebuffer: a colour attachment for the
// offscreen one, GL_BACK for the window.
void savePicture(const std::filesystem::path& path, GLenum readBuffer = GL_COLOR_ATTACHMENT0)
{
    // Four bytes a pixel make a row of 3200 bytes, a multiple of GL's default pack alignment of 4,
    // so glReadPixels adds no padding between rows.
    std::vector<unsigned char> pixels(static_cast<size_t>(imageWidth * imageHeight * 4));
    glReadBuffer(readBuffer);
    glReadPixels(0, 0, imageWidth, imageHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows run bottom-up, PNG rows top-down.
    std::vector<unsigned char> flipped(pixels.size());
    const size_t row = static_cast<size_t>(imageWidth * 4);
    // Row y of the PNG comes from row 599 - y of the GL picture: the top row 0 from 599, the
    // bottom row 599 from 0.
    for (int y = 0; y < imageHeight; ++y)
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(imageHeight - 1 - y)), row,
                    flipped.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)));
    // Sets each alpha byte to opaque. Whatever alpha the shaders left in the framebuffer would
    // otherwise show as transparency in the PNG.
    for (size_t i = 3; i < flipped.size(); i += 4)
        flipped[i] = 255;
    stbi_write_png(path.string().c_str(), imageWidth, imageHeight, 4, flipped.data(), imageWidth * 4);
}

struct View {
    glm::vec3 eye;
    glm::vec3 target;
    // The vertical angle of view, as glm::perspective takes it; the width follows from the 4:3
    // picture.
    float fovDegrees = 60.0f;
};

// The light of the single-model pictures, most of it overridden by main for each model. The level
// views do not use it: there the light comes through the player's own uniforms.
struct Lighting {
    glm::vec3 flashlightColour{1.0f, 1.0f, 0.95f};
    glm::vec3 flashlightAttenuation{1.0f, 0.045f, 0.0075f};
    float flashlightCone = 45.0f; // outer half-angle, degrees
    glm::vec3 pointColour{0.5f, 0.125f, 0.0f};
    glm::vec3 pointPosition{-3.95f, 1.2f, -1.75f};
    glm::vec3 pointAttenuation{1.0f, 0.7f, 1.8f};
};

// Feeds the lit-scene shader by hand what the player supplies in the game. render() makes the
// program current first. The matrices are passed name first, the other uniforms value first.
void setFrameUniforms(Shader& shader, const View& view, const Lighting& light)
{
    const glm::mat4 viewMatrix = glm::lookAt(view.eye, view.target, glm::vec3(0, 1, 0));
    const glm::mat4 projection = glm::perspective(glm::radians(view.fovDegrees),
                                                  static_cast<float>(imageWidth) / imageHeight, 0.02f, 200.0f);
    shader.setUniform("viewMatrix", viewMatrix);
    shader.setUniform("projectionMatrix", projection);
    shader.setUniform(light.pointColour, "pointLights[0].color");
    shader.setUniform(light.pointPosition, "pointLights[0].position");
    shader.setUniform(light.pointAttenuation, "pointLights[0].attenuation");
    shader.setUniform(1, "amountOfPointLights");
    shader.setUniform(view.eye, "camera.position");
    // Points from the target back to the eye, against the line of sight: an eye at (0, 0, 2)
    // looking at the origin gives (0, 0, 1).
    shader.setUniform(glm::normalize(view.eye - view.target), "camera.direction");
    shader.setUniform(1.0f, "camera.brightnessModifier");
    shader.setUniform(1.0f, "camera.brightness");
    shader.setUniform(light.flashlightColour, "camera.intensity");
    // Cut-offs are cosines, so a wider cone means a smaller number: 1 for the inner edge at 0
    // degrees, about 0.71 for 45 degrees and 0.17 for the 80 degrees of the model pictures.
    shader.setUniform(std::cos(glm::radians(0.0f)), "camera.innerCutOff");
    shader.setUniform(std::cos(glm::radians(light.flashlightCone)), "camera.outerCutOff");
    shader.setUniform(light.flashlightAttenuation, "camera.attenuation");
}

// One model and where it stands. The meshes are borrowed and must outlive the call to render().
struct Placed {
    std::vector<Mesh>* meshes;
    Pose pose;
};

void render(const std::shared_ptr<Shader>& shader, const std::vector<Placed>& scene, const View& view,
            const Lighting& light, const std::filesystem::path& path)
{
    // Viewport, clear colour and depth test are set anew for each picture, so it does not depend
    // on what loading or drawing the model before it left behind.
    glViewport(0, 0, imageWidth, imageHeight);
    glClearColor(0.07f, 0.07f, 0.09f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glUseProgram(shader->programId);
    setFrameUniforms(*shader, view, light);
    for (const Placed& p : scene) {
        shader->setUniform("modelMatrix", p.pose);
        for (const Mesh& mesh : *p.meshes)
            mesh.draw(shader);
    }
    glUseProgram(0);
    glFinish();
    savePicture(path);
    std::printf("%s\n", path.string().c_str());
}

// Bounding sphere of a model file's positions.
std::pair<glm::vec3, float> bounds(const std::string& path)
{
    const std::vector<glm::vec3> points = readObjPositions(path.c_str());
    // The corners start inside out, so the first point sets both of them.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const glm::vec3& p : points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // Half the diagonal of the bounding box: a box of 2 x 2 x 1 has a diagonal of 3 and a radius
    // of 1.5. The floor of 0.01 keeps a model with a single position from putting the eye on its
    // own target, where no direction could be worked out.
    return {(lo + hi) * 0.5f, std::max(glm::length(hi - lo) * 0.5f, 0.01f)};
}

// The side each model is best seen from.
glm::vec3 viewDirection(const std::string& name)
{
    // Each vector leads from the model's centre to the eye. Its length is free, because main
    // normalises it. The name is the file's stem, so assets/objects/door.obj arrives as door.
    if (name == "door")
        return {-1.0f, 0.35f, -0.45f};
    if (name == "elevator" || name == "elevator_left_doors" || name == "elevator_right_doors")
        return {1.0f, 0.35f, 0.55f};
    if (name == "electric_box" || name == "button_panel" || name == "button")
        return {0.35f, 0.25f, 1.0f};
    if (name == "key" || name == "resistance")
        return {0.3f, 0.6f, 1.0f};
    return {0.8f, 0.55f, 1.0f};
}

// Puts the player's feet under eye, looking at target, standing still (no head bob).
void standAt(Camera& player, const glm::vec3& eye, const glm::vec3& target)
{
    // The controller is placed by its feet, 1.6 below the wanted eye. The views with an eye at
    // 1.55 therefore stand with their feet at -0.05.
    player.controller->setFootPosition(glm::dvec3(eye - glm::vec3(0.0f, 1.6f, 0.0f)));
    const glm::vec3 d = glm::normalize(target - eye);
    // Turns the direction back into the player's angles in degrees: yaw 0 looks along +x and -90
    // along -z, and a positive pitch looks up.
    player.yaw = glm::degrees(std::atan2(d.z, d.x));
    player.pitch = glm::degrees(std::asin(d.y));
    player.bobPhase = 0.0f;
    player.updateVectors();
}

// Power restored: the leaves slid apart, the resistor and the button in place, the neon
// tube lit.
void restorePower(Camera& player)
{
    for (Object3D* object : objects)
        object->visible = true;
    // Needs a scene with at least one object, so buildScene() must have run. The doors are looked
    // for in first place only; with another object there the cast gives null and no leaf is moved.
    if (auto* doors = dynamic_cast<ElevatorDoor*>(objects.front())) {
        // Each leaf moves 0.95 from where it stands now, in opposite directions. A second call
        // would slide them further apart, which is why main calls this once.
        doors->actor->setGlobalPose(doors->actor->getGlobalPose() * Pose(glm::vec3(0, 0, 0.95f)));
        doors->rightActor->setGlobalPose(doors->rightActor->getGlobalPose() * Pose(glm::vec3(0, 0, -0.95f)));
    }
    player.neonTubeOff = false;
    player.neonFlickerTimer = 1.0f;
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path output = argc > 1 ? argv[1] : "gallery";
    std::filesystem::create_directories(output);
    // Comes before all other GL work: shaders, meshes and framebuffers can only be made with a
    // context.
    GLFWwindow* window = openHiddenGlContext(imageWidth, imageHeight, "duskhall-gallery");
    if (window == nullptr) {
        std::fprintf(stderr, "gallery: no OpenGL 4.3 core context (run it under xvfb-run)\n");
        return 1;
    }
    // The returned names are not needed here. What counts is that the framebuffer stays bound for
    // the model pictures below.
    makeTarget();
    auto shader = std::make_shared<Shader>("assets/shaders/phong.vert", "assets/shaders/phong.frag");

    // Every model on its own, lit from the viewer's side.
    std::vector<std::string> paths = {"assets/box.obj"};
    for (const auto& entry : std::filesystem::directory_iterator("assets/objects"))
        if (entry.path().extension() == ".obj")
            paths.push_back(entry.path().string());
    // A directory is listed in no fixed order; sorting makes the pictures come out in the same
    // order on each run.
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
        const std::string name = std::filesystem::path(path).stem().string();
        std::vector<Mesh> meshes = loadObj(path.c_str());
        const auto [centre, radius] = bounds(path);
        // The eye stands 2.3 radii from the centre. At 45 degrees the picture is about 1.9 radii
        // high there (2 x 2.3 x tan 22.5), so small and large models fill a similar share of it.
        const View view{centre + glm::normalize(viewDirection(name)) * radius * 2.3f, centre, 45.0f};
        Lighting light;
        light.flashlightAttenuation = {1.0f, 0.0f, 0.0f};
        light.flashlightCone = 80.0f;
        light.pointColour = {0.35f, 0.33f, 0.3f};
        // Scaled by the radius, the light stands in the same direction for any size of model:
        // toward -x, above and toward +z.
        light.pointPosition = centre + glm::vec3(-radius * 2.0f, radius * 3.0f, radius * 1.5f);
        light.pointAttenuation = {1.0f, 0.0f, 0.0f};
        render(shader, {{&meshes, Pose{}}}, view, light, output / (name + ".png"));
    }

    // The assembled level, seen from the player's eye height through the game's frame.
    // Sound is needed by the player and the objects, not by the pictures.
    setenv("ALSOFT_DRIVERS", "null", 0);
    // The driver choice above must come before this call, which opens the sound device. Its last
    // argument, 0, keeps a value already set in the environment.
    if (!alutInit(nullptr, nullptr)) {
        std::fprintf(stderr, "gallery: no sound system: %s\n", alutGetErrorString(alutGetError()));
        return 1;
    }
    loadSettings();
    // Set after loadSettings(), so that a size from the settings cannot replace the one
    // savePicture reads.
    settings.width = imageWidth;
    settings.height = imageHeight;
    // The physics comes first, then the player with his controller and the scene with its actors,
    // which live in it.
    initPhysics();
    camera = createCamera();
    buildScene();
    createBloomBuffers();
    // The powered views must stay last: restorePower is not undone, so an unpowered view placed
    // after one of them would be drawn with the doors open and the tube lit.
    const struct {
        const char* name;
        glm::vec3 eye, target;
        bool powered;
    } views[] = {
        {"level_start", {0.0f, 1.6f, 0.8f}, {-1.2f, 1.2f, -4.0f}, false},
        {"level_switch_box", {-2.7f, 1.6f, -2.5f}, {-4.45f, 1.4f, -1.7f}, false},
        {"level_lobby", {-5.0f, 1.6f, -3.6f}, {-8.0f, 1.2f, 0.4f}, false},
        {"level_storage_door", {-0.6f, 1.6f, -3.4f}, {-1.0f, 1.1f, -6.1f}, false},
        {"level_storage", {0.4f, 1.6f, -6.5f}, {-2.6f, 0.8f, -9.6f}, false},
        {"level_flooded", {4.6f, 1.55f, -3.4f}, {9.5f, 0.3f, -6.5f}, false},
        {"level_flooded_shelf", {8.3f, 1.55f, -2.6f}, {8.3f, 0.7f, -1.2f}, false},
        {"level_office", {6.2f, 1.6f, -9.5f}, {6.6f, 0.6f, -12.8f}, false},
        {"level_hall_shelf", {2.6f, 1.6f, -4.3f}, {2.6f, 0.9f, -5.8f}, false},
        {"level_water", {5.0f, 1.55f, -2.0f}, {6.2f, -0.05f, -3.6f}, false},
        // From here on the power is back.
        {"level_lobby_powered", {-5.0f, 1.6f, -3.6f}, {-8.0f, 1.2f, 0.4f}, true},
        {"level_neon", {-4.9f, 1.6f, 1.5f}, {-6.3f, 1.9f, -0.3f}, true},
        {"level_cabin", {-6.2f, 1.6f, 0.5f}, {-9.8f, 1.1f, -0.6f}, true},
    };
    bool powered = false;
    for (const auto& v : views) {
        if (v.powered && !powered) {
            restorePower(*camera);
            powered = true;
        }
        standAt(*camera, v.eye, v.target);
        glViewport(0, 0, imageWidth, imageHeight);
        renderFrame(camera->matrices());
        glFinish();
        // The finished frame is read from the window's back buffer. No buffer swap comes in
        // between; after one, its contents would be undefined.
        savePicture(output / (std::string(v.name) + ".png"), GL_BACK);
        std::printf("%s\n", (output / (std::string(v.name) + ".png")).string().c_str());
    }
    // GPU objects are released while the context still exists; once the window is destroyed there
    // is none to delete them in.
    releaseBloomBuffers();
    releaseSceneGpuObjects();
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
