// Placed objects on the real physics scene and GL context: each kind's actor and
// collider, copies sharing their prototype's model and shape, the collision file rule
// and the fatal end of a hull that cannot be made.

#include "app/Globals.h"
#include "physics/Actor.h"
#include "player/Camera.h"
#include "physics/Scene.h"
#include "render/Shader.h"
#include "support/ChildProcess.h"
#include "test_level_support.h"
#include "world/Dynamic3D.h"
#include "world/NoCollision3D.h"
#include "world/Static3D.h"
#include "world/Water3D.h"

#include <AL/alut.h>
#include <GL/glew.h>
#include <gtest/gtest.h>

namespace {

// The base of the object tests: on top of the scene and context from WorldTest it adds the shader
// the objects are drawn with and one pose for tests that don't care where an object stands.
class ObjectTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so it has to be
        // asked for here before a shader is built without a context.
        if (HasFatalFailure())
            return; // no display or context: the test reports it, nothing more runs
        sceneShader = std::make_shared<Shader>("assets/shaders/phong.vert", "assets/shaders/phong.frag");
    }

    std::shared_ptr<Shader> sceneShader;
    // A quarter turn about the y axis: 0.7071068 is both the sine and the cosine of half of 90
    // degrees. The three different coordinates would show a swapped axis.
    const Pose pose{Quat{0.0f, 0.7071068f, 0.0f, 0.7071068f}, glm::vec3(1.0f, 2.0f, 3.0f)};
};

// Four points in one plane: no volume to wrap a hull around.
const char* flatCollisionFile = "v 0 0 0\nv 1 0 0\nv 0 0 1\nv 1 0 1\n";

} // namespace

// A dot counts when it is in the file name, so the one in models.old stays. Of several the last is
// taken: crate.v2.obj becomes crate.v2.col. Without a dot the whole name is replaced, so box
// becomes col, and an empty name after a slash simply gets col.
TEST(CollisionFileName, ModelPathWithItsLastDotInTheFileNameReplacedByCol)
{
    const std::pair<const char*, const char*> cases[] = {
        {"objects/chair.obj", "objects/chair.col"},
        {"assets/objects/crate.obj", "assets/objects/crate.col"},
        {"box", "col"},
        {"objects/box", "objects/col"},
        {"models.old/door.obj", "models.old/door.col"},
        {"a\\b.c\\crate.v2.obj", "a\\b.c\\crate.v2.col"},
        {"box.", "box.col"},
        {"objects/", "objects/col"},
    };
    for (const auto& [model, collision] : cases)
        EXPECT_EQ(collisionFileName(model), collision) << model;
}

TEST_F(ObjectTest, EachKindGetsItsActorShapeMarksAndMaterial)
{
    Static3D wall("assets/box.obj", pose, sceneShader);
    Water3D water("assets/box.obj", pose, sceneShader);
    Dynamic3D crate("assets/box.obj", pose, sceneShader);
    NoCollision3D loose("assets/box.obj", pose, sceneShader);

    struct Expected {
        Object3D* object;
        const char* kind;
        ShapeKind shapeKind;
        ShapeFlags flags;
        FilterData query;
        // The 4 in the water's fourth word is all that tells its row from the wall's, apart from
        // the object and its name.
        FilterData simulation;
        float restitution;
        bool dynamic;
    };
    const Expected cases[] = {
        {&wall, "Static3D", ShapeKind::TriangleMesh, 0x0B, {1, 0, 0, 0}, {0, 0, 0, 0}, 0.6f, false},
        {&water, "Water3D", ShapeKind::TriangleMesh, 0x0B, {1, 0, 0, 0}, {0, 0, 0, 4}, 0.6f, false},
        {&crate, "Dynamic3D", ShapeKind::ConvexMesh, 0x01, {0, 0, 0, 0}, {1, 0, 0, 0}, 0.7f, true},
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.kind);
        // Fatal, like the check of the shape below, because the lines after it follow the pointer.
        ASSERT_NE(e.object->actor, nullptr);
        EXPECT_TRUE(e.object->actor->isInScene());
        EXPECT_EQ(e.object->actor->isDynamic(), e.dynamic);
        EXPECT_EQ(e.object->actor->userData, nullptr);
        const Pose placed = e.object->actor->getGlobalPose();
        // Compared without a tolerance: the pose has to reach the actor unchanged.
        EXPECT_EQ(placed.p, pose.p);
        EXPECT_EQ(placed.q.y, pose.q.y);
        ASSERT_NE(e.object->shape, nullptr);
        // The actor carries exactly one shape, and it is the one the object points to.
        EXPECT_EQ(e.object->actor->getShapes(), std::vector<Shape*>{e.object->shape});
        const Shape& shape = *e.object->shape;
        EXPECT_EQ(shape.getKind(), e.shapeKind);
        EXPECT_EQ(shape.getFlags(), e.flags);
        EXPECT_EQ(shape.getQueryFilterData(), e.query);
        EXPECT_EQ(shape.getSimulationFilterData(), e.simulation);
        EXPECT_EQ(shape.getMaterial().friction, 0.5f);
        EXPECT_EQ(shape.getMaterial().restitution, e.restitution);
        EXPECT_FALSE(e.object->meshes.empty());
        EXPECT_TRUE(e.object->visible);
    }
    EXPECT_EQ(crate.actor->getMass(), 10.0f);
    // The crate's hull comes from box.col, not from the drawn model.
    EXPECT_LE(crate.shape->getHullVertices().size(), 8u);

    EXPECT_EQ(loose.shape, nullptr);
    // Even a model that gives the other kinds a collider yields none here. The actor still exists
    // and stands in the scene, so the object has a pose.
    EXPECT_EQ(loose.buildShape("assets/box.obj"), nullptr);
    EXPECT_TRUE(loose.actor->isInScene());
    EXPECT_FALSE(loose.actor->isDynamic());
    EXPECT_TRUE(loose.actor->getShapes().empty());
}

TEST_F(ObjectTest, NothingStopsAtAnObjectWithoutCollider)
{
    NoCollision3D loose("assets/box.obj", Pose(glm::vec3(0, 0, -3)), sceneShader);
    RaycastHit hit;
    EXPECT_FALSE(scene->raycast({0, 0, 0}, {0, 0, -1}, 10.0f, hit));
    // The wall stands behind the loose object on the same ray. Hitting it shows that the ray
    // itself works, so the miss before it is due to the missing collider.
    Static3D wall("assets/box.obj", Pose(glm::vec3(0, 0, -5)), sceneShader);
    ASSERT_TRUE(scene->raycast({0, 0, 0}, {0, 0, -1}, 10.0f, hit));
    EXPECT_EQ(hit.actor, wall.actor);
}

TEST_F(ObjectTest, CopiesShareModelAndShapeWithActorsOfTheirOwn)
{
    Static3D first("assets/box.obj", Pose(glm::vec3(0, 0, 0)), sceneShader);
    Static3D second(first, Pose(glm::vec3(4, 0, 0)));
    Dynamic3D crate("assets/box.obj", Pose(glm::vec3(0, 3, 0)), sceneShader);
    Dynamic3D crateCopy(crate, Pose(glm::vec3(4, 3, 0)));

    const std::pair<Object3D*, Object3D*> pairs[] = {{&first, &second}, {&crate, &crateCopy}};
    for (const auto& [prototype, copy] : pairs) {
        // Pointers and GL names are compared, not contents: a copy that loaded the model again
        // would have an equal mesh but a different vertex array.
        EXPECT_EQ(copy->shape, prototype->shape);
        EXPECT_NE(copy->actor, prototype->actor);
        EXPECT_EQ(copy->shader, prototype->shader);
        EXPECT_EQ(copy->actor->getGlobalPose().p.x, 4.0f);
        ASSERT_EQ(copy->meshes.size(), prototype->meshes.size());
        EXPECT_EQ(copy->meshes[0].vao, prototype->meshes[0].vao);
        EXPECT_EQ(copy->meshes[0].material, prototype->meshes[0].material);
    }
    EXPECT_EQ(crateCopy.actor->getMass(), 10.0f);
    EXPECT_TRUE(crateCopy.actor->isDynamic());

    // Taking the shared shape off one actor leaves the other as it was.
    ASSERT_TRUE(second.actor->detachShape(*second.shape));
    EXPECT_TRUE(second.actor->getShapes().empty());
    EXPECT_EQ(first.actor->getShapes(), std::vector<Shape*>{first.shape});
    RaycastHit hit;
    // The crate hangs at y = 3, between the ray's start at 5 and the wall at 0, yet the wall is
    // the expected hit. Crates carry all-zero query data, as the table of kinds shows, and the ray
    // passes them.
    ASSERT_TRUE(scene->raycast({0, 5, 0}, {0, -1, 0}, 10.0f, hit));
    EXPECT_EQ(hit.actor, first.actor);
    EXPECT_FALSE(scene->raycast({4, 5, 0}, {0, -1, 0}, 1.5f, hit));
}

TEST_F(ObjectTest, ModelWithoutTrianglesStandsWithoutCollider)
{
    // Three vertices and no face line: the model loads but holds no triangle.
    const std::string path = writeFixture("points.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n");
    Static3D points(path.c_str(), pose, sceneShader);
    Water3D pool(path.c_str(), pose, sceneShader);
    // The casts give both list entries one type; from a Static3D pointer and a Water3D pointer the
    // loop could not deduce any.
    for (Object3D* object : {static_cast<Object3D*>(&points), static_cast<Object3D*>(&pool)}) {
        EXPECT_EQ(object->shape, nullptr);
        ASSERT_NE(object->actor, nullptr);
        EXPECT_TRUE(object->actor->isInScene());
        EXPECT_TRUE(object->actor->getShapes().empty());
        EXPECT_TRUE(object->visible);
    }
}

TEST_F(ObjectTest, HullThatCannotBeMadeEndsTheGameNamingTheCollisionFile)
{
    Dynamic3D crate("assets/box.obj", pose, sceneShader);
    const std::string flat = writeFixture("flat.col", flatCollisionFile);
    // The crate is made here from a good file, so the child does nothing but the failing build,
    // and the fatal exit ends the child instead of the test run.
    const ChildResult r = runInChild([&] { crate.buildShape(flat.c_str()); });
    EXPECT_EQ(r.exitCode, 255);
    // The path follows the message directly, without a space between them.
    EXPECT_EQ(r.output, "Unable to create convex mesh" + flat + "\nPress ENTER to close this window.\n");
}

namespace {

// Drawing needs the player's camera for its view and light uniforms.
class DrawTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        if (HasFatalFailure())
            return; // no display or context: the test reports it, nothing more runs
        // OpenAL is started before the camera is made, and TearDown keeps the reverse order.
        ASSERT_TRUE(alutInit(nullptr, nullptr)) << alutGetErrorString(alutGetError());
        camera = new Camera(45.0f, 640.0f / 360.0f, glm::vec3(0.0f, 0.5f, 0.0f));
    }
    void TearDown() override
    {
        delete camera;
        // The camera is a global, so it is cleared to keep the next test from finding the deleted
        // one.
        camera = nullptr;
        alutExit();
        ObjectTest::TearDown();
    }

    // Samples the object's draw wrote to the window, and the program current afterwards.
    std::pair<GLuint, GLint> drawCounted(Object3D& object)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glEnable(GL_DEPTH_TEST);
        // Without clearing the depth, what an earlier draw left there could hide the object and
        // lower the count.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        GLuint query = 0;
        glGenQueries(1, &query);
        glBeginQuery(GL_SAMPLES_PASSED, query);
        object.draw(0.016f);
        glEndQuery(GL_SAMPLES_PASSED);
        GLuint samples = 0;
        // Asking for the result waits until the GPU has finished the query, so the count is final.
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &samples);
        glDeleteQueries(1, &query);
        // Starts at -1, so that a failed read is not taken for 0, the value that means no program
        // is bound.
        GLint current = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        return {samples, current};
    }

    glm::mat4 uniformMatrix(const char* name)
    {
        // A program keeps its uniforms while it is not bound, so they can be read after the draw.
        // If the name is not an active uniform, the matrix stays zero and GL records an error,
        // which the tests' last check would catch.
        glm::mat4 m(0.0f);
        glGetUniformfv(sceneShader->programId, glGetUniformLocation(sceneShader->programId, name), &m[0][0]);
        return m;
    }
};

} // namespace

TEST_F(DrawTest, DrawsAtTheActorsPoseWithTheCameraAndNothingWhileHidden)
{
    // Two units ahead of the eye and turned by 45 degrees about y, since 0.3826834 is the sine of
    // 22.5 degrees. The turn makes a lost rotation show in the matrix.
    const Pose inView(Quat{0.0f, 0.3826834f, 0.0f, 0.9238795f}, camera->eyePosition() + glm::vec3(0.2f, 0.0f, -2.0f));
    Static3D box("assets/box.obj", inView, sceneShader);

    const auto [samples, current] = drawCounted(box);
    EXPECT_GT(samples, 100u);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(uniformMatrix("modelMatrix"), inView.toMatrix());
    EXPECT_EQ(uniformMatrix("viewMatrix"), camera->getViewMatrix());
    EXPECT_EQ(uniformMatrix("projectionMatrix"), camera->projection);

    // The drawing follows the actor: moved behind the player, nothing reaches the window.
    box.actor->setGlobalPose(Pose(camera->eyePosition() + glm::vec3(0.0f, 0.0f, 3.0f)));
    EXPECT_EQ(drawCounted(box).first, 0u);
    // The matrix is set even though nothing is in view, so this draw did run and the zero count
    // comes from the pose.
    EXPECT_EQ(uniformMatrix("modelMatrix"), box.actor->getGlobalPose().toMatrix());

    // Hidden: no program switch and no uniform, so the previous matrix stays.
    box.actor->setGlobalPose(inView);
    box.visible = false;
    const std::shared_ptr<Shader> other =
        std::make_shared<Shader>("assets/shaders/quad.vert", "assets/shaders/blur.frag");
    // With a foreign program bound, a hidden draw that bound its own shader or reset to 0 would
    // show in the program read back.
    glUseProgram(other->programId);
    const auto [hiddenSamples, hiddenCurrent] = drawCounted(box);
    EXPECT_EQ(hiddenSamples, 0u);
    EXPECT_EQ(hiddenCurrent, static_cast<GLint>(other->programId));
    glUseProgram(0);
    // The object now stands at inView, so equality would mean that the hidden draw had uploaded
    // its matrix.
    EXPECT_NE(uniformMatrix("modelMatrix"), inView.toMatrix());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DrawTest, ObjectWithoutColliderIsStillDrawn)
{
    const std::string path = writeFixture("points.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n");
    Static3D points(path.c_str(), Pose(camera->eyePosition() + glm::vec3(0.0f, 0.0f, -2.0f)), sceneShader);
    // Makes sure the case is the intended one; with a collider the rest would prove nothing new.
    ASSERT_EQ(points.shape, nullptr);
    // The sample count is left out, as a model without triangles need not cover a pixel. The
    // matrix on the next line is what shows that the draw ran.
    EXPECT_EQ(drawCounted(points).second, 0);
    EXPECT_EQ(uniformMatrix("modelMatrix"), points.actor->getGlobalPose().toMatrix());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
