#pragma once
// A physics body. Dynamic bodies fall and are pushed, and move their object; kinematic ones follow their
// object's transform and push dynamic ones. Removing the component at run time removes the body; its
// colliders stay, static.
#include "platform/component.h"
#include "platform/physics_types.h"

#include <optional>

namespace tz {

std::optional<BodyKind> parseEnum(std::string_view name, BodyKind*);
std::string_view enumName(BodyKind kind);

class Rigidbody final : public Component {
    TZ_COMPONENT(Rigidbody)
  public:
    BodyKind kind = BodyKind::Dynamic;
    /// [Units: kg] [Limit: > 0]
    float mass = 1.0f;

    BodyId id() const { return id_; }

  protected:
    void liveChanged(bool live) override;

  private:
    friend class PhysicsSystem;
    BodyId id_{};
};

} // namespace tz
