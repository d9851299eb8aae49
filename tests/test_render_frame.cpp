// Whole frames through the bloom passes on a real GL context, read back from the window.

#include "app/Globals.h"
#include "render/FrameComposer.h"
#include "render/Material.h"
#include "render/Mesh.h"
#include "render/ParticleSystem.h"
#include "render/Shader.h"
#include "support/GlContext.h"
#include "test_render_fixtures.h"
#include "world/Object3D.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr int width = 640; // the test window's size
constexpr int height = 360;

// A square of the scene shader in clip space (identity matrices), lit by nothing.
class FlatSquare : public Object3D {
public:
    FlatSquare(std::shared_ptr<Shader> shader, std::shared_ptr<Material> material, float halfSide, float depth)
        : shader(std::move(shader))
    {
        MeshData data;
        data.positions = {{-halfSide, -halfSide, depth}, {halfSide, -halfSide, depth}, {halfSide, halfSide, depth},
                          {-halfSide, halfSide, depth}};
        data.normals.assign(4, glm::vec3(0, 0, 1));
        data.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        data.tangents.assign(4, glm::vec3(1, 0, 0));
        data.indices = {0, 1, 2, 0, 2, 3};
        mesh.emplace_back(data, std::move(material));
    }

    Shape* buildShape(const char*) override { return nullptr; }

    void draw(float) override
    {
        if (!visible)
            return;
        glUseProgram(shader->programId);
        shader->setUniform("modelMatrix", glm::mat4(1.0f));
        shader->setUniform("viewMatrix", glm::mat4(1.0f));
        shader->setUniform("projectionMatrix", glm::mat4(1.0f));
        shader->setUniform(glm::vec3(0.0f), "camera.intensity");
        shader->setUniform(glm::vec3(1.0f, 0.0f, 0.0f), "camera.attenuation");
        shader->setUniform(1.0f, "camera.brightnessModifier");
        shader->setUniform(0, "amountOfPointLights");
        mesh[0].draw(shader);
        glUseProgram(0);
    }

    std::shared_ptr<Shader> shader;
    std::vector<Mesh> mesh;
};

class FrameTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        if (HasFatalFailure())
            return; // no display or context: the test reports it, nothing more runs
        settings.width = width;
        settings.height = height;
        settings.brightness = 1.0f;
        glEnable(GL_DEPTH_TEST);
        if (frameTargets().sceneFramebuffer == 0)
            createBloomBuffers();
        blurShader = std::make_shared<Shader>("assets/shaders/quad.vert", "assets/shaders/blur.frag");
        bloomShader = std::make_shared<Shader>("assets/shaders/quad.vert", "assets/shaders/bloom.frag");
        sceneShader = std::make_shared<Shader>("assets/shaders/phong.vert", "assets/shaders/phong.frag");
        objects.clear();
        particleSystems.clear();
        bloomEnabled = true;
    }
    void TearDown() override
    {
        objects.clear();
        particleSystems.clear();
    }

    // Brightest of the three channels at window pixel (x, y), 0..255.
    int brightness(int x, int y)
    {
        unsigned char pixel[4] = {};
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return std::max({pixel[0], pixel[1], pixel[2]});
    }

    std::shared_ptr<Shader> sceneShader;
    CameraMatrices camera;
};

std::shared_ptr<Material> lamp()
{
    // Ambient above 1: a surface that shines by itself and glows.
    return std::make_shared<Material>(glm::vec3(4.0f), glm::vec3(0.8f), glm::vec3(1.0f), 0.0f, 1.0f, "", "", "", "",
                                      "");
}

} // namespace

TEST_F(FrameTest, GlowSpreadsOnlyWithBloom)
{
    // 0.05 of clip space: a 32 x 18 pixel square around the window's centre,
    // x 304..335, y 171..188.
    FlatSquare square(sceneShader, lamp(), 0.05f, 0.0f);
    objects.push_back(&square);

    struct Sample {
        int x, y;
    };
    const Sample inside{320, 180};
    const Sample beside[] = {{342, 180}, {297, 180}, {320, 195}, {320, 164}, {340, 192}};

    renderFrame(camera);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_GT(brightness(inside.x, inside.y), 200);
    for (const Sample& s : beside)
        EXPECT_GT(brightness(s.x, s.y), 20) << s.x << "," << s.y << " should catch the glow";
    EXPECT_EQ(brightness(20, 20), 0) << "far corners stay black";

    bloomEnabled = false;
    renderFrame(camera);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_GT(brightness(inside.x, inside.y), 200);
    for (const Sample& s : beside)
        EXPECT_EQ(brightness(s.x, s.y), 0) << s.x << "," << s.y;

    // Without the glow the composite still reads the blurred target (unit 1 holds the
    // last vertical pass) and is told to leave it out.
    GLint active = 0, bound = 0, bloomFlag = -1, current = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    glGetUniformiv(bloomShader->programId, glGetUniformLocation(bloomShader->programId, "bloom"), &bloomFlag);
    EXPECT_EQ(active, GL_TEXTURE1);
    EXPECT_EQ(bound, static_cast<GLint>(frameTargets().pingpongColorBuffers[0]));
    EXPECT_EQ(current, static_cast<GLint>(bloomShader->programId));
    EXPECT_EQ(bloomFlag, 0);
}

// The blur runs only near bright pixels in the game's frame; the glow must be the plain
// frame's glow to the bit.
TEST_F(FrameTest, GlowOverBrightRegionsOnlyIsTheWholeBlursGlow)
{
    FlatSquare square(sceneShader, lamp(), 0.05f, 0.0f);
    objects.push_back(&square);
    auto glow = [&](SceneOrder order) {
        setSceneOrder(order);
        renderScenePass(camera);
        renderBlurPasses();
        std::vector<float> pixels(size_t(width) * height * 3);
        glBindTexture(GL_TEXTURE_2D, frameTargets().pingpongColorBuffers[0]);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_FLOAT, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return pixels;
    };
    const std::vector<float> plain = glow(SceneOrder::ListOrder);
    const std::vector<float> regions = glow(SceneOrder::DepthFirst);
    setSceneOrder(SceneOrder::DepthFirst);
    EXPECT_GT(glowShareDrawn(), 0.0);
    EXPECT_LT(glowShareDrawn(), 0.5) << "only around the lamp";
    size_t glowing = 0, differing = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        glowing += plain[i] > 0.0f ? 1 : 0;
        differing += plain[i] != regions[i] ? 1 : 0;
    }
    EXPECT_GT(glowing, 1000u);
    EXPECT_EQ(differing, 0u);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The lamp is brighter than 1. Only floating-point targets keep that: an 8-bit target
// would clamp the scene, the glow and the blur to 1 before the tone curve sees them.
TEST_F(FrameTest, TargetsKeepValuesAboveOne)
{
    FlatSquare square(sceneShader, lamp(), 0.05f, 0.0f);
    objects.push_back(&square);
    renderFrame(camera);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    auto centre = [](GLuint texture) {
        std::vector<float> texels(static_cast<size_t>(width * height * 3));
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_FLOAT, texels.data());
        const size_t at = (static_cast<size_t>(height / 2) * width + width / 2) * 3;
        return std::max({texels[at], texels[at + 1], texels[at + 2]});
    };
    const FrameTargets& targets = frameTargets();
    EXPECT_GT(centre(targets.sceneColorBuffers[0]), 1.5f) << "scene colour";
    EXPECT_GT(centre(targets.sceneColorBuffers[1]), 1.5f) << "the part that glows";
    EXPECT_GT(centre(targets.pingpongColorBuffers[0]), 1.0f) << "the blurred glow";
    EXPECT_GT(centre(targets.pingpongColorBuffers[1]), 1.0f) << "the other blur target";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FrameTest, EmptySceneGivesABlackFrame)
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    renderFrame(camera);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::vector<unsigned char> pixels(width * height * 4, 255);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 0;
    EXPECT_EQ(lit, 0);
}

TEST_F(FrameTest, ParticlesComeAfterObjectsAndAreHiddenBehindThem)
{
    // A dark opaque square in front (depth -0.5) covers the left half of a glowing
    // particle cloud behind it (depth 0.5).
    auto wall = std::make_shared<Material>(glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f), 0.0f, 1.0f, "", "", "",
                                           "", "");
    FlatSquare front(sceneShader, wall, 0.3f, -0.5f);
    objects.push_back(&front);

    const std::string directory = makeTempDirectory();
    ParticleSystem sparks(0, 1.0f, glm::vec3(0.0f), glm::vec3(0.0f), 1.0f, 0.0f, 100.0f, 1.0f, false, false,
                          writeSolidPng(directory + "white.png", 4, 255, 255, 255, 255));
    // One large particle spanning both sides of the square's right edge.
    Particle p;
    p.position = glm::vec3(0.3f, 0.0f, 0.5f);
    p.size = 0.4f;
    p.life = 50.0f;
    sparks.particles = {p};
    particleSystems.push_back(&sparks);
    bloomEnabled = false;

    renderFrame(camera);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // x = 0.2 in clip space is pixel 384 (behind the square); x = 0.4 is pixel 448.
    EXPECT_EQ(brightness(384, 180), 0) << "hidden by the nearer square";
    EXPECT_GT(brightness(448, 180), 100) << "visible beside it";
    std::filesystem::remove_all(directory);
}

TEST(RenderFatal, IncompleteFramebufferEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dup2(2, 1);
            [[maybe_unused]] FILE* emptyInput = std::freopen("/dev/null", "r", stdin);
            ensureGlContext();
            // A zero-sized target cannot be complete.
            settings.width = 0;
            createBloomBuffers();
        },
        ::testing::ExitedWithCode(255), "Framebuffer not complete.\nPress ENTER to close this window.\n");
}
