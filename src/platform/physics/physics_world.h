#pragma once
// The physics world: colliders (box, sphere, capsule; solid or trigger) that are static or belong to a
// dynamic or kinematic body, a fixed-step simulation with gravity for dynamic bodies, the touching pairs of
// colliders turned into enter/exit events once per step, and a sliding sweep for the keeper's capsule.
// It knows nothing of game objects: the scene creates colliders and bodies, pushes the poses of body-less
// colliders and kinematic bodies before each step, reads the dynamic bodies' poses after it and dispatches
// the events. Handles are generational: a handle of a removed collider or body is caught by an assert.
// Single-threaded. All lengths in metres, times in seconds.
#include "platform/physics_types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace tz {

// Room a world makes as it is built, so that a zoo in play asks the heap for nothing as its crowd and its
// dung piles grow (level2 with every cage full peaks at 600 objects and 130 touching pairs, the 500-visitor
// workload at 500 touching pairs). Beyond it, the lists grow as they must.
inline constexpr std::size_t kColliderRoom = 1024;
inline constexpr std::size_t kBodyRoom = 512;
inline constexpr std::size_t kTouchingPairRoom = 1024;

struct ColliderDesc {
    ShapeDesc shape{};
    glm::vec3 center{0.0f}; ///< Offset of the shape in the collider's own frame, already scaled. [Units: m]
    bool trigger = false;   ///< A trigger senses overlaps and never pushes anything.
    int layer = 0;          ///< [Limit: 0 .. kLayerCount - 1]
    BodyId body{};          ///< The body it moves with; none (static, moved by `setColliderPose`).
    Pose localPose{}; ///< With a body: the collider frame relative to the body; without: its world pose.
    std::uint64_t sortKey = 0; ///< Stable id given by the scene; orders the events of a step.
};

enum class PairEventKind { TriggerEnter, TriggerExit, ContactEnter, ContactExit };

/// A change in the touching state of two colliders. `first` has the smaller sort key (on a tie, the
/// smaller handle).
struct PairEvent {
    PairEventKind kind;
    ColliderId first;
    ColliderId second;
};

/// The world. Move-only; it owns every Bullet object it creates.
///
/// Pair rules: two colliders touch when their shapes meet or overlap, up to 0.1 mm apart for rounding (a
/// shape wholly inside a trigger touches it). A pair counts only when at least one of the two has a body,
/// the two do not share a body and their layers collide. Each step compares the touching pairs with the
/// previous step's: new pairs raise TriggerEnter (at least one trigger) or ContactEnter, vanished pairs the
/// matching exit. Disabling or removing a collider, or removing a body so that a pair is left with two
/// body-less colliders, drops its pairs without an exit. The touching state is that of the poses at the
/// start of the step (those pushed before it and the dynamic bodies' poses from the step before).
///
/// Dynamic bodies simulate with the union of their enabled solid colliders against other bodies' and static
/// solid colliders; a body's centre of mass is the centre of those colliders, weighed by their volumes, and
/// its velocity is that of its centre of mass. A dynamic body collides with a solid collider
/// when any of its own solid colliders' layers collides with that collider's layer. A dynamic body that stays
/// nearly still for half a second falls asleep; changes to the world around it wake it. One that cannot come
/// to rest (pressed between settled bodies that do not give) settles anyway: a dynamic body that has drifted
/// less than 5 cm over the last two seconds awake (judged at every quarter second, from two seconds after it
/// woke or was placed) settles where it stands. A dynamic body placed (added or given a pose) more than 10 cm
/// deep inside a settled dynamic body settles at once, where it was placed, in the step after; its contacts
/// with settled bodies that came to rest a while before may raise no events, as settled bodies' colliders
/// touch as they did when the later of them settled.
/// Meant for small props on flat ground: a body tossed up to come back down where it left within those two
/// seconds would settle in mid-flight.
class PhysicsWorld {
  public:
    PhysicsWorld();
    PhysicsWorld(PhysicsWorld&&) noexcept;
    PhysicsWorld& operator=(PhysicsWorld&&) noexcept;
    ~PhysicsWorld();

    /// Adds a body without colliders at `pose`. `mass` is read for dynamic bodies only. [Units: kg]
    /// [Limit: dynamic: mass > 0]
    BodyId addBody(BodyKind kind, float mass, const Pose& pose);
    /// Removes a body. Its colliders stay where they are as static colliders, their world pose becoming
    /// their pose for `setColliderPose`.
    void removeBody(BodyId body);
    /// Adds an enabled collider; with a body, its world pose follows the body's.
    ColliderId addCollider(const ColliderDesc& desc);
    void removeCollider(ColliderId collider);
    /// A disabled collider neither touches, pushes, blocks nor simulates; its pairs are dropped without exit.
    void setColliderEnabled(ColliderId collider, bool enabled);
    /// Moves a body-less collider. [Limit: the collider has no body]
    void setColliderPose(ColliderId collider, const Pose& world);
    /// Places a kinematic body (its move since the last step gives its velocity when pushing dynamic
    /// bodies) or teleports a dynamic one, which keeps its velocity.
    void setBodyPose(BodyId body, const Pose& pose);
    Pose bodyPose(BodyId body) const;
    /// False once a dynamic body has settled (asleep or frozen): its pose stays as it is until it wakes.
    bool bodyMoving(BodyId body) const;
    /// The dynamic bodies the last step simulated, those that settled in it included, in slot order: the
    /// only bodies whose poses a step changes (a settled pile is not among them).
    std::span<const BodyId> steppedBodies() const;
    /// [Units: m/s] [Limit: dynamic bodies]
    void setBodyVelocity(BodyId body, glm::vec3 velocity);
    /// Linear velocity of a dynamic body; zero for a kinematic one. [Units: m/s]
    glm::vec3 bodyVelocity(BodyId body) const;
    /// Whether colliders in layers `a` and `b` pair, block and push each other. Default: every pair of
    /// layers collides. A change re-files every object with Bullet: meant for setting the world up (pairs
    /// it parts end with exits at the next step). [Limit: 0 .. kLayerCount - 1]
    void setLayersCollide(int a, int b, bool collide);

    /// Moves a kinematic body by `displacement`, sweeping its first enabled solid collider, which must be a
    /// capsule, and sliding along the solid colliders of other bodies and the static solid colliders in
    /// layers that collide with it; it never passes through them and stops a skin of 1 cm short of them.
    /// Run into squarely (within 25 degrees of the surface's normal) near an edge, with its centre at most a
    /// quarter of its radius behind the edge, it slips sideways past the edge instead of stopping.
    /// Its other colliders are carried along unchecked. A body without an enabled solid collider moves
    /// freely. Returns the body's new position. [Units: m]
    glm::vec3 moveCharacter(BodyId body, glm::vec3 displacement);

    /// Advances the simulation by one fixed step, gravity (0, -9.81, 0), and gathers its events. [Units: s]
    /// [Limit: dt > 0]
    void step(float dt);
    /// The events of the last step: exits first, then enters, each sorted by the first collider's sort key
    /// and then the second's. Valid until the next step; a handle in it may name a collider removed since.
    std::span<const PairEvent> events() const;

    /// The world is about to go with what is in it (its scene ends): colliders and bodies removed from now on
    /// leave without waking or thawing anything and without their pairs' upkeep, so that a scene of
    /// thousands of settled pieces ends at once. Nothing else may be asked of a closed world.
    void close();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tz
