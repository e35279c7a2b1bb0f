#pragma once
// A linked GLSL program built for the current context: the same sources run on OpenGL 3.3 core and on
// OpenGL ES 3.0, with the `#version` line (and the default precision for ES) chosen at run time.
// Create, use and destroy it with its context current.
#include <string_view>

#include "platform/result.h"

namespace tz {

class ShaderProgram {
  public:
    /// Compiles and links; on failure the error names the program and carries the driver's log.
    /// The sources start after the `#version` line and use `layout(location = N)` for vertex inputs.
    [[nodiscard]] static Result<ShaderProgram> build(std::string_view name, std::string_view vertexSource,
                                                     std::string_view fragmentSource);

    ShaderProgram(ShaderProgram&& other) noexcept;
    ShaderProgram& operator=(ShaderProgram&& other) noexcept;
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;
    ~ShaderProgram();

    /// The GL program name.
    unsigned id() const { return id_; }
    /// The location of a uniform; asserts that the program uses it.
    int uniform(const char* name) const;

  private:
    explicit ShaderProgram(unsigned id) : id_(id) {}
    unsigned id_ = 0;
};

/// Whether the current context is OpenGL ES (a "OpenGL ES ..." version string).
bool currentContextIsGles();

} // namespace tz
