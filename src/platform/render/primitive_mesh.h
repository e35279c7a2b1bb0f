#pragma once
// Vertex data of the built-in primitives (see MeshKind for their sizes), built on the CPU once per renderer.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render_frame.h"

namespace tz {

struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal; ///< Unit length, pointing out of the surface.
};

/// Triangles wound counter-clockwise seen from outside (the front face in OpenGL's default convention).
struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
};

MeshData buildPrimitive(MeshKind kind);

} // namespace tz
