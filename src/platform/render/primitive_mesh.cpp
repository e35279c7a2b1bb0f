#include "render/primitive_mesh.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

namespace tz {
namespace {

// Columns around the Y axis of the round primitives; enough to look round at phone sizes while a few
// thousand of them stay cheap for a software rasteriser.
constexpr int kSlices = 16;
constexpr int kSphereStacks = 8;
constexpr int kCapStacks = 4; // per hemisphere of the capsule

// A point of a profile in the (radius, y) half-plane, with its normal in that plane.
struct ProfilePoint {
    float radius;
    float y;
    glm::vec2 normal; // (radial, y), unit length
};

// Revolves a smooth profile around the Y axis. The profile runs so that the surface's outside lies to the
// right of it in the (radius, y) plane: top to bottom for a side, centre to rim for a top cap.
void lathe(MeshData& mesh, const std::vector<ProfilePoint>& profile) {
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    const std::uint32_t columns = kSlices + 1;
    for (const ProfilePoint& p : profile) {
        for (std::uint32_t j = 0; j < columns; ++j) {
            const float angle = glm::two_pi<float>() * static_cast<float>(j) / kSlices;
            const float c = std::cos(angle);
            const float s = -std::sin(angle);
            mesh.vertices.push_back(
                {{p.radius * c, p.y, p.radius * s}, {p.normal.x * c, p.normal.y, p.normal.x * s}});
        }
    }
    for (std::uint32_t i = 0; i + 1 < profile.size(); ++i) {
        for (std::uint32_t j = 0; j < kSlices; ++j) {
            const std::uint32_t a = base + i * columns + j; // this ring
            const std::uint32_t b = a + columns;            // next ring
            if (profile[i].radius > 0.0f)
                mesh.indices.insert(mesh.indices.end(), {a, b, a + 1});
            if (profile[i + 1].radius > 0.0f)
                mesh.indices.insert(mesh.indices.end(), {a + 1, b, b + 1});
        }
    }
}

// An axis-aligned square of side 1 centred at `normal * offset`, spanned by u and v with u × v = normal.
void quad(MeshData& mesh, glm::vec3 normal, glm::vec3 u, glm::vec3 v, float offset) {
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    const glm::vec3 centre = normal * offset;
    for (const glm::vec2 corner : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
        mesh.vertices.push_back({centre + 0.5f * (corner.x * u + corner.y * v), normal});
    }
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// A half-circle profile of radius 0.5 from polar angle `from` to `to` (0 = top pole), raised by `lift`.
void appendArc(std::vector<ProfilePoint>& profile, float from, float to, int steps, float lift) {
    for (int i = 0; i <= steps; ++i) {
        const float phi = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
        const float r = std::sin(phi) < 1e-6f ? 0.0f : std::sin(phi); // exactly 0 at the poles
        const float y = std::cos(phi);
        profile.push_back({0.5f * r, 0.5f * y + lift, {r, y}});
    }
}

} // namespace

MeshData buildPrimitive(MeshKind kind) {
    MeshData mesh;
    const glm::vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    const glm::vec2 up(0, 1), down(0, -1), out(1, 0);
    switch (kind) {
    case MeshKind::Box:
        quad(mesh, x, y, z, 0.5f);
        quad(mesh, -x, z, y, 0.5f);
        quad(mesh, y, z, x, 0.5f);
        quad(mesh, -y, x, z, 0.5f);
        quad(mesh, z, x, y, 0.5f);
        quad(mesh, -z, y, x, 0.5f);
        break;
    case MeshKind::Plane:
        quad(mesh, y, z, x, 0.0f);
        break;
    case MeshKind::Cylinder:
        lathe(mesh, {{0.0f, 0.5f, up}, {0.5f, 0.5f, up}});
        lathe(mesh, {{0.5f, 0.5f, out}, {0.5f, -0.5f, out}});
        lathe(mesh, {{0.5f, -0.5f, down}, {0.0f, -0.5f, down}});
        break;
    case MeshKind::Sphere: {
        std::vector<ProfilePoint> profile;
        appendArc(profile, 0.0f, glm::pi<float>(), kSphereStacks, 0.0f);
        lathe(mesh, profile);
        break;
    }
    case MeshKind::Capsule: {
        std::vector<ProfilePoint> profile;
        appendArc(profile, 0.0f, glm::half_pi<float>(), kCapStacks, 0.5f);
        appendArc(profile, glm::half_pi<float>(), glm::pi<float>(), kCapStacks, -0.5f);
        lathe(mesh, profile);
        break;
    }
    case MeshKind::Cone: {
        const glm::vec2 slope = glm::normalize(glm::vec2(1.0f, 0.5f)); // outward normal of a 0.5-over-1 side
        lathe(mesh, {{0.0f, 0.5f, slope}, {0.5f, -0.5f, slope}});
        lathe(mesh, {{0.5f, -0.5f, down}, {0.0f, -0.5f, down}});
        break;
    }
    }
    return mesh;
}

} // namespace tz
