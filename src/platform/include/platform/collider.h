#pragma once
// Colliders: boxes, spheres and capsules, solid or triggers, on any object. A collider belongs to the body
// of the nearest object at or above it with a Rigidbody or a CharacterController, and moves with it; one
// without a body is static and follows its object's transform. Its shape takes the object's scale when it
// becomes live. Its events (trigger-enter/exit, contact-enter/exit, with the other collider's object) go to
// the behaviours of its own object and of its body's owner.
#include "platform/component.h"
#include "platform/physics_types.h"

#include <glm/vec3.hpp>

namespace tz {

class Collider : public Component {
  public:
    /// Centre of the shape in the object's local space. [Units: local units]
    glm::vec3 center{0.0f};
    /// A trigger senses overlaps and never pushes anything.
    bool isTrigger = false;

    /// The shape in world units, for the object's current scale.
    virtual ShapeDesc shape() const = 0;
    ColliderId id() const { return id_; }

  protected:
    void liveChanged(bool live) override;

  private:
    friend class PhysicsSystem;
    ColliderId id_{};
};

class BoxCollider final : public Collider {
    TZ_COMPONENT(BoxCollider)
  public:
    /// Full size along the local axes. [Units: local units] [Limit: > 0]
    glm::vec3 size{1.0f};
    ShapeDesc shape() const override;
};

class SphereCollider final : public Collider {
    TZ_COMPONENT(SphereCollider)
  public:
    /// [Units: local units] [Limit: > 0]
    float radius = 0.5f;
    ShapeDesc shape() const override;
};

class CapsuleCollider final : public Collider {
    TZ_COMPONENT(CapsuleCollider)
  public:
    /// Along the local Y axis; height includes the caps. [Units: local units] [Limit: > 0]
    float radius = 0.5f;
    float height = 2.0f;
    ShapeDesc shape() const override;
};

} // namespace tz
