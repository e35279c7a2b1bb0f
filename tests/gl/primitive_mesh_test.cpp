/*
 * Builds each listed primitive and checks its vertex and index data directly, with no GL context:
 * extents, unit normals, and triangles wound to agree with their normals.
 */
#include <gtest/gtest.h>

#include "render/primitive_mesh.h"

namespace tz {
namespace {

// Sizes as MeshKind documents them; every triangle must face outwards (counter-clockwise from outside) or
// back-face culling hides it.
TEST(PrimitiveMeshTest, UnitSizedAndWoundOutwards) {
    struct Case {
        MeshKind kind;
        glm::vec3 min, max;
    };
    const Case cases[] = {
        {MeshKind::Box, glm::vec3(-0.5f), glm::vec3(0.5f)},
        {MeshKind::Cylinder, glm::vec3(-0.5f), glm::vec3(0.5f)},
        {MeshKind::Sphere, glm::vec3(-0.5f), glm::vec3(0.5f)},
        {MeshKind::Capsule, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
        {MeshKind::Cone, glm::vec3(-0.5f), glm::vec3(0.5f)},
        {MeshKind::Plane, {-0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind));
        const MeshData mesh = buildPrimitive(c.kind);
        ASSERT_FALSE(mesh.indices.empty());
        ASSERT_EQ(mesh.indices.size() % 3, 0u);
        // Starts inside out so the first vertex replaces both bounds; a mesh without vertices
        // keeps them and fails the extents below.
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (const MeshVertex& v : mesh.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
            ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
        }
        // Round shapes need vertices exactly on the axes: an eight-sided ring turned half a step
        // reaches only 0.5 · cos 22.5° ≈ 0.46.
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(lo[axis], c.min[axis], 1e-5f);
            EXPECT_NEAR(hi[axis], c.max[axis], 1e-5f);
        }
        for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
            const MeshVertex& a = mesh.vertices.at(mesh.indices[i]);
            const MeshVertex& b = mesh.vertices.at(mesh.indices[i + 1]);
            const MeshVertex& d = mesh.vertices.at(mesh.indices[i + 2]);
            // Order gives the sign: edges (0,0,1) and (1,0,0) cross to (0,1,0), facing up. Zero
            // length must be ruled out before normalizing.
            const glm::vec3 face = glm::cross(b.position - a.position, d.position - a.position);
            ASSERT_GT(glm::length(face), 1e-7f) << "degenerate triangle " << i / 3;
            const glm::vec3 normal = glm::normalize(face);
            for (const MeshVertex* v : {&a, &b, &d}) {
                // Smooth normals may lean up to about 78° from the flat face; swapping two indices
                // turns the dot product negative.
                ASSERT_GT(glm::dot(normal, v->normal), 0.2f) << "triangle " << i / 3 << " faces inwards";
            }
        }
    }
}

} // namespace
} // namespace tz
