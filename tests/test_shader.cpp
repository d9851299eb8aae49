/*
 * Builds Shader objects from GLSL text written to temporary files, sets uniforms and reads them
 * back from the driver, so what is compared is what OpenGL really holds. The ShaderTest cases bind
 * the program before setting uniforms and unbind it at the end. A failed build prints a message
 * and ends the process, so the ShaderFailure cases build in a child process with its own context
 * and judge its exit code and output.
 */
#include "render/Shader.h"
#include "support/ChildProcess.h"
#include "support/GlContext.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

// Both matrices feed gl_Position, which keeps them active after linking. A driver may drop a
// uniform that has no effect, and its location would then be -1 with nothing to read back.
const char* vertexSource = R"(#version 430 core
layout(location = 0) in vec3 position;
uniform mat4 modelMatrix;
uniform mat4 viewMatrix;
out vec3 worldPosition;
void main() { worldPosition = position; gl_Position = viewMatrix * modelMatrix * vec4(position, 1.0); }
)";

// One uniform each of type int, float and vec3, all contributing to color so that none is
// optimized away.
const char* fragmentSource = R"(#version 430 core
in vec3 worldPosition;
uniform int mode;
uniform float strength;
uniform vec3 tint;
out vec4 color;
void main() { color = vec4(tint * strength * float(mode) + worldPosition, 1.0); }
)";

// Owns a temporary directory for one test: the constructor creates it and the destructor deletes
// it with everything inside. The object must outlive each use of the paths it hands out. Name and
// process id together keep tests and simultaneous runs apart.
struct ShaderFiles {
    std::filesystem::path dir;
    explicit ShaderFiles(const std::string& name)
        : dir(std::filesystem::temp_directory_path() / ("duskhall-shader-" + name + "-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(dir);
    }
    ~ShaderFiles() { std::filesystem::remove_all(dir); }
    // The temporary stream closes at the end of its statement, so the text is complete on disk
    // before the returned path is used. Writing the same file name again replaces the text.
    std::string write(const std::string& file, const std::string& text) const
    {
        std::ofstream(dir / file) << text;
        return (dir / file).string();
    }
};

// Counts driver look-ups by swapping GLEW's entry point for a wrapper.
int lookups = 0;
// Must be filled before the wrapper is installed, because the wrapper forwards through it.
PFNGLGETUNIFORMLOCATIONPROC realGetUniformLocation = nullptr;
// Signature and GLAPIENTRY calling convention have to match GLEW's function pointer type, as the
// wrapper is called through that pointer.
GLint GLAPIENTRY countingGetUniformLocation(GLuint program, const GLchar* name)
{
    ++lookups;
    return realGetUniformLocation(program, name);
}

} // namespace

// Adds nothing to GlTest; it gives these tests a suite name of their own. The failure tests stay
// outside it because they set up their context in the child.
class ShaderTest : public GlTest {};

TEST_F(ShaderTest, BuildsAndSetsEveryUniformKind)
{
    ShaderFiles files("ok");
    Shader shader(files.write("a.vert", vertexSource), files.write("a.frag", fragmentSource));
    ASSERT_NE(shader.programId, 0u);
    glUseProgram(shader.programId);

    shader.setUniform(3, "mode");
    shader.setUniform(0.25f, "strength");
    shader.setUniform(glm::vec3(1.0f, 2.0f, 3.0f), "tint");
    // Sixteen different values make a transposed or shifted upload visible. For i = 6 the element
    // is column 1, row 2, and holds 7; a transposed matrix would show 10 at that place.
    glm::mat4 view(0.0f);
    for (int i = 0; i < 16; ++i)
        view[i / 4][i % 4] = static_cast<float>(i + 1);
    shader.setUniform("viewMatrix", view);
    // Setting a uniform through a call of the wrong type raises GL_INVALID_OPERATION and leaves
    // the value alone, so the error is checked before the values.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    GLint mode = 0;
    glGetUniformiv(shader.programId, shader.location("mode"), &mode);
    EXPECT_EQ(mode, 3);
    GLfloat strength = 0.0f;
    glGetUniformfv(shader.programId, shader.location("strength"), &strength);
    EXPECT_FLOAT_EQ(strength, 0.25f);
    GLfloat tint[3] = {};
    glGetUniformfv(shader.programId, shader.location("tint"), tint);
    EXPECT_FLOAT_EQ(tint[0], 1.0f);
    EXPECT_FLOAT_EQ(tint[2], 3.0f);
    GLfloat readBack[16] = {};
    glGetUniformfv(shader.programId, shader.location("viewMatrix"), readBack);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(readBack[i], static_cast<float>(i + 1)) << i; // column by column, untransposed
    glUseProgram(0);
}

TEST_F(ShaderTest, UnknownUniformIsAskedOnceAndCachedAsMinusOne)
{
    ShaderFiles files("cache");
    Shader shader(files.write("a.vert", vertexSource), files.write("a.frag", fragmentSource));
    glUseProgram(shader.programId);

    // With GLEW, glGetUniformLocation is a macro for the pointer __glewGetUniformLocation, so
    // assigning to that pointer also reroutes the calls made inside Shader. The real function is
    // put back before the checks, since a failing ASSERT returns early and would leave the wrapper
    // in place for later tests.
    realGetUniformLocation = glGetUniformLocation;
    __glewGetUniformLocation = countingGetUniformLocation;
    lookups = 0;
    shader.setUniform(1.0f, "noSuchUniform");
    shader.setUniform(2.0f, "noSuchUniform");
    shader.setUniform(1, "mode");
    shader.setUniform(2, "mode");
    __glewGetUniformLocation = realGetUniformLocation;

    // Four calls use two names, so two look-ups. If only locations that were found were cached,
    // noSuchUniform would be asked twice and the count would be 3.
    EXPECT_EQ(lookups, 2);
    // An ASSERT, because at() on the next line throws when the name is not in the map.
    ASSERT_EQ(shader.uniformLocations.count("noSuchUniform"), 1u);
    EXPECT_EQ(shader.uniformLocations.at("noSuchUniform"), -1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); // location -1 is silently ignored
    glUseProgram(0);
}

// Column-major matrix of a pose, built from the rotated basis vectors through GLM's own
// quaternion code, independent of the game's conversion.
glm::mat4 expectedMatrix(const Pose& pose)
{
    // GLM's constructor takes w first, while Quat is listed as x, y, z, w.
    const glm::quat q(pose.q.w, pose.q.x, pose.q.y, pose.q.z);
    glm::mat4 m = glm::mat4_cast(q);
    m[3] = glm::vec4(pose.p, 1.0f);
    return m;
}

TEST_F(ShaderTest, PoseUploadsAsRigidMatrix)
{
    ShaderFiles files("pose");
    Shader shader(files.write("a.vert", vertexSource), files.write("a.frag", fragmentSource));
    glUseProgram(shader.programId);

    // Sine and cosine of 45 degrees, half of the 90 degree turns below, as quaternions store the
    // half angle.
    const float h = std::sqrt(0.5f);
    const Quat rotations[] = {
        {0, 0, 0, 1},                                   // identity
        {0, h, 0, h},                                   // 90 degrees about +y
        {h, 0, 0, h},                                   // 90 degrees about +x
        Quat{0.1f, -0.7f, 0.3f, 0.6f}.normalized(),     // arbitrary
        Quat{-0.5f, 0.5f, 0.5f, -0.5f},                 // 120 degrees about (-1, 1, 1), negative w
    };
    for (const Quat& q : rotations) {
        const Pose pose(q, glm::vec3(1.0f, 2.0f, 3.0f));
        shader.setUniform("modelMatrix", pose);
        GLfloat m[16] = {};
        glGetUniformfv(shader.programId, shader.location("modelMatrix"), m);
        const glm::mat4 expected = expectedMatrix(pose);
        // OpenGL returns the matrix column by column, so i / 4 is the column and i % 4 the row.
        // The tolerance allows for the two conversions rounding differently.
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(m[i], expected[i / 4][i % 4], 1e-6f) << "q=(" << q.x << "," << q.y << "," << q.z << "," << q.w
                                                             << ") element " << i;
    }

    // Identity rotation: the upper 3x3 is the identity and column 3 is the position.
    shader.setUniform("modelMatrix", Pose(glm::vec3(1.0f, 2.0f, 3.0f)));
    GLfloat m[16] = {};
    glGetUniformfv(shader.programId, shader.location("modelMatrix"), m);
    const GLfloat identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m[i], identity[i]) << i;

    // 90 degrees about +y sends +x to -z.
    const glm::vec3 turned = Pose(rotations[1], glm::vec3(0.0f)).transform(glm::vec3(1, 0, 0));
    // With y = w = h, the matrix element that carries x into z is 2(xz - wy) = -2 * 0.5 = -1. The
    // square of h is rounded, hence the tolerance.
    EXPECT_NEAR(turned.z, -1.0f, 1e-6f);
    glUseProgram(0);
}

TEST(ShaderFailure, EachFailureEndsWithItsMessage)
{
    ShaderFiles files("fail");
    const std::string vert = files.write("ok.vert", vertexSource);
    const std::string frag = files.write("ok.frag", fragmentSource);
    // The name nope is declared nowhere, so this text fails at compilation, before linking is
    // reached.
    const std::string broken = files.write("broken.frag", "#version 430 core\nout vec4 c;\nvoid main() { c = nope; }\n");
    // The fragment stage reads an input no vertex stage writes: compiles, fails to link.
    const std::string unlinked = files.write("unlinked.frag", "#version 430 core\nin vec3 neverWritten;\nout vec4 c;\n"
                                                              "void main() { c = vec4(neverWritten, 1.0); }\n");
    const std::string missing = (files.dir / "missing.frag").string();

    // firstLine is the exact message without its newline. hasLog tells whether driver text is
    // expected between that line and the closing prompt.
    struct Case {
        const char* name;
        std::string vertex, fragment;
        std::string firstLine;
        bool hasLog;
    } cases[] = {
        {"missing vertex file", (files.dir / "missing.vert").string(), frag,
         "Failed to open shader file: " + (files.dir / "missing.vert").string(), false},
        {"missing fragment file", vert, missing, "Failed to open shader file: " + missing, false},
        {"compile error", vert, broken, "Failed to compile shader: " + broken, true},
        {"link error", vert, unlinked, "Failed to link shader program.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Exit code 3 marks a child that got no context, so that case cannot pass for the 255 of a
        // failed build.
        const ChildResult r = runInChild([&] {
            if (ensureGlContext() == nullptr)
                std::_Exit(3);
            Shader shader(c.vertex, c.fragment);
        });
        // An exit status keeps only its low eight bits, so an exit value of -1 is seen as 255.
        EXPECT_EQ(r.exitCode, 255);
        // rfind with position 0 tests only the start of the output. It is an ASSERT because the
        // substr below needs an output at least that long.
        ASSERT_EQ(r.output.rfind(c.firstLine + "\n", 0), 0u) << r.output;
        const std::string rest = r.output.substr(c.firstLine.size() + 1);
        const std::string prompt = "Press ENTER to close this window.\n";
        // The sizes are unsigned: without this check a short output would make the subtraction
        // below wrap around and substr throw.
        ASSERT_GE(rest.size(), prompt.size());
        EXPECT_EQ(rest.substr(rest.size() - prompt.size()), prompt);
        // The extra 1 means that a lone newline in place of the log does not count as one.
        if (c.hasLog)
            EXPECT_GT(rest.size(), prompt.size() + 1) << "the driver's log is printed";
        else
            EXPECT_EQ(rest, prompt);
    }
}

TEST(ShaderFailure, EmptySourceIsJudgedByTheCompiler)
{
    ShaderFiles files("empty");
    // The file exists but holds no bytes, which separates "cannot be opened" from "opened and
    // empty".
    const std::string empty = files.write("empty.frag", "");
    const std::string vert = files.write("ok.vert", vertexSource);
    const ChildResult r = runInChild([&] {
        if (ensureGlContext() == nullptr)
            std::_Exit(3);
        Shader shader(vert, empty);
    });
    // Not an open failure: either the driver accepts it or reports a compile/link error.
    EXPECT_EQ(r.output.find("Failed to open shader file"), std::string::npos) << r.output;
    // Exit code 0 means the driver accepted the empty stage and needs no further check. A child
    // without a context ends with 3 and fails the comparison with 255.
    if (r.exitCode != 0) {
        EXPECT_EQ(r.exitCode, 255);
        EXPECT_TRUE(r.output.rfind("Failed to compile shader: " + empty, 0) == 0 ||
                    r.output.rfind("Failed to link shader program.", 0) == 0)
            << r.output;
    }
}
