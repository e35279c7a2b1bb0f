/*
 * Registers colliders with the scene's PhysicsSystem as they go live or away, and describes their
 * shapes in world units. The system reads shape() when it attaches a collider, so sizes follow the
 * object's scale at that moment. Absolute values and a small floor keep dimensions above zero, as
 * the physics world asserts.
 */
#include "platform/collider.h"

#include "physics/physics_system.h"
#include "platform/game_object.h"
#include "platform/type_builder.h"

#include <algorithm>
#include <glm/common.hpp>

namespace tz {

TZ_REGISTER_TYPE(BoxCollider, TZ_FIELD(center) TZ_FIELD(isTrigger) TZ_FIELD(size) TZ_ALLOW_MANY)
TZ_REGISTER_TYPE(SphereCollider, TZ_FIELD(center) TZ_FIELD(isTrigger) TZ_FIELD(radius) TZ_ALLOW_MANY)
TZ_REGISTER_TYPE(CapsuleCollider,
                 TZ_FIELD(center) TZ_FIELD(isTrigger) TZ_FIELD(radius) TZ_FIELD(height) TZ_ALLOW_MANY)

void Collider::liveChanged(bool live) {
    PhysicsSystem& physics = gameObject()->scene().service<PhysicsSystem>();
    if (live)
        physics.attach(*this);
    else
        physics.detach(*this);
}

ShapeDesc BoxCollider::shape() const {
    ShapeDesc s;
    s.kind = ShapeKind::Box;
    s.halfExtents = glm::max(glm::abs(size * gameObject()->lossyScale()) * 0.5f, glm::vec3(1e-3f));
    return s;
}

ShapeDesc SphereCollider::shape() const {
    const glm::vec3 k = glm::abs(gameObject()->lossyScale());
    ShapeDesc s;
    s.kind = ShapeKind::Sphere;
    s.radius = std::max(radius * std::max({k.x, k.y, k.z}), 1e-3f);
    return s;
}

ShapeDesc CapsuleCollider::shape() const {
    const glm::vec3 k = glm::abs(gameObject()->lossyScale());
    ShapeDesc s;
    s.kind = ShapeKind::Capsule;
    s.radius = std::max(radius * std::max(k.x, k.z), 1e-3f);
    // Height includes both round ends: radius 0.5 and height 2 at scale (3, 1, 1) give radius 1.5
    // and height 3, a ball.
    s.height = std::max(height * k.y, 2.0f * s.radius);
    return s;
}

} // namespace tz
