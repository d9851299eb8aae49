// The scene pass draws the opaque depth first and lights each pixel once; these tests
// hold it to the plain list-order picture on the shipped level from the start view, and
// hold the render scale to its promises: the scene and glow targets shrink, the
// composite still fills the window, and a scale of 1 draws today's frame.

#include "render/ClosedParts.h"
#include "render/FrameComposer.h"
#include "render/FrameCounter.h"
#include "render/GlowRegions.h"
#include "render/Material.h"
#include "render/ObjLoader.h"
#include "render/SceneQueue.h"
#include "render/Shader.h"
#include "test_game_fixture.h"
#include "test_render_fixtures.h"
#include "world/Object3D.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <filesystem>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

class RenderOrderTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (HasFatalFailure())
            return;
        game->firstPass(); // the shipped level, the player at the start
        // Particles move as they are drawn; the objects alone make a repeatable picture.
        particles.swap(particleSystems);
        deltaTime = 0.0f;
    }
    void TearDown() override
    {
        particles.swap(particleSystems);
        setSceneOrder(SceneOrder::DepthFirst);
        GameTest::TearDown();
    }

    // Both scene targets after one scene pass, as floats, colour then glow.
    std::vector<float> scenePixels(SceneOrder order)
    {
        setSceneOrder(order);
        renderScenePass(camera->matrices());
        const FrameTargets& t = frameTargets();
        std::vector<float> pixels(size_t(t.sceneWidth) * size_t(t.sceneHeight) * 3 * 2);
        for (int i = 0; i < 2; ++i) {
            glBindTexture(GL_TEXTURE_2D, t.sceneColorBuffers[i]);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_FLOAT, pixels.data() + i * pixels.size() / 2);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        return pixels;
    }

    // One scene pass in list order and one depth first: how many target values are lit
    // in the list-order one, and the largest difference between them in allowed steps.
    // Half floats keep a relative step of 2^-10, and the plain path's blending with an
    // alpha of 1 (dst + (src - dst) * 1 in the driver) rounds once more, in the scale of
    // the surface behind: two steps are allowed.
    struct OrderAgreement {
        size_t lit = 0;
        float worstSteps = 0.0f;
    };
    OrderAgreement compareOrders()
    {
        const std::vector<float> listOrder = scenePixels(SceneOrder::ListOrder);
        const std::vector<float> depthFirst = scenePixels(SceneOrder::DepthFirst);
        OrderAgreement result;
        for (size_t i = 0; i < listOrder.size(); ++i) {
            result.lit += listOrder[i] > 0.01f ? 1 : 0;
            const float allowed = 2.0f / 1024.0f * std::max(1.0f, std::abs(listOrder[i]));
            result.worstSteps = std::max(result.worstSteps, std::abs(listOrder[i] - depthFirst[i]) / allowed);
        }
        return result;
    }

    std::vector<unsigned char> windowPixels(SceneOrder order)
    {
        setSceneOrder(order);
        renderFrame(camera->matrices());
        glFinish();
        std::vector<unsigned char> pixels(size_t(width) * height * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    std::vector<ParticleSystem*> particles;
};

// A tilted square in front of the player, drawn through the scene queue with the
// game's scene program, as the placed objects draw.
class Panel : public Object3D {
public:
    Panel(std::shared_ptr<Shader> program, std::shared_ptr<Material> material, const glm::mat4& model) : model(model)
    {
        shader = std::move(program);
        MeshData data;
        data.positions = {{-0.13f, -0.13f, 0.0f}, {0.13f, -0.13f, 0.0f}, {0.13f, 0.13f, 0.0f}, {-0.13f, 0.13f, 0.0f}};
        data.normals.assign(4, glm::vec3(0, 0, 1));
        data.uvs = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
        data.tangents.assign(4, glm::vec3(1, 0.2f, 0));
        data.indices = {0, 1, 2, 0, 2, 3};
        meshes.emplace_back(data, std::move(material));
    }
    Shape* buildShape(const char*) override { return nullptr; }
    void draw(float) override { drawModel(shader, model, meshes); }

    glm::mat4 model;
};

// Given meshes at a given place, drawn through the scene queue like Panel.
class Placed : public Object3D {
public:
    Placed(std::shared_ptr<Shader> program, std::vector<Mesh> given, const glm::mat4& model) : model(model)
    {
        shader = std::move(program);
        meshes = std::move(given);
    }
    Shape* buildShape(const char*) override { return nullptr; }
    void draw(float) override { drawModel(shader, model, meshes); }

    glm::mat4 model;
};

// A box of side 0.4 around its origin as an exporter writes it (corners split at the
// hard edges), its +z face in the material "glass" (alpha 0.35) and the other five in
// "walls" (alpha 1, so two-sided), read by the game's model loader.
std::vector<Mesh> loadGlassBox(const std::string& directory)
{
    const MeshData box = closedBoxData(glm::vec3(0.0f), 0.4f);
    std::string obj = "mtllib box.mtl\n";
    for (size_t v = 0; v < box.positions.size(); ++v) {
        const glm::vec3 p = box.positions[v], n = box.normals[v];
        obj += "v " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + "\n";
        obj += "vn " + std::to_string(n.x) + " " + std::to_string(n.y) + " " + std::to_string(n.z) + "\n";
        obj += "vt " + std::to_string(box.uvs[v].x) + " " + std::to_string(box.uvs[v].y) + "\n";
    }
    auto faces = [&](bool glass) {
        std::string text = glass ? "usemtl glass\n" : "usemtl walls\n";
        for (size_t face = 0; face < 6; ++face) {
            if ((box.normals[face * 4].z > 0.5f) != glass)
                continue;
            for (size_t t = 0; t < 6; t += 3) {
                text += "f";
                for (size_t c = 0; c < 3; ++c) {
                    const std::string i = std::to_string(box.indices[face * 6 + t + c] + 1);
                    text += " " + i + "/" + i + "/" + i;
                }
                text += "\n";
            }
        }
        return text;
    };
    writeTextFile(directory + "box.obj", obj + faces(false) + faces(true));
    writeTextFile(directory + "box.mtl", "newmtl walls\nKa 0.3 0.3 0.3\nKd 0.8 0.5 0.3\nKs 0.3 0.3 0.3\nNs 12\nd 1.0\n"
                                         "newmtl glass\nKa 0.1 0.1 0.1\nKd 0.5 0.7 0.9\nKs 0.9 0.9 0.9\nNs 40\nd 0.35\n");
    return loadObj((directory + "box.obj").c_str());
}

} // namespace

TEST_F(RenderOrderTest, ClosedPartsKeepTheirInsideWhileTheEyeIsIn)
{
    // Two closed boxes of a two-sided material (alpha 1): one the eye stands in, whose
    // inside walls are back faces, one ahead of it, seen from outside. The depth-first
    // pass culls back faces only where they cannot show; both passes draw alike.
    const MeshData data = closedBoxData(glm::vec3(0.0f), 0.3f);
    const auto parts = std::make_shared<const ClosedParts>(findClosedParts({&data}, {true})[0]);
    ASSERT_FALSE(parts->closed.empty());
    const auto sceneProgram = std::make_shared<Shader>("assets/shaders/phong.vert", "assets/shaders/phong.frag");
    const auto material = std::make_shared<Material>(glm::vec3(0.6f), glm::vec3(0.7f, 0.5f, 0.3f), glm::vec3(0.9f),
                                                     24.0f, 1.0f, "", "", "", "", "");
    const glm::vec3 eye = camera->eyePosition();
    Panel around(sceneProgram, material, glm::translate(glm::mat4(1.0f), eye + camera->front * 0.05f));
    Panel ahead(sceneProgram, material,
                glm::rotate(glm::translate(glm::mat4(1.0f), eye + camera->front * 1.2f + camera->right * 0.3f), 0.6f,
                            glm::vec3(0.2f, 1.0f, 0.0f)));
    for (Panel* box : {&around, &ahead}) {
        box->meshes.clear();
        box->meshes.emplace_back(data, material);
        box->meshes.back().closedParts = parts;
    }
    std::vector<Object3D*> level;
    level.swap(objects);
    for (const auto& boxes : {std::vector<Object3D*>{&ahead}, std::vector<Object3D*>{&around, &ahead}}) {
        objects = boxes;
        const OrderAgreement agreement = compareOrders();
        EXPECT_GT(agreement.lit, size_t(width) * height / (boxes.size() == 2 ? 2 : 100)) << boxes.size() << " boxes";
        EXPECT_LE(agreement.worstSteps, 1.0f) << boxes.size() << " boxes";
    }
    objects.swap(level);
    EXPECT_FALSE(glGetError() != GL_NO_ERROR);
}

TEST_F(RenderOrderTest, AGlassBoxShowsItsInsideWallsThroughTheGlass)
{
    // A display case: a closed box whose front face is a see-through mesh of its own.
    // Through the glass the eye sees the inside of the other walls, their back faces, so
    // the box is not a closed part; listed glass first, the glass also hides the walls
    // behind it in list order. Both mesh orders, seen from outside, both scene orders.
    const std::string directory = makeTempDirectory();
    std::vector<Mesh> meshes = loadGlassBox(directory);
    std::filesystem::remove_all(directory);
    ASSERT_EQ(meshes.size(), 2u);
    for (const Mesh& mesh : meshes)
        EXPECT_TRUE(mesh.closedParts->closed.empty()) << "a part with a see-through face is open";

    const auto sceneProgram = std::make_shared<Shader>("assets/shaders/phong.vert", "assets/shaders/phong.frag");
    const glm::vec3 centre = camera->eyePosition() + camera->front * 1.0f;
    // The box's +z face towards the eye, turned a little to show two inside walls.
    const glm::mat4 model = glm::rotate(glm::rotate(glm::inverse(glm::lookAt(centre, centre + camera->front, camera->up)),
                                                    0.5f, glm::vec3(0, 1, 0)),
                                        0.3f, glm::vec3(1, 0, 0));
    std::vector<Object3D*> level;
    level.swap(objects);
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(meshes[0].material->opaque ? "walls listed first" : "glass listed first");
        Placed box(sceneProgram, meshes, model);
        objects = {&box};
        const OrderAgreement agreement = compareOrders();
        EXPECT_GT(agreement.lit, size_t(width) * height / 20) << "the box is in view and lit";
        EXPECT_LE(agreement.worstSteps, 1.0f) << "worst difference, in allowed steps";
        std::reverse(meshes.begin(), meshes.end());
    }
    objects.swap(level);
    EXPECT_FALSE(glGetError() != GL_NO_ERROR);
}

TEST_F(RenderOrderTest, TheWaterHidesWhatIsListedAfterItAndBehindIt)
{
    // The flooded room from its door, as the README's picture shows it: the water and
    // the work lamp listed after it. Then a crate on the flooded floor, under the water:
    // listed after the water it is hidden (the water's depth is written first); listed
    // before, it shows through. The depth-first pass draws what list order draws.
    camera->controller->setFootPosition(glm::dvec3(5.0, 0.0, -3.0));
    camera->yaw = -65.0f;
    camera->pitch = -15.0f;
    camera->updateVectors();
    const OrderAgreement room = compareOrders();
    EXPECT_GT(room.lit, size_t(width) * height / 10) << "the flooded room is in view";
    EXPECT_LE(room.worstSteps, 1.0f) << "the flooded room, worst difference in allowed steps";
    const std::vector<float> water = scenePixels(SceneOrder::ListOrder);

    const MeshData data = closedBoxData(glm::vec3(0.0f), 0.3f);
    const auto material = std::make_shared<Material>(glm::vec3(1.2f, 0.9f, 0.2f), glm::vec3(0.9f, 0.7f, 0.2f),
                                                     glm::vec3(0.5f), 16.0f, 1.0f, "", "", "", "", "");
    std::vector<Mesh> meshes;
    meshes.emplace_back(data, material);
    meshes.back().closedParts = std::make_shared<const ClosedParts>(findClosedParts({&data}, {true})[0]);
    const auto sceneProgram = std::make_shared<Shader>("assets/shaders/phong.vert", "assets/shaders/phong.frag");
    Placed crate(sceneProgram, meshes,
                 glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(6.4f, -0.29f, -5.6f)), 0.4f, glm::vec3(0, 1, 0)));
    objects.push_back(&crate);
    const OrderAgreement after = compareOrders();
    EXPECT_LE(after.worstSteps, 1.0f) << "the crate listed after the water";
    objects.pop_back();

    objects.insert(objects.begin(), &crate);
    const std::vector<float> seen = scenePixels(SceneOrder::ListOrder);
    size_t changed = 0;
    for (size_t i = 0; i < seen.size(); ++i)
        changed += std::abs(seen[i] - water[i]) > 0.05f ? 1 : 0;
    EXPECT_GT(changed, 200u) << "listed first, the crate shows through the water: it is in view";
    const OrderAgreement before = compareOrders();
    EXPECT_LE(before.worstSteps, 1.0f) << "the crate listed before the water";
    objects.erase(objects.begin());
    EXPECT_FALSE(glGetError() != GL_NO_ERROR);
}

TEST_F(RenderOrderTest, EachKindOfSurfaceDrawsAsTheGeneralProgramDrawsIt)
{
    // Every combination of maps, lamp or not, and see-through or not: the depth-first
    // pass draws each with a program made for its kind, the list-order pass with the
    // one general program. Eight panels at a time in a row before the player, lit by
    // the flashlight and the lamp.
    const std::string directory = makeTempDirectory();
    const std::string picture = writePng(directory + "map.png", 8, 8, 3);
    const std::string withAlpha = writePng(directory + "alpha.png", 8, 8, 4);
    std::vector<Object3D*> level;
    level.swap(objects);
    const auto sceneProgram = std::make_shared<Shader>("assets/shaders/phong.vert", "assets/shaders/phong.frag");
    const glm::vec3 eye = camera->eyePosition();
    float worst = 0.0f;
    size_t lit = 0;
    for (int first = 0; first < 128; first += 8) {
        std::vector<std::unique_ptr<Panel>> panels;
        for (int kind = first; kind < first + 8; ++kind) {
            auto map = [&](int bit) { return (kind >> bit) & 1 ? picture : std::string(); };
            const glm::vec3 ambient = (kind & 32) != 0 ? glm::vec3(1.5f, 0.4f, 0.2f) : glm::vec3(0.6f);
            const float alpha = (kind & 64) != 0 ? 0.6f : 1.0f;
            // RGBA diffuse maps at alpha 0.6, and at alpha 1 where there is a specular map
            // too: there the map's alpha alone makes the surface see-through.
            const bool rgba = (kind & 2) != 0 && (kind & (64 | 4)) != 0;
            const std::string diffuse = rgba ? withAlpha : map(1);
            auto material = std::make_shared<Material>(ambient, glm::vec3(0.7f, 0.5f, 0.3f), glm::vec3(0.9f), 24.0f,
                                                       alpha, map(0), diffuse, map(2), map(3), map(4));
            const float across = (float(kind - first) - 3.5f) * 0.3f;
            glm::mat4 model = glm::translate(glm::mat4(1.0f), eye + camera->front * 1.6f + camera->right * across);
            model = glm::rotate(model, 0.4f + 0.1f * float(kind % 8), glm::vec3(0.3f, 1.0f, 0.1f));
            panels.push_back(std::make_unique<Panel>(sceneProgram, material, model));
        }
        objects.clear();
        for (const auto& panel : panels)
            objects.push_back(panel.get());
        const OrderAgreement agreement = compareOrders();
        lit += agreement.lit;
        worst = std::max(worst, agreement.worstSteps);
    }
    objects.swap(level);
    std::filesystem::remove_all(directory);
    EXPECT_GT(lit, size_t(width) * height / 50) << "the panels are in view and lit";
    EXPECT_LE(worst, 1.0f) << "worst difference, in allowed steps";
    EXPECT_FALSE(glGetError() != GL_NO_ERROR);
}

TEST_F(RenderOrderTest, DepthFirstDrawsTheListOrderPictureOfTheStartView)
{
    const OrderAgreement agreement = compareOrders();
    const FrameTargets& t = frameTargets();
    const size_t values = size_t(t.sceneWidth) * size_t(t.sceneHeight) * 3 * 2;
    EXPECT_GT(agreement.lit, values / 20) << "the start view shows the lit building";
    EXPECT_LE(agreement.worstSteps, 1.0f) << "worst difference, in allowed steps";

    // The finished frame on the window, 8 bits a channel: the same to a step or two
    // (the rounding above, through the curve's steep toe).
    const std::vector<unsigned char> plain = windowPixels(SceneOrder::ListOrder);
    const std::vector<unsigned char> ordered = windowPixels(SceneOrder::DepthFirst);
    int largest = 0;
    for (size_t i = 0; i < plain.size(); ++i)
        largest = std::max(largest, std::abs(int(plain[i]) - int(ordered[i])));
    EXPECT_LE(largest, 2);
    EXPECT_FALSE(glGetError() != GL_NO_ERROR);
}

TEST_F(RenderOrderTest, RenderScaleShrinksTheSceneAndGlowButTheFrameFillsTheWindow)
{
    const std::vector<unsigned char> full = windowPixels(SceneOrder::DepthFirst);
    EXPECT_EQ(frameTargets().sceneWidth, width);
    EXPECT_EQ(frameTargets().glowHeight, height);

    settings.renderScale = 0.5f;
    settings.glowScale = 0.5f;
    createBloomBuffers();
    EXPECT_EQ(frameTargets().sceneWidth, width / 2);
    EXPECT_EQ(frameTargets().sceneHeight, height / 2);
    EXPECT_EQ(frameTargets().glowWidth, width / 4);
    EXPECT_EQ(frameTargets().glowHeight, height / 4);
    const std::vector<unsigned char> half = windowPixels(SceneOrder::DepthFirst);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], width) << "the HUD draws over the whole window";
    EXPECT_EQ(viewport[3], height);

    // Scaled up, the picture keeps its layout: rows of the upper, lower, left and right
    // halves stay about as bright as at full size.
    auto meanOf = [&](const std::vector<unsigned char>& pixels, int x0, int y0, int x1, int y1) {
        double sum = 0.0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < 3; ++c)
                    sum += pixels[(size_t(y) * width + x) * 4 + c];
        return sum / double((x1 - x0) * (y1 - y0) * 3);
    };
    const int hudTop = height / 5;
    for (const auto& [x0, y0, x1, y1] : {std::array{0, 0, width / 2, height - hudTop},
                                         std::array{width / 2, 0, width, height - hudTop},
                                         std::array{0, 0, width, (height - hudTop) / 2},
                                         std::array{0, (height - hudTop) / 2, width, height - hudTop}}) {
        const double a = meanOf(full, x0, y0, x1, y1);
        const double b = meanOf(half, x0, y0, x1, y1);
        EXPECT_NEAR(a, b, 2.0 + 0.15 * a) << "region " << x0 << "," << y0;
    }
    EXPECT_GT(meanOf(half, 0, 0, width, height), 1.0) << meanOf(full, 0, 0, width, height);

    settings.renderScale = 1.0f;
    settings.glowScale = 1.0f;
    createBloomBuffers();
}

TEST(FrameCounter, ShowsTheRateOfEachHalfSecondAtAnyFrameRate)
{
    // (frame time, frames to give, text after them)
    struct Case {
        float seconds;
        int frames;
        const char* text;
    };
    const Case cases[] = {
        {1.0f / 360.0f, 180, "360 fps"}, {1.0f / 60.0f, 30, "60 fps"}, {0.04f, 13, "25 fps"},
        {0.4f, 2, "2.5 fps"},            {0.5f, 1, "2.0 fps"},          {2.0f, 1, "0.5 fps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FrameCounter counter;
        EXPECT_EQ(counter.text(), "-- fps");
        int changes = 0;
        for (int i = 0; i < c.frames; ++i)
            changes += counter.addFrame(c.seconds) ? 1 : 0;
        EXPECT_EQ(changes, 1) << "one figure per half second of frames";
        EXPECT_EQ(counter.text(), c.text);
    }

    // A new figure replaces the old one after the next half second; a nonsense frame
    // time is not counted.
    FrameCounter counter;
    for (int i = 0; i < 30; ++i)
        counter.addFrame(1.0f / 60.0f);
    EXPECT_FALSE(counter.addFrame(-1.0f));
    EXPECT_FALSE(counter.addFrame(std::nanf("")));
    for (int i = 0; i < 5; ++i)
        counter.addFrame(0.1f);
    EXPECT_NEAR(counter.framesPerSecond(), 10.0f, 1e-3f);
    EXPECT_EQ(counter.text(), "10 fps");
}

TEST_F(RenderOrderTest, TheFrameCounterShowsInTheLowerLeftCornerOnlyWhenAskedFor)
{
    for (Object3D* object : objects)
        object->visible = false;
    gui->showMessage("");
    auto cornerLight = [&](bool show) {
        settings.showFps = show;
        int lit = 0;
        for (int frame = 0; frame < 6; ++frame) {
            deltaTime = measuredFrameTime = 0.1f;
            renderFrame(camera->matrices());
        }
        std::vector<unsigned char> pixels(size_t(width / 3) * (height / 6) * 4);
        glReadPixels(0, 0, width / 3, height / 6, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        for (size_t i = 0; i < pixels.size(); i += 4)
            lit += std::max({pixels[i], pixels[i + 1], pixels[i + 2]}) > 40 ? 1 : 0;
        return lit;
    };
    EXPECT_EQ(cornerLight(false), 0);
    EXPECT_GT(cornerLight(true), 15) << "\"10 fps\"";
    settings.showFps = false;
    EXPECT_FALSE(glGetError() != GL_NO_ERROR);
}

TEST(GlowRegions, CoverEveryPixelWithinReachOfABrightOneInWholeTiles)
{
    constexpr uint16_t one = 0x3C00, negativeZero = 0x8000, notANumber = 0x7E00;
    const int width = 300, height = 200, reach = 11; // 5 x 4 tiles, the last ones partial
    auto regionsWith = [&](std::vector<std::pair<int, int>> brightPixels, uint16_t value) {
        std::vector<uint16_t> pixels(size_t(width) * height * 3, 0);
        for (const auto& [x, y] : brightPixels)
            pixels[(size_t(y) * width + x) * 3 + 2] = value; // blue alone is enough
        return glowRegions(pixels.data(), width, height, reach);
    };
    auto covers = [](const std::vector<GlowRect>& rects, int x, int y) {
        return std::any_of(rects.begin(), rects.end(), [&](const GlowRect& r) {
            return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
        });
    };

    EXPECT_TRUE(regionsWith({}, one).empty()) << "black: nothing to blur";
    EXPECT_TRUE(regionsWith({{150, 100}}, negativeZero).empty()) << "-0 is black";
    EXPECT_FALSE(regionsWith({{150, 100}}, notANumber).empty()) << "a NaN spreads like any value";

    // One bright pixel on a tile's corner, one in the target's corner, one in the partial
    // last tiles: every pixel within reach is covered, inside the target.
    for (const auto& [bx, by] : {std::pair{128, 64}, std::pair{0, 0}, std::pair{299, 199}, std::pair{63, 130}}) {
        SCOPED_TRACE(std::to_string(bx) + "," + std::to_string(by));
        const std::vector<GlowRect> rects = regionsWith({{bx, by}}, one);
        for (int y = std::max(0, by - reach); y <= std::min(height - 1, by + reach); ++y)
            for (int x = std::max(0, bx - reach); x <= std::min(width - 1, bx + reach); ++x)
                ASSERT_TRUE(covers(rects, x, y)) << x << "," << y;
        int area = 0;
        for (const GlowRect& r : rects) {
            EXPECT_GE(r.x, 0);
            EXPECT_GE(r.y, 0);
            EXPECT_LE(r.x + r.width, width);
            EXPECT_LE(r.y + r.height, height);
            area += r.width * r.height;
        }
        EXPECT_LE(area, 9 * glowTileSize * glowTileSize) << "the tile and its neighbours at most";
    }

    // An L-shaped group: three bright tiles side by side, one more under the first.
    // The wide rows above and the narrow ones below start at the same column but are
    // not the same run: every pixel near each bright one keeps its cover.
    {
        const std::vector<std::pair<int, int>> group = {{100, 100}, {150, 100}, {220, 100}, {100, 150}};
        const std::vector<GlowRect> rects = regionsWith(group, one);
        for (const auto& [bx, by] : group)
            for (int y = std::max(0, by - reach); y <= std::min(height - 1, by + reach); ++y)
                for (int x = std::max(0, bx - reach); x <= std::min(width - 1, bx + reach); ++x)
                    ASSERT_TRUE(covers(rects, x, y)) << "near " << bx << "," << by << ": " << x << "," << y;
    }

    // A bright column down the middle: one rectangle, the rows merged.
    std::vector<std::pair<int, int>> column;
    for (int y = 0; y < height; ++y)
        column.push_back({150, y});
    const std::vector<GlowRect> merged = regionsWith(column, one);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].x, glowTileSize);
    EXPECT_EQ(merged[0].width, 3 * glowTileSize);
    EXPECT_EQ(merged[0].height, height);
}
