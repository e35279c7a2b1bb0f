/*
 * Drives one walk frame by frame. start or toward makes a walk from a goal, and each call of steer
 * then reads the keeper's position, plans a path when due and pushes the stick toward the current
 * corner, until it returns Arrived or GaveUp. In the frame that ends a walk steer sends nothing to
 * the joystick, so letting go of it is left to the caller. Distances are measured on the ground
 * plane, with heights dropped.
 */
#include "app/keeper_steering.h"

#include "app/input_feed.h"
#include "navigation/navigation_system.h"
#include "platform/character_controller.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/kept_objects.h"
#include "platform/log.h"
#include "platform/scene.h"

#include <cstdio>
#include <glm/geometric.hpp>

namespace tz {
namespace {

/// Close enough to a path corner to head for the next one, and to the goal to stop. [Units: m]
constexpr float kCornerReach = 0.35f;
constexpr float kArrival = 0.4f;

/// The object of the scene's first character controller, read every frame of a walk.
GameObject* findKeeper(Scene& scene) {
    GameObject* keeper = nullptr;
    scene.service<KeptObjects<CharacterController>>().forEach([&](GameObject* o) {
        // The loop runs on over all objects, so this test is what keeps the first one.
        if (!keeper)
            keeper = o;
    });
    return keeper;
}

glm::vec3 flat(glm::vec3 v) {
    return {v.x, 0.0f, v.z};
}

} // namespace

// Refuses a command that cannot begin. The position of a named target is read once, here, so the
// walk does not follow an object that moves later.
Result<std::unique_ptr<KeeperSteering>> KeeperSteering::start(Scene& scene, const ScenarioCommand& cmd,
                                                              double now) {
    if (!findKeeper(scene))
        return Error{"walk_to: the level has no keeper (an object with a CharacterController)"};
    if (cmd.kind == ScenarioCommand::Kind::WalkToObject) {
        GameObject* target = nullptr;
        scene.forEachObject([&](GameObject* o) {
            if (!target && o->name == cmd.text && o->activeInHierarchy())
                target = o;
        });
        if (!target)
            return Error{"walk_to: no active object named '" + cmd.text + "'"};
        return toward(target->position(), cmd.text, now);
    }
    char text[64];
    // With %g the point 3.5, -2 reads "(3.5, -2)" in messages.
    std::snprintf(text, sizeof text, "(%g, %g)", static_cast<double>(cmd.a), static_cast<double>(cmd.b));
    return toward({cmd.a, 0.0f, cmd.b}, text, now);
}

std::unique_ptr<KeeperSteering> KeeperSteering::toward(glm::vec3 goal, std::string what, double now) {
    std::unique_ptr<KeeperSteering> walk(new KeeperSteering());
    walk->goal_ = goal;
    walk->what_ = std::move(what);
    walk->startedAt_ = now;
    // One interval in the past, so that the first steer, called with the same or a later time,
    // plans at once.
    walk->plannedAt_ = -kReplan;
    return walk;
}

KeeperSteering::State KeeperSteering::steer(Scene& scene, double now) {
    GameObject* keeper = findKeeper(scene);
    if (!keeper)
        return State::GaveUp;
    const glm::vec3 here = keeper->position();
    // Tested before arrival: a walk past its time gives up even when the keeper stands at the
    // goal.
    if (now - startedAt_ > kPatience) {
        char where[96];
        std::snprintf(where, sizeof where, " at (%.2f, %.2f)", static_cast<double>(here.x),
                      static_cast<double>(here.z));
        notice("walk_to " + what_ + ": gave up after 60 s of game time" + where);
        return State::GaveUp;
    }
    if (now - plannedAt_ >= kReplan) {
        plannedAt_ = now;
        path_.clear();
        // A new path starts from where the keeper is now, so an index into the old one would be
        // meaningless.
        corner_ = 0;
        if (const NavMesh* mesh = scene.service<NavigationSystem>().mesh())
            mesh->findPath(here, goal_, path_);
        // Without a mesh or a path the walk goes straight for the goal. This also keeps the path
        // from being empty, which back() and the corner index below rely on.
        if (path_.empty())
            path_ = {here, goal_};
    }
    // The walk ends at the goal, or at the end of the path when the goal itself cannot be reached.
    const glm::vec3 end = path_.back();
    // The end of the path counts only within 0.2 m, half the reach of the goal itself.
    if (glm::length(flat(goal_ - here)) <= kArrival || glm::length(flat(end - here)) <= kArrival * 0.5f)
        return State::Arrived;
    // Passes several close corners in one frame, but never the last, so the index stays valid. On
    // the straight fallback path the first point is the keeper's own position and is skipped at
    // once.
    while (corner_ + 1 < path_.size() && glm::length(flat(path_[corner_] - here)) <= kCornerReach)
        ++corner_;
    const glm::vec3 toCorner = flat(path_[corner_] - here);
    // On the last corner this distance is also the stick's strength: 2 m gives 1, 0.6 m gives 0.6,
    // and anything below 0.35 m gives 0.35.
    const float distance = glm::length(toCorner);
    if (distance < 1e-4f)
        return State::Walking;
    // Full stick on the way, gentler over the last metre so that the keeper does not overshoot.
    pushStick(scene, toCorner, corner_ + 1 == path_.size() ? std::clamp(distance, 0.35f, 1.0f) : 1.0f);
    return State::Walking;
}

void KeeperSteering::pushStick(const Scene& scene, glm::vec3 toward, float strength) {
    const glm::vec3 ground = flat(toward);
    const float length = glm::length(ground);
    // A direction with no ground part cannot be normalised; the joystick then keeps what it was
    // last given.
    if (length < 1e-4f)
        return;
    glm::vec3 right, up;
    stickAxes(scene, right, up);
    // Made unit length first, so that strength alone, not the distance to the target, sets how far
    // the stick is pushed.
    const glm::vec3 direction = ground / length;
    inputFeed().joystick(glm::vec2(glm::dot(direction, right), glm::dot(direction, up)) * strength);
}

} // namespace tz
