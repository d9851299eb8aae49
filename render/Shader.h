#pragma once

#include "physics/Pose.h"

#include <GL/glew.h>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <tsl/robin_map.h>

#include <string>

// A linked vertex + fragment program with a name-to-location cache for its uniforms.
// Held through std::shared_ptr by everything that draws with it; never copied.
class Shader {
public:
    Shader(std::string vertexPath, std::string fragmentPath);
    // The same, with lines (each "#define NAME VALUE") put into the fragment stage right
    // after its #version line: one program of a family specialised at compile time.
    Shader(std::string vertexPath, std::string fragmentPath, std::string fragmentDefines);
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // None of these bind the program: the caller has made programId current.
    void setUniform(int value, const std::string& name);
    void setUniform(float value, const std::string& name);
    void setUniform(const glm::vec3& value, const std::string& name);
    void setUniform(const std::string& name, const glm::mat4& value);
    void setUniform(const std::string& name, const Pose& value);

    GLint location(const std::string& name);

    GLuint programId = 0;
    tsl::robin_map<std::string, GLint> uniformLocations;
    // What the program was made from.
    const std::string vertexPath;
    const std::string fragmentPath;
    const std::string fragmentDefines;

private:
    void buildProgram();
};

// Reads a whole GLSL file; ends the process if it cannot be opened.
std::string readShaderFile(const std::string& path);
GLuint compileShader(const std::string& path, GLenum type, const std::string& defines = {});

// Programs built in this process so far: the frames after loading should add none.
long shaderProgramsBuilt();
