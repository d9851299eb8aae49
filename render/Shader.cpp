/*
 * Builds OpenGL programs from GLSL files and sets their uniforms. A constructor stores the paths
 * and defines, compiles each stage through compileShader, links the two and keeps only the
 * program, which the destructor deletes. Construction and destruction therefore need a current GL
 * context. Each setter resolves its name through the location cache and writes to whichever
 * program is bound. Failures to read, compile or link go to fatalError, and the code after such a
 * call relies on it not returning.
 */
#include "render/Shader.h"

#include "app/Fatal.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

std::string readShaderFile(const std::string& path)
{
    std::ifstream file(path);
    if (!file.good())
        fatalError("Failed to open shader file: " + path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

namespace {

// Definitions must follow the #version line, which has to come first.
std::string withDefines(std::string source, const std::string& defines)
{
    if (defines.empty())
        return source;
    // With a 12-character first line "#version 330", the newline is at index 12 and the defines go
    // in at 13, the start of the next line.
    const size_t version = source.find("#version");
    const size_t lineEnd = version == std::string::npos ? std::string::npos : source.find('\n', version);
    if (lineEnd == std::string::npos)
        return defines + "\n" + source; // no #version line: the compiler will say so
    return source.insert(lineEnd + 1, defines + "\n");
}

// Counts builds, not live programs: the destructor leaves it alone.
long programsBuilt = 0;

} // namespace

long shaderProgramsBuilt()
{
    return programsBuilt;
}

GLuint compileShader(const std::string& path, GLenum type, const std::string& defines)
{
    const std::string source = withDefines(readShaderFile(path), defines);
    const GLuint shader = glCreateShader(type);
    if (shader == 0)
        fatalError("Failed to create shader: " + path);

    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);

    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 0 || !glIsShader(shader)) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // A reported length of 0 still gives one zero byte, so the log reads as an empty string.
        std::vector<char> log(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        fatalError({"Failed to compile shader: " + path, std::string(log.data())});
    }
    return shader;
}

Shader::Shader(std::string vertexPath, std::string fragmentPath)
    : Shader(std::move(vertexPath), std::move(fragmentPath), std::string())
{
}

Shader::Shader(std::string vertexPath, std::string fragmentPath, std::string fragmentDefines)
    : vertexPath(std::move(vertexPath)), fragmentPath(std::move(fragmentPath)),
      fragmentDefines(std::move(fragmentDefines))
{
    // buildProgram reads the members; in this body the same names mean the parameters, already
    // moved from.
    buildProgram();
}

Shader::~Shader()
{
    glDeleteProgram(programId);
}

void Shader::buildProgram()
{
    const GLuint vertex = compileShader(vertexPath, GL_VERTEX_SHADER);
    const GLuint fragment = compileShader(fragmentPath, GL_FRAGMENT_SHADER, fragmentDefines);

    programId = glCreateProgram();
    ++programsBuilt;
    if (programId == 0)
        fatalError("Failed to create shader program.");

    glAttachShader(programId, vertex);
    glAttachShader(programId, fragment);
    glLinkProgram(programId);

    GLint status = 0;
    glGetProgramiv(programId, GL_LINK_STATUS, &status);
    if (status == 0) {
        GLint length = 0;
        glGetProgramiv(programId, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetProgramInfoLog(programId, length, nullptr, log.data());
        fatalError({"Failed to link shader program.", std::string(log.data())});
    }

    // The linked program keeps its own executable, so the stages can go. Detaching first lets
    // glDeleteShader free them at once rather than when the program is deleted.
    glDetachShader(programId, vertex);
    glDetachShader(programId, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
}

GLint Shader::location(const std::string& name)
{
    auto found = uniformLocations.find(name);
    if (found != uniformLocations.end())
        return found->second;
    const GLint location = glGetUniformLocation(programId, name.c_str());
    // A name with no active uniform gives -1, cached like the rest; glUniform calls ignore -1.
    // Entries stay valid because the program is linked only once, during construction.
    uniformLocations.emplace(name, location);
    return location;
}

void Shader::setUniform(int value, const std::string& name)
{
    glUniform1i(location(name), value);
}

void Shader::setUniform(float value, const std::string& name)
{
    glUniform1f(location(name), value);
}

void Shader::setUniform(const glm::vec3& value, const std::string& name)
{
    glUniform3fv(location(name), 1, glm::value_ptr(value));
}

void Shader::setUniform(const std::string& name, const glm::mat4& value)
{
    // GL_FALSE because glm stores matrices column by column, as GL expects.
    glUniformMatrix4fv(location(name), 1, GL_FALSE, glm::value_ptr(value));
}

void Shader::setUniform(const std::string& name, const Pose& value)
{
    setUniform(name, value.toMatrix());
}
