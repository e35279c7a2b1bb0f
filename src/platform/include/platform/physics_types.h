#pragma once
// The physics world's vocabulary as the game sees it: placements, shapes, kinds of body, layers and the
// handles of bodies and colliders. The world itself lives behind the physics backend.
#include "platform/handle.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace tz {

/// A rigid placement in the world or relative to a body.
struct Pose {
    glm::vec3 position{0.0f};       ///< [Units: m]
    glm::quat rotation{1, 0, 0, 0}; ///< Unit quaternion (w, x, y, z).
};

enum class ShapeKind { Box, Sphere, Capsule };

/// A collider's shape in its own frame, already scaled. Only the fields of its kind are read.
struct ShapeDesc {
    ShapeKind kind = ShapeKind::Box;
    glm::vec3 halfExtents{0.5f}; ///< Box. [Units: m] [Limit: > 0]
    float radius = 0.5f;         ///< Sphere and capsule. [Units: m] [Limit: > 0]
    float height = 2.0f; ///< Capsule: total height along local Y, caps included. [Units: m] [Limit: > 0]
};

enum class BodyKind {
    Dynamic,   ///< Moved by the simulation: gravity and collision response against solid colliders.
    Kinematic, ///< Moved only by `setBodyPose` and `moveCharacter`; pushes dynamic bodies, is never pushed.
};

/// Handle of a body; a default one is none.
using BodyId = Handle<struct BodyTag>;
/// Handle of a collider; a default one is none.
using ColliderId = Handle<struct ColliderTag>;

/// Number of collision layers; layers are numbered 0 .. kLayerCount - 1.
inline constexpr int kLayerCount = 32;

} // namespace tz
