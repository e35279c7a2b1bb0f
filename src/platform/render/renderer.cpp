#include "render/renderer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include <glm/gtc/type_ptr.hpp>

#include "render/gl_api.h"
#include "render/primitive_mesh.h"
#include "render/shader_program.h"
#include "render/ui_overlay.h"

namespace tz {
namespace {

constexpr int kMeshKinds = static_cast<int>(MeshKind::Plane) + 1;

// Shadows and lines float this far above the surface they lie on, on top of a polygon offset. [Units: m]
constexpr float kGroundLift = 0.01f;

// Vertex inputs of the mesh program: the primitive's vertex, then one instance's model matrix and colour.
enum MeshInput : GLuint { kPosition = 0, kNormal = 1, kModel = 2 /* ..5, one column each */, kColor = 6 };

constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec4 vColor;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    mat3 m = mat3(model);
    // The cofactor matrix turns normals like the inverse transpose does, up to scale, without an inverse.
    mat3 cofactor = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    vNormal = cofactor * aNormal * sign(dot(m[0], cross(m[1], m[2])));
    vColor = aColor;
    gl_Position = uViewProjection * (model * vec4(aPosition, 1.0));
}
)";

// One warm directional light with half-Lambert falloff, over an ambient that shades from the ground's tone
// below to a sky-tinted tone above.
constexpr const char* kMeshFragment = R"(
in vec3 vNormal;
in vec4 vColor;
uniform vec3 uToLight;
uniform vec3 uSkyAmbient;
layout(location = 0) out vec4 fragColor;
void main() {
    float len = length(vNormal);
    vec3 n = len > 1e-8 ? vNormal / len : vec3(0.0, 1.0, 0.0);
    float halfLambert = dot(n, uToLight) * 0.5 + 0.5;
    vec3 ambient = mix(vec3(0.20, 0.19, 0.19), uSkyAmbient, n.y * 0.5 + 0.5);
    vec3 light = ambient + vec3(1.0, 0.96, 0.9) * (0.75 * halfLambert * halfLambert);
    fragColor = vec4(vColor.rgb * light, vColor.a);
}
)";

constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aDisc;
uniform mat4 uViewProjection;
uniform float uLift;
out vec2 vCorner;
void main() {
    vCorner = aCorner;
    vec3 world = aDisc.xyz + vec3(aCorner.x * aDisc.w, uLift, aCorner.y * aDisc.w);
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

constexpr const char* kShadowFragment = R"(
in vec2 vCorner;
layout(location = 0) out vec4 fragColor;
void main() {
    float darkness = 0.45 * (1.0 - smoothstep(0.3, 1.0, length(vCorner)));
    fragColor = vec4(0.05, 0.05, 0.12, darkness);
}
)";

constexpr const char* kLineVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

constexpr const char* kLineFragment = R"(
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vColor; }
)";

struct Instance {
    glm::mat4 model;
    glm::vec4 color;
};

struct LineVertex {
    glm::vec3 position;
    glm::vec4 color;
};

// Consecutive instances of one primitive, drawn with one call.
struct Run {
    MeshKind kind;
    std::size_t first;
    std::size_t count;
};

// Radius of each primitive's bounding sphere about its centre, in MeshKind order (box, cylinder, sphere,
// capsule, cone, plane).
constexpr float kBoundingRadius[kMeshKinds] = {0.8661f, 0.7072f, 0.5001f, 1.0001f, 0.7072f, 0.7072f};

// The six planes of the view volume, pointing inwards, each with a unit normal.
struct Frustum {
    std::array<glm::vec4, 6> planes;

    explicit Frustum(const glm::mat4& viewProjection) {
        const glm::mat4 m = glm::transpose(viewProjection); // rows of the matrix as columns
        for (int axis = 0; axis < 3; ++axis) {
            planes[2 * axis] = m[3] + m[axis];
            planes[2 * axis + 1] = m[3] - m[axis];
        }
        for (glm::vec4& plane : planes)
            plane /= glm::length(glm::vec3(plane));
    }

    bool mayShow(const DrawMesh& mesh) const {
        const glm::mat3 axes(mesh.model);
        const float scale = std::max({glm::length(axes[0]), glm::length(axes[1]), glm::length(axes[2])});
        const float radius = kBoundingRadius[static_cast<int>(mesh.mesh)] * scale;
        const glm::vec3 centre(mesh.model[3]);
        for (const glm::vec4& plane : planes) {
            if (glm::dot(glm::vec3(plane), centre) + plane.w < -radius)
                return false;
        }
        return true;
    }
};

struct IndexRange {
    std::size_t first = 0;
    GLsizei count = 0;
};

const void* byteOffset(std::size_t bytes) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): GL takes offsets into the bound buffer as pointers
    return reinterpret_cast<const void*>(bytes);
}

} // namespace

struct Renderer::Impl {
    ShaderProgram meshProgram;
    ShaderProgram shadowProgram;
    ShaderProgram lineProgram;
    UiOverlay ui;

    GLuint meshVao = 0, meshVertices = 0, meshIndices = 0, instanceBuffer = 0;
    std::array<IndexRange, kMeshKinds> ranges{};
    GLuint shadowVao = 0, shadowCorners = 0, shadowDiscs = 0;
    GLuint lineVao = 0, lineBuffer = 0;

    // Scratch space reused from frame to frame.
    std::vector<std::size_t> opaque, translucent;
    std::vector<float> depth;
    std::vector<Instance> instances;
    std::vector<Run> opaqueRuns, translucentRuns;
    std::vector<glm::vec4> discs;
    std::vector<LineVertex> lineVertices;

    Impl(ShaderProgram mesh, ShaderProgram shadow, ShaderProgram line, UiOverlay overlay)
        : meshProgram(std::move(mesh)), shadowProgram(std::move(shadow)), lineProgram(std::move(line)),
          ui(std::move(overlay)) {
        buildMeshes();
        buildShadowQuad();
        glGenVertexArrays(1, &lineVao);
        glGenBuffers(1, &lineBuffer);
        glBindVertexArray(lineVao);
        glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), byteOffset(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                              byteOffset(offsetof(LineVertex, color)));
        glBindVertexArray(0);
    }

    ~Impl() {
        const GLuint arrays[] = {meshVao, shadowVao, lineVao};
        const GLuint buffers[] = {meshVertices,  meshIndices, instanceBuffer,
                                  shadowCorners, shadowDiscs, lineBuffer};
        glDeleteVertexArrays(3, arrays);
        glDeleteBuffers(6, buffers);
    }

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void buildMeshes() {
        std::vector<MeshVertex> vertices;
        std::vector<std::uint32_t> indices;
        for (int kind = 0; kind < kMeshKinds; ++kind) {
            const MeshData mesh = buildPrimitive(static_cast<MeshKind>(kind));
            const auto base = static_cast<std::uint32_t>(vertices.size());
            ranges[kind] = {indices.size(), static_cast<GLsizei>(mesh.indices.size())};
            vertices.insert(vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
            for (const std::uint32_t index : mesh.indices)
                indices.push_back(base + index);
        }
        glGenVertexArrays(1, &meshVao);
        glGenBuffers(1, &meshVertices);
        glGenBuffers(1, &meshIndices);
        glGenBuffers(1, &instanceBuffer);
        glBindVertexArray(meshVao);
        glBindBuffer(GL_ARRAY_BUFFER, meshVertices);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)),
                     vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(kPosition);
        glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), byteOffset(0));
        glEnableVertexAttribArray(kNormal);
        glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              byteOffset(offsetof(MeshVertex, normal)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshIndices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        for (GLuint input = kModel; input <= kColor; ++input) {
            glEnableVertexAttribArray(input);
            glVertexAttribDivisor(input, 1);
        }
        glBindVertexArray(0);
    }

    void buildShadowQuad() {
        const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glGenVertexArrays(1, &shadowVao);
        glGenBuffers(1, &shadowCorners);
        glGenBuffers(1, &shadowDiscs);
        glBindVertexArray(shadowVao);
        glBindBuffer(GL_ARRAY_BUFFER, shadowCorners);
        glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, byteOffset(0));
        glBindBuffer(GL_ARRAY_BUFFER, shadowDiscs);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 0, byteOffset(0));
        glVertexAttribDivisor(1, 1);
        glBindVertexArray(0);
    }

    // Fills `instances` with the visible opaque meshes grouped by primitive, then the visible translucent
    // ones far to near.
    void gatherInstances(const RenderFrame& frame, const glm::mat4& viewProjection) {
        const Frustum frustum(viewProjection);
        opaque.clear();
        translucent.clear();
        depth.resize(frame.meshes.size());
        for (std::size_t i = 0; i < frame.meshes.size(); ++i) {
            const DrawMesh& mesh = frame.meshes[i];
            if (mesh.color.a <= 0.0f || !frustum.mayShow(mesh))
                continue;
            if (mesh.color.a >= 1.0f) {
                opaque.push_back(i);
            } else {
                translucent.push_back(i);
                depth[i] = (frame.view * mesh.model[3]).z; // more negative is farther
            }
        }
        std::sort(opaque.begin(), opaque.end(),
                  [&](std::size_t a, std::size_t b) { return frame.meshes[a].mesh < frame.meshes[b].mesh; });
        std::sort(translucent.begin(), translucent.end(),
                  [&](std::size_t a, std::size_t b) { return depth[a] < depth[b]; });
        instances.clear();
        appendRuns(frame, opaque, opaqueRuns);
        appendRuns(frame, translucent, translucentRuns);
    }

    void appendRuns(const RenderFrame& frame, const std::vector<std::size_t>& order, std::vector<Run>& runs) {
        runs.clear();
        for (const std::size_t index : order) {
            const DrawMesh& mesh = frame.meshes[index];
            if (runs.empty() || runs.back().kind != mesh.mesh)
                runs.push_back({mesh.mesh, instances.size(), 0});
            ++runs.back().count;
            instances.push_back({mesh.model, mesh.color});
        }
    }

    void drawRuns(const std::vector<Run>& runs) {
        for (const Run& run : runs) {
            const std::size_t offset = run.first * sizeof(Instance);
            for (GLuint column = 0; column < 4; ++column) {
                glVertexAttribPointer(kModel + column, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                      byteOffset(offset + column * sizeof(glm::vec4)));
            }
            glVertexAttribPointer(kColor, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  byteOffset(offset + offsetof(Instance, color)));
            const IndexRange& range = ranges[static_cast<int>(run.kind)];
            glDrawElementsInstanced(GL_TRIANGLES, range.count, GL_UNSIGNED_INT,
                                    byteOffset(range.first * sizeof(std::uint32_t)),
                                    static_cast<GLsizei>(run.count));
        }
    }

    void useMeshProgram(const glm::mat4& viewProjection, const RenderFrame& frame) {
        glUseProgram(meshProgram.id());
        glUniformMatrix4fv(meshProgram.uniform("uViewProjection"), 1, GL_FALSE,
                           glm::value_ptr(viewProjection));
        const glm::vec3 toLight = glm::normalize(-frame.lightDirection);
        glUniform3fv(meshProgram.uniform("uToLight"), 1, glm::value_ptr(toLight));
        const glm::vec3 skyAmbient = 0.34f * glm::mix(glm::vec3(1.0f), glm::vec3(frame.skyColor), 0.5f);
        glUniform3fv(meshProgram.uniform("uSkyAmbient"), 1, glm::value_ptr(skyAmbient));
        glBindVertexArray(meshVao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    }

    void drawShadows(const RenderFrame& frame, const glm::mat4& viewProjection) {
        discs.clear();
        for (const BlobShadow& shadow : frame.shadows)
            discs.emplace_back(shadow.center, shadow.radius);
        glUseProgram(shadowProgram.id());
        glUniformMatrix4fv(shadowProgram.uniform("uViewProjection"), 1, GL_FALSE,
                           glm::value_ptr(viewProjection));
        glUniform1f(shadowProgram.uniform("uLift"), kGroundLift);
        glBindVertexArray(shadowVao);
        glBindBuffer(GL_ARRAY_BUFFER, shadowDiscs);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(discs.size() * sizeof(glm::vec4)), discs.data(),
                     GL_STREAM_DRAW);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(discs.size()));
    }

    void drawLines(const RenderFrame& frame, const glm::mat4& viewProjection) {
        lineVertices.clear();
        const glm::vec3 up(0.0f, 1.0f, 0.0f);
        for (const DrawLine& line : frame.lines) {
            const glm::vec3 along = line.b - line.a;
            const float length = glm::length(along);
            if (length <= 1e-6f)
                continue;
            glm::vec3 side = glm::cross(along, up);
            if (glm::length(side) < 0.1f * length)
                side = glm::cross(along, frame.cameraPosition - line.a);
            if (glm::length(side) <= 1e-6f)
                continue;
            side = glm::normalize(side) * (0.5f * line.width);
            const glm::vec3 lift = up * kGroundLift;
            const glm::vec3 a0 = line.a - side + lift, a1 = line.a + side + lift;
            const glm::vec3 b0 = line.b - side + lift, b1 = line.b + side + lift;
            for (const glm::vec3& p : {a0, a1, b1, a0, b1, b0})
                lineVertices.push_back({p, line.color});
        }
        if (lineVertices.empty())
            return;
        glUseProgram(lineProgram.id());
        glUniformMatrix4fv(lineProgram.uniform("uViewProjection"), 1, GL_FALSE,
                           glm::value_ptr(viewProjection));
        glBindVertexArray(lineVao);
        glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lineVertices.size() * sizeof(LineVertex)),
                     lineVertices.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(lineVertices.size()));
    }

    void draw(const RenderFrame& frame, int width, int height) {
        glViewport(0, 0, width, height);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glClearColor(frame.skyColor.r, frame.skyColor.g, frame.skyColor.b, frame.skyColor.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        const glm::mat4 viewProjection = frame.projection * frame.view;
        gatherInstances(frame, viewProjection);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // A mirrored view (a left-handed world, as the scene's) turns the screen winding of front faces.
        glFrontFace(glm::determinant(glm::mat3(viewProjection)) > 0.0f ? GL_CW : GL_CCW);
        glDisable(GL_BLEND);
        if (!instances.empty()) {
            useMeshProgram(viewProjection, frame);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)),
                         instances.data(), GL_STREAM_DRAW);
            drawRuns(opaqueRuns);
        }

        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -4.0f);
        if (!frame.shadows.empty())
            drawShadows(frame, viewProjection);
        drawLines(frame, viewProjection);
        glDisable(GL_POLYGON_OFFSET_FILL);

        if (!translucentRuns.empty()) {
            glEnable(GL_CULL_FACE);
            useMeshProgram(viewProjection, frame);
            drawRuns(translucentRuns);
        }
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        ui.draw(frame.ui, width, height);
    }
};

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;
Renderer::~Renderer() = default;

Result<Renderer> Renderer::create() {
    auto mesh = ShaderProgram::build("mesh", kMeshVertex, kMeshFragment);
    if (!mesh)
        return Error{mesh.error()};
    auto shadow = ShaderProgram::build("shadow", kShadowVertex, kShadowFragment);
    if (!shadow)
        return Error{shadow.error()};
    auto line = ShaderProgram::build("line", kLineVertex, kLineFragment);
    if (!line)
        return Error{line.error()};
    auto ui = UiOverlay::create();
    if (!ui)
        return Error{ui.error()};
    return Renderer(
        std::make_unique<Impl>(std::move(*mesh), std::move(*shadow), std::move(*line), std::move(*ui)));
}

void Renderer::draw(const RenderFrame& frame, int width, int height) {
    impl_->draw(frame, width, height);
}

void Renderer::finish() {
    glFinish();
}

std::vector<std::uint8_t> Renderer::readPixels(int width, int height) const {
    const auto rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> bottomUp(rowBytes * static_cast<std::size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<std::uint8_t> topDown(bottomUp.size());
    for (int row = 0; row < height; ++row)
        std::copy_n(bottomUp.data() + static_cast<std::size_t>(height - 1 - row) * rowBytes, rowBytes,
                    topDown.data() + static_cast<std::size_t>(row) * rowBytes);
    return topDown;
}

bool Renderer::hasDejaVu() const {
    return impl_->ui.hasDejaVu();
}

} // namespace tz
