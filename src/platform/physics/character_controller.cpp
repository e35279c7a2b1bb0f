/*
 * Turns a stick position into camera-relative walking on the ground plane. Going live registers
 * the controller with the scene's PhysicsSystem, which gives it a body and calls move at each
 * physics step. There velocity_ eases towards the stick's target, the world sweeps the body along
 * it, and the object takes the resulting position and turns to face its velocity.
 */
#include "platform/character_controller.h"

#include "physics/physics_system.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/prefs.h"
#include "platform/same_math.h"
#include "platform/type_builder.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace tz {

TZ_REGISTER_TYPE(CharacterController,
                 TZ_FIELD(radius) TZ_FIELD(height) TZ_FIELD(center) TZ_FIELD(moveSpeed) TZ_FIELD(acceleration)
                     TZ_FIELD(deceleration) TZ_FIELD(turnSpeed) TZ_FIELD(capsuleLayer))

void CharacterController::liveChanged(bool live) {
    PhysicsSystem& physics = gameObject()->scene().service<PhysicsSystem>();
    if (live)
        physics.attach(*this);
    else
        physics.detach(*this);
}

void stickAxes(const Scene& scene, glm::vec3& right, glm::vec3& up) {
    right = {1, 0, 0};
    up = {0, 0, 1};
    const Camera* camera = Camera::main(scene);
    if (!camera)
        return;
    const glm::quat r = camera->gameObject()->rotation();
    glm::vec3 f = r * glm::vec3(0, 0, 1);
    f.y = 0;
    if (glm::length(f) < 1e-4f)
        f = r * glm::vec3(0, 1, 0), f.y = 0; // looking straight down
    if (glm::length(f) < 1e-4f)
        return;
    up = glm::normalize(f);
    // With up at (0, 0, 1) this gives (1, 0, 0), the same axes as without a camera.
    right = glm::vec3(up.z, 0, -up.x); // up turned 90 degrees clockwise seen from above
}

namespace {

glm::vec3 moveTowards(glm::vec3 from, glm::vec3 to, float maxStep) {
    const glm::vec3 d = to - from;
    const float length = glm::length(d);
    return length <= maxStep || length < 1e-6f ? to : from + d / length * maxStep;
}

} // namespace

void CharacterController::move(PhysicsWorld& world, glm::vec2 stick, float dt) {
    if (!isActiveAndEnabled() || !body_)
        return;
    GameObject& o = *gameObject();
    glm::vec3 right, up;
    stickAxes(o.scene(), right, up);
    const float factor = prefs().getFloat(kSpeedFactorKey, kSpeedFactorDefault);
    const glm::vec3 target = (right * stick.x + up * stick.y) * moveSpeed * factor;
    const float rate = glm::length(target) >= glm::length(velocity_) ? acceleration : deceleration;
    // A factor of 2 doubles both target and rate, so full speed takes as long to reach; at 0.5
    // only the target shrinks.
    velocity_ = moveTowards(velocity_, target, rate * std::max(factor, 1.0f) * dt);

    // Game code may have placed the keeper (a teleport): the body follows the transform first.
    const glm::vec3 here = o.position();
    if (glm::distance(world.bodyPose(body_).position, here) > 1e-4f)
        world.setBodyPose(body_, {here, o.rotation()});
    const glm::vec3 moved = world.moveCharacter(body_, velocity_ * dt);
    o.setPosition(moved);

    if (glm::length(velocity_) > 0.05f) {
        const glm::quat want = glm::quatLookAtLH(glm::normalize(velocity_), glm::vec3(0, 1, 0));
        const glm::quat have = o.rotation();
        const float angle = glm::degrees(same::angle(glm::inverse(have) * want));
        const float step = turnSpeed * dt;
        // At 360 degrees per second and a 1/60 s step, a 90 degree turn advances by 6/90 of the
        // way. A zero angle takes the first case and is never divided by.
        o.setRotation(angle <= step ? want : same::slerp(have, want, step / angle));
        // The position check above ignores rotation, so the turn has to be pushed to the body
        // here.
        world.setBodyPose(body_, {moved, o.rotation()});
    }
}

} // namespace tz
