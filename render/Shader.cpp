#include "render/Shader.h"

#include "app/Fatal.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

std::string readShaderFile(const std::string& path)
{
    std::ifstream file(path);
    if (!file.good())
        fatalError("Failed to open shader file: " + path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

GLuint compileShader(const std::string& path, GLenum type)
{
    const std::string source = readShaderFile(path);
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
        std::vector<char> log(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        fatalError({"Failed to compile shader: " + path, std::string(log.data())});
    }
    return shader;
}

Shader::Shader(std::string vertexPath, std::string fragmentPath)
{
    buildProgram(vertexPath, fragmentPath);
}

Shader::~Shader()
{
    glDeleteProgram(programId);
}

void Shader::buildProgram(const std::string& vertexPath, const std::string& fragmentPath)
{
    const GLuint vertex = compileShader(vertexPath, GL_VERTEX_SHADER);
    const GLuint fragment = compileShader(fragmentPath, GL_FRAGMENT_SHADER);

    programId = glCreateProgram();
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
    glUniformMatrix4fv(location(name), 1, GL_FALSE, glm::value_ptr(value));
}

void Shader::setUniform(const std::string& name, const Pose& value)
{
    setUniform(name, value.toMatrix());
}
