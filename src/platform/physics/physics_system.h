#pragma once
// The scene's physics: keeps the physics world in step with the scene's colliders, bodies and character
// controllers, and dispatches the world's pair events to behaviours. Runs at the fixed physics step whatever
// the frame time, in phase (1) of the frame, after navigation.
#include "physics/physics_world.h"
#include "platform/object.h"
#include "platform/recycling_heap.h"
#include "platform/scene.h"

#include <unordered_map>
#include <vector>

namespace tz {

class Collider;
class Rigidbody;
class CharacterController;
class GameObject;

class PhysicsSystem final : public SceneService {
  public:
    explicit PhysicsSystem(Scene& scene);
    ~PhysicsSystem() override;

    void attach(Collider& collider);
    void detach(Collider& collider);
    void attach(Rigidbody& body);
    void detach(Rigidbody& body);
    void attach(CharacterController& controller);
    void detach(CharacterController& controller);

    void fixedStep(float dt) override;
    int stepOrder() const override { return 10; }
    void sceneEnding() override;
    PhysicsWorld& world() { return world_; }
    void setLayersCollide(int a, int b, bool collide) { world_.setLayersCollide(a, b, collide); }

  private:
    struct Entry {
        Ref<GameObject> object; ///< the collider's object
        Ref<GameObject> owner;  ///< the object owning its body (may be the same), or none
        Collider* collider;     ///< none for a character controller's capsule
    };
    struct BodyEntry {
        Ref<GameObject> object;
        BodyKind kind;
        BodyId id;
        /// A dynamic body's pose as last written to its object: a different pose there was set by game code,
        /// and the body follows it (a coin placed in a pile, a dung piece put under its animal).
        glm::vec3 writtenPosition{0.0f};
        glm::quat writtenRotation{1, 0, 0, 0};
        /// The body's pose when it was last written: a body the step did not move is not written again.
        Pose readPose;
        /// A kinematic body's object placement as last pushed to the body: one standing still is not pushed.
        std::uint64_t pushed = 0;
        /// The object's placement version when it was last written or checked: an object nobody placed since
        /// is not compared again (a settled pile).
        std::uint64_t writtenVersion = 0;
    };
    /// Whether `object` has an enabled Rigidbody that is not live yet (it goes live later in this
    /// activation).
    static bool bodyGoingLive(const GameObject& object);
    void attachNow(Collider& collider);
    void step(float dt);
    void dispatch(const PairEvent& event);
    void deliver(const Entry& to, GameObject& other, PairEventKind kind);
    /// Re-attaches the live colliders under `root` (a body appeared or went away above them).
    void rebind(GameObject& root);
    BodyId bodyFor(const GameObject& object, GameObject** owner) const;
    /// Records where each entry of `bodies_` from `from` on stands (`bodyEntryOfSlot_`).
    void indexBodies(std::size_t from);
    BodyEntry& entryOf(BodyId body) { return bodies_[bodyEntryOfSlot_[body.index]]; }
    /// A body follows its object placed by code: a kinematic one is pushed there, a dynamic one teleported;
    /// a collider without a body is moved there. For an object placed and the watched objects below it.
    void followPlacement(GameObject& placed);
    void followPlacement(BodyEntry& body);

    Scene& scene_;
    PhysicsWorld world_;
    std::pmr::unordered_map<ColliderId, Entry> colliders_{&recyclingHeap()};
    /// What the physics follows of a watched object (`GameObject::watchPlacement`) when code places it: its
    /// dynamic body, or one of its colliders without a body. Only what code placed is looked at: a settled
    /// pile, a fence or a coin lying still costs a step nothing.
    struct Followed {
        BodyId body;        ///< a dynamic body...
        Collider* collider; ///< ...or a collider without one
        /// The placement version last pushed to a collider: one placed back where it stood is not pushed.
        std::uint64_t pushed = 0;
    };
    std::pmr::unordered_multimap<const GameObject*, Followed> followed_{&recyclingHeap()};
    void follow(GameObject& object, Followed followed);
    /// Forgets `followed` of `object`, if it was followed.
    void unfollow(GameObject& object, const Followed& followed);
    std::vector<BodyEntry> bodies_;
    std::vector<BodyId> kinematic_; ///< The kinematic bodies of `bodies_`.
    /// The place in `bodies_` of each body, by its slot in the world (`BodyId::index`).
    std::vector<std::uint32_t> bodyEntryOfSlot_;
    /// Live colliders waiting for their object's Rigidbody to go live (`attach`).
    std::vector<Collider*> awaitingBody_;
    std::vector<CharacterController*> characters_;
    // Kept between steps so that delivering events needs no memory of its own: this step's events (handlers
    // may add or remove colliders, which changes the world's list) and a stack of the behaviours that hear
    // the event being delivered.
    std::vector<PairEvent> stepEvents_;
    std::vector<Ref<Behaviour>> listeners_;
    std::uint64_t nextSortKey_ = 1;
    bool ending_ = false; // `sceneEnding`: objects only leave.
    float accumulator_ = 0.0f;
};

} // namespace tz
