#pragma once
// The keeper's walking controller: a capsule on a kinematic body that walks over the ground from the
// joystick's two-dimensional input, accelerating and decelerating towards its target velocity, sliding along
// solid colliders and never passing through them, slipping past the edge of one it walks squarely into
// beside a gap (a fence end by a cage's opening), and turning to face where it walks. Joystick up is the
// camera's forward on the ground. At every movement step it reads the stored speed factor as a decimal and
// multiplies the target planar velocity by it, so a speed upgrade takes effect at the next step.
#include "platform/component.h"
#include "platform/physics_types.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace tz {

class Scene;
class PhysicsWorld;

/// The ground directions of joystick right and joystick up: the main camera's, flattened onto the ground
/// (the world's +X and +Z without a camera). Unit vectors.
void stickAxes(const Scene& scene, glm::vec3& right, glm::vec3& up);

/// The stored speed factor read at every movement step, and the default it is read with.
inline constexpr const char* kSpeedFactorKey = "PlayerCurrentSpeed";
inline constexpr float kSpeedFactorDefault = 2.0f;

class CharacterController final : public Component {
    TZ_COMPONENT(CharacterController)
  public:
    /// Capsule, in the object's local space (the object's origin at the feet). [Units: m]
    float radius = 0.35f;
    float height = 1.8f;
    glm::vec3 center{0.0f, 0.9f, 0.0f};
    /// Planar speed at full stick before the stored factor. [Units: m/s]
    float moveSpeed = 1.6f;
    /// Rate of change of the planar velocity towards the target while walking / while stopping. [Units: m/s²]
    float acceleration = 24.0f;
    float deceleration = 30.0f;
    /// [Units: degrees/s]
    float turnSpeed = 900.0f;
    /// Layer of the capsule. [Limit: 0 .. 31]
    int capsuleLayer = 0;

    /// Planar velocity after the last step. [Units: m/s]
    glm::vec3 velocity() const { return velocity_; }
    /// Moves the controller for one step of `dt` seconds with the steering input `stick` (length <= 1).
    void move(PhysicsWorld& world, glm::vec2 stick, float dt);
    BodyId body() const { return body_; }
    ColliderId capsule() const { return capsule_; }

  protected:
    void liveChanged(bool live) override;

  private:
    friend class PhysicsSystem;
    glm::vec3 velocity_{0.0f};
    BodyId body_{};
    ColliderId capsule_{};
};

} // namespace tz
