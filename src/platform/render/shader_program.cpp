/*
 * Compiles a vertex and a fragment stage, links them into a GL program and ties that program's
 * life to a ShaderProgram. build() passes each stage through compileStage, which puts a version
 * header matching the current context ahead of the caller's source. The first failure deletes the
 * GL objects made so far and becomes an Error. An id of 0 marks an object that owns no program.
 */
#include "render/shader_program.h"

#include <cstring>
#include <string>
#include <utility>

#include "render/gl_api.h"

namespace tz {
namespace {

std::string infoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    isProgram ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length)
              : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the terminating null and is 0 when there is no log; the one zero byte
    // kept here then makes the result empty.
    std::string log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    isProgram ? glGetProgramInfoLog(object, length, nullptr, log.data())
              : glGetShaderInfoLog(object, length, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    return log;
}

// Returns 0 and fills `error` when the stage does not compile.
GLuint compileStage(GLenum stage, std::string_view source, std::string& error) {
    const char* header =
        currentContextIsGles() ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
    const char* parts[] = {header, source.data()};
    // Explicit lengths, because a string_view need not end in a null byte.
    const GLint lengths[] = {static_cast<GLint>(std::strlen(header)), static_cast<GLint>(source.size())};
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 2, parts, lengths);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE)
        return shader;
    error = infoLog(shader, false);
    glDeleteShader(shader);
    return 0;
}

} // namespace

bool currentContextIsGles() {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Desktop GL's string starts with the version number, so these nine characters decide it.
    return version != nullptr && std::strncmp(version, "OpenGL ES", 9) == 0;
}

Result<ShaderProgram> ShaderProgram::build(std::string_view name, std::string_view vertexSource,
                                           std::string_view fragmentSource) {
    std::string log;
    const GLuint vertex = compileStage(GL_VERTEX_SHADER, vertexSource, log);
    if (vertex == 0)
        return Error{"shader '" + std::string(name) + "': vertex stage: " + log};
    const GLuint fragment = compileStage(GL_FRAGMENT_SHADER, fragmentSource, log);
    if (fragment == 0) {
        glDeleteShader(vertex);
        return Error{"shader '" + std::string(name) + "': fragment stage: " + log};
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Still attached, the shaders are only marked here and go away with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        log = infoLog(program, true);
        glDeleteProgram(program);
        return Error{"shader '" + std::string(name) + "': link: " + log};
    }
    return ShaderProgram(program);
}

ShaderProgram::ShaderProgram(ShaderProgram&& other) noexcept : id_(std::exchange(other.id_, 0)) {}

ShaderProgram& ShaderProgram::operator=(ShaderProgram&& other) noexcept {
    // The old program passes to `other` and is deleted when that is destroyed.
    std::swap(id_, other.id_);
    return *this;
}

ShaderProgram::~ShaderProgram() {
    if (id_ != 0)
        glDeleteProgram(id_);
}

int ShaderProgram::uniform(const char* name) const {
    const GLint location = glGetUniformLocation(id_, name);
    // GL also answers -1 for a uniform that is declared but optimised out.
    assert(location >= 0 && "the program has no such active uniform");
    return location;
}

} // namespace tz
