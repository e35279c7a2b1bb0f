#include "physics/physics_world.h"

#include "physics/bullet_parts.h"
#include "physics/shape_touch.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkConvexCast.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <btBulletDynamicsCommon.h>

#include "platform/recycling_heap.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <iterator>
#include <optional>
#include <tuple>
#include <vector>

namespace tz {
namespace {

// Every collider is one zero-mass btRigidBody in the dynamics world: static for a body-less collider,
// kinematic (moved by code) for a collider with a body. Static and kinematic solid colliders also give
// collision response, so they stop and push dynamic bodies. A dynamic body is a second btRigidBody at its
// centre of mass with its enabled solid colliders' shapes (a compound of them, or the one shape) that does
// the simulating; its colliders' objects follow it without response. One overlap filter decides every pair
// the broadphase finds. Pairs of two colliders need no contact points, only whether they touch: the near
// callback answers that with the exact overlap tests of shape_touch.h instead of Bullet's narrowphase, whose
// GJK is slow for capsules and boxes, keeps stale points and loses precision against large boxes. Simulated
// pairs go on to Bullet.
//
// A settled dynamic body whose objects have no pair left in Bullet's pair cache is parked: it and its
// colliders leave Bullet's world for a tree of our own, so that Bullet's walks over every object (islands,
// bounds, kinematic state) no longer meet the hundreds of pieces of a zoo nobody cleans. Bullet finds an
// object's new pairs only where the broadphase files or moves its bounds; there the broadphase asks the tree
// first, and the parked bodies the bounds reach rejoin the world (still frozen) in time to be found.

constexpr float kGravity = -9.81f;  // [Units: m/s^2]
constexpr float kSkin = 0.01f;      // Gap a swept capsule keeps from what it hits. [Units: m]
constexpr float kMinMove = 1e-5f;   // Shorter moves are not swept. [Units: m]
constexpr int kSlideIterations = 4; // Sweeps per moveCharacter call.
constexpr float kGrazing = 1e-3f;   // Below this cosine a surface already touched is slid along freely.
// A capsule that runs into a surface this squarely (the cosine between its move and the surface's normal)
// would keep less than sin(25 degrees) of its move by sliding: it slips sideways past the obstacle's edge
// instead when its centre is at most a quarter of its radius behind that edge, as a player steering at a
// gap means to walk through it and not into the post beside it.
constexpr float kHeadOn = 0.906f;
constexpr int kSlipProbes = 5; // Sideways offsets tried on each side, a quarter radius apart.
// A dynamic body this long below Bullet's rest speeds falls asleep. Half a second, not Bullet's two: a zoo of
// settled dung piles is mostly asleep, and a falling or sliding piece never stays that slow for so long.
constexpr btScalar kSleepDelay = 0.5f; // [Units: s]
// A dynamic body that has drifted less than this distance over the last window awake is frozen where it
// stands: a piece dropped into a pile and pressed between frozen pieces is pushed back and forth against them
// by the solver and never falls below Bullet's rest speeds (it jitters over a centimetre or two). A falling
// or sliding piece covers far more; a prop on flat ground is never tossed up to come back down where it left.
// Judged at every eighth of a window, so that a piece that fell onto a pile and jitters there settles a
// window after it landed, not at the end of a second window that began while it fell.
constexpr btScalar kRestlessWindow = 2.0f; // [Units: s]
constexpr btScalar kRestlessDrift = 0.05f; // [Units: m]
constexpr int kRestlessSamples = 8;        // Positions kept over a window, one at each eighth of it.
// A trigger without a body that has stood still with no pair for this many steps is parked (`listToPark`): a
// second, so that a zone visitors keep walking through stays in the world, where Bullet keeps its pairs,
// while a coin lying in a pile for minutes leaves it. (Three steps would do for Bullet: by then it holds the
// trigger in its exact bounds, and its next move makes Bullet look for its pairs again.)
constexpr std::uint64_t kStillBeforeParking = 60;
// A body placed by code whose filed bounds find it deeper than this inside a frozen body is frozen at once,
// where it was placed. An animal's dung point lies inside the pile the animal stands in once the pile is
// taller than it: the new piece, pressed among pieces that do not give, would only be shoved back and forth
// (and down through the ground) until the restless rule froze it two seconds later. A piece landing on a pile
// or laid on one sinks in by millimetres, and one falling fast by a few centimetres in a step.
constexpr btScalar kPlacedInside = 0.1f; // [Units: m]
constexpr std::uint32_t kAllLayers = ~0u;
constexpr int kColliderTag = 1; // Bullet user index 2 of a collider's object...
constexpr int kBodyTag = 2;     // ...and of a dynamic body's simulated object.

btVector3 toBt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
glm::vec3 toGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btTransform toBt(const Pose& p) {
    return btTransform(btQuaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w),
                       toBt(p.position));
}
Pose toPose(const btTransform& t) {
    const btQuaternion q = t.getRotation();
    return {toGlm(t.getOrigin()), glm::quat(q.w(), q.x(), q.y(), q.z())};
}
bool operator==(const Pose& a, const Pose& b) {
    return a.position == b.position && a.rotation == b.rotation;
}
std::uint32_t layerBit(int layer) {
    return 1u << layer;
}

std::unique_ptr<btConvexInternalShape> makeShape(const ShapeDesc& s) {
    switch (s.kind) {
    case ShapeKind::Box: {
        assert(s.halfExtents.x > 0 && s.halfExtents.y > 0 && s.halfExtents.z > 0 &&
               "box half extents must be > 0");
        auto box = std::make_unique<btBoxShape>(toBt(s.halfExtents));
        // Bullet rounds a box's edges by its margin; keep that inside small boxes.
        const float smallest = std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
        box->setMargin(std::min(box->getMargin(), 0.5f * smallest));
        return box;
    }
    case ShapeKind::Sphere:
        assert(s.radius > 0 && "sphere radius must be > 0");
        return std::make_unique<btSphereShape>(s.radius);
    case ShapeKind::Capsule:
        assert(s.radius > 0 && s.height > 0 && "capsule radius and height must be > 0");
        return std::make_unique<btCapsuleShape>(s.radius, std::max(0.0f, s.height - 2 * s.radius));
    }
    assert(false && "unknown shape kind");
    return nullptr;
}

btScalar shapeVolume(const ShapeDesc& s) {
    constexpr btScalar kBall = 4.0f / 3.0f * SIMD_PI;
    switch (s.kind) {
    case ShapeKind::Box:
        return 8 * s.halfExtents.x * s.halfExtents.y * s.halfExtents.z;
    case ShapeKind::Sphere:
        return kBall * s.radius * s.radius * s.radius;
    case ShapeKind::Capsule:
        return SIMD_PI * s.radius * s.radius * std::max(0.0f, s.height - 2 * s.radius) +
               kBall * s.radius * s.radius * s.radius;
    }
    assert(false && "unknown shape kind");
    return 0;
}

} // namespace

/// A rotation's matrix, kept while the rotation stays the same: the poses pushed each step mostly move a
/// visitor without turning it, and turning a quaternion into a matrix is a sixth of placing a collider.
class RotationMatrix {
  public:
    const btMatrix3x3& of(const glm::quat& rotation) {
        if (rotation != rotation_) {
            rotation_ = rotation;
            matrix_.setRotation(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w));
        }
        return matrix_;
    }

  private:
    glm::quat rotation_{1, 0, 0, 0};
    btMatrix3x3 matrix_ = btMatrix3x3::getIdentity();
};

struct PhysicsWorld::Impl final : BoundsListener {
    /// A collider's shape frame relative to its body, or to the world without a body (`shapeFrame`), kept
    /// while the collider's local pose stays the same.
    struct LocalFrame {
        Pose pose;
        RotationMatrix basis; // of `pose`: a visitor's trigger, a collider without a body, mostly walks on
        btTransform frame = btTransform::getIdentity();
        bool turned = false; // the frame rotates the shape; otherwise it only shifts it
        bool known = false;  // `frame` is that of `pose`
    };
    struct Collider {
        ColliderDesc desc;
        std::unique_ptr<btConvexInternalShape> shape;
        std::unique_ptr<btRigidBody> object; // In the Bullet world while enabled.
        bool enabled = true;
        std::uint64_t placedInStep = 0; // The step during or before which it last moved or joined the world.
        // The colliders it touches in pairs kept out of Bullet's pair cache (`settle`): each such pair is
        // listed at both of its colliders, which a settled piece has a few of.
        std::pmr::vector<ColliderId> restingWith{&recyclingHeap()};
        LocalFrame local; // Of `place`.
        // A trigger without a body parks like a frozen body (`parkTrigger`): listed to be parked, or parked.
        bool parkCandidate = false;
        std::uint64_t pairedInStep = 0; // The last step after which a listed one still had a pair.
        btDbvtNode* parkedLeaf = nullptr;

        bool solid() const { return !desc.trigger; }
        bool parksAlone() const { return desc.trigger && !desc.body; }
    };
    struct Body {
        BodyKind kind = BodyKind::Kinematic;
        float mass = 0;
        Pose pose; // Kinematic bodies; a dynamic body's pose lives in `rigid`.
        std::pmr::vector<std::uint32_t> colliders{&recyclingHeap()}; // Slots, in the order they were added.
        // Dynamic bodies only:
        // The enabled solid colliders about the centre of mass; none when a single collider's shape is
        // centred there, which then simulates alone.
        std::unique_ptr<btCompoundShape> compound;
        std::unique_ptr<btRigidBody> rigid; // At the centre of mass, `massCentre` from the body's origin.
        btVector3 massCentre{0, 0, 0};      // In the body's frame: the centre of its solid colliders.
        std::uint32_t solidLayers = 0;      // Layers of the enabled solid colliders.
        std::uint32_t collidesWith = 0;     // Layers that collide with any of them.
        bool frozen = false;                // Settled: in the world as a static object (`freeze`)...
        btDbvtNode* parkedLeaf = nullptr;   // ...or out of it, parked (`park`).
        RotationMatrix basis;               // Of `pose`, for `place`.
        // Where the body stood at each eighth of the last restless window (`stuckAwake`), the oldest at
        // `restlessNext` once `restlessSeen` reaches kRestlessSamples, and the time since the newest.
        std::array<btVector3, kRestlessSamples> restlessTrail = startingTrail();
        int restlessNext = 0;
        int restlessSeen = 0;
        btScalar restlessFor = 0;  // [Units: s]
        bool placedByCode = false; // New or teleported since the last step (`placedInsideFrozen`), at
        btTransform placedAt = btTransform::getIdentity(); // this simulated frame...
        bool placedInside = false; // ...and found deep inside a frozen body as its bounds were filed.
    };
    static std::array<btVector3, kRestlessSamples> startingTrail() {
        std::array<btVector3, kRestlessSamples> trail;
        trail.fill(btVector3(0, 0, 0));
        return trail;
    }
    struct Pair {
        std::uint64_t firstKey, secondKey;
        ColliderId first, second;

        // Always inlined, as the few small helpers of every step's pair tests below: this file is large
        // enough that GCC stops inlining them on its own, which costs a tenth of a crowded step.
        [[gnu::always_inline]] auto order() const { return std::tie(firstKey, secondKey, first, second); }
        [[gnu::always_inline]] bool operator<(const Pair& o) const { return order() < o.order(); }
        bool operator==(const Pair& o) const { return first == o.first && second == o.second; }
    };
    struct PairFilter final : btOverlapFilterCallback {
        explicit PairFilter(const Impl& impl) : impl(impl) {}
        bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
            return impl.shouldPair(*static_cast<const btCollisionObject*>(a->m_clientObject),
                                   *static_cast<const btCollisionObject*>(b->m_clientObject));
        }
        const Impl& impl;
    };
    /// Collects the solid colliders that may block a mover within a box of the world, into a list kept
    /// between sweeps (the keeper sweeps every frame it walks).
    struct Blockers final : btBroadphaseAabbCallback {
        Blockers(const Impl& impl, const Collider& mover, std::vector<const Collider*>& found)
            : impl(impl), mover(mover), found(found) {
            found.clear();
        }
        bool process(const btBroadphaseProxy* proxy) override {
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (object->getUserIndex2() == kColliderTag) {
                const Collider& other = impl.colliders.at(object->getUserIndex());
                if (other.solid() && other.desc.body != mover.desc.body &&
                    impl.layersCollide(other.desc.layer, mover.desc.layer)) {
                    found.push_back(&other);
                }
            }
            return true;
        }
        const Impl& impl;
        const Collider& mover;
        std::vector<const Collider*>& found;
    };
    /// Counts each object's pairs in Bullet's pair cache, told by the cache of every pair it adds or removes.
    struct PairCounter final : btOverlappingPairCallback {
        btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override {
            countPair(*a, 1);
            countPair(*b, 1);
            return nullptr;
        }
        void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher*) override {
            countPair(*a, -1);
            countPair(*b, -1);
            return nullptr;
        }
        void removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*) override {}
    };
    /// Gathers the frozen bodies in the world whose bounds a box reaches.
    struct FrozenWithin final : btBroadphaseAabbCallback {
        explicit FrozenWithin(std::vector<std::uint32_t>& found) : found(found) {}
        bool process(const btBroadphaseProxy* proxy) override {
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (object->getUserIndex2() == kBodyTag && object->isStaticObject())
                found.push_back(static_cast<std::uint32_t>(object->getUserIndex()));
            return true;
        }
        std::vector<std::uint32_t>& found;
    };
    /// The layers of what is parked, gathered as bodies park and forgotten when the last one leaves: an
    /// object that pairs with none of them (a visitor, an animal walking over a settled pile) need not
    /// look among the parked bodies at every move.
    struct ParkedLayers {
        std::uint32_t colliders = 0;    // The layers of parked bodies' enabled colliders...
        std::uint32_t solid = 0;        // ...their bodies' `solidLayers`...
        std::uint32_t collidesWith = 0; // ...and their bodies' `collidesWith`.
    };
    /// Appends to `found` the slots held by the leaves of a tree of parked objects (bodies or triggers)
    /// whose bounds `volume` reaches.
    static void gatherParked(const btDbvt& tree, const btDbvtVolume& volume,
                             std::vector<std::uint32_t>& found) {
        struct Gather final : btDbvt::ICollide {
            explicit Gather(std::vector<std::uint32_t>& found) : found(found) {}
            void Process(const btDbvtNode* leaf) override {
                found.push_back(static_cast<std::uint32_t>(leaf->dataAsInt));
            }
            std::vector<std::uint32_t>& found;
        };
        if (!tree.m_root)
            return;
        Gather gather(found);
        tree.collideTV(tree.m_root, volume, gather);
    }
    struct Hit {
        btScalar fraction = 1;
        btVector3 normal{0, 0, 0}; // From the surface hit towards the mover.
    };

    // Bullet's world takes out what is left in it one object at a time: with no pair left, without a walk
    // over every pair for each.
    ~Impl() { dropAllPairs(); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    Impl() {
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&pairCounter);
        dispatcher.setNearCallback(&nearCallback);
        world.setForceUpdateAllAabbs(false);
        world.setGravity(btVector3(0, kGravity, 0));
        // What the solver settles is loose pieces lying on the ground or on each other, never a tall stack
        // or a joint: half of Bullet's ten iterations rest them as well, for half the solver's cost.
        world.getSolverInfo().m_numIterations = 5;
        // Bullet's sleep delay is one setting for the whole program, set once: a level loading in the
        // background builds its world while the shown level's world steps.
        [[maybe_unused]] static const bool sleepDelaySet = [] {
            gDeactivationTime = kSleepDelay;
            return true;
        }();
        layerMasks.fill(kAllLayers);
        for (std::vector<Pair>* pairs :
             {&touching, &current, &fresh, &parted, &scratch, &reawakened, &returning})
            pairs->reserve(kTouchingPairRoom);
        settling.reserve(kTouchingPairRoom);
        events.reserve(kTouchingPairRoom);
        sweepBlockers.reserve(kTouchingPairRoom);
        for (std::vector<std::uint32_t>* slots : {&thawing, &unsettled, &parkable, &reached, &reachedInside,
                                                  &nearby, &parkableTriggers, &reachedTriggers})
            slots->reserve(kBodyRoom);
        rejoined.reserve(kTouchingPairRoom);
        stepped.reserve(kBodyRoom);
        colliders.reserve(kColliderRoom);
        bodies.reserve(kBodyRoom);
    }

    bool layersCollide(int a, int b) const { return (layerMasks[a] & layerBit(b)) != 0; }
    Body& bodyOf(const Collider& c) { return bodies.get(c.desc.body); }
    const Body& bodyOf(const Collider& c) const { return bodies.get(c.desc.body); }
    bool onDynamicBody(const Collider& c) const { return c.desc.body && bodyOf(c).kind == BodyKind::Dynamic; }

    bool shouldPair(const btCollisionObject& a, const btCollisionObject& b) const {
        const bool aIsCollider = a.getUserIndex2() == kColliderTag;
        const bool bIsCollider = b.getUserIndex2() == kColliderTag;
        if (aIsCollider && bIsCollider) {
            const Collider& ca = colliders.at(a.getUserIndex());
            const Collider& cb = colliders.at(b.getUserIndex());
            // Two colliders of frozen bodies touch as they did when the second froze (a resting pair is
            // listed at both), and neither moves until its body thaws, which files its colliders anew.
            return ca.desc.body != cb.desc.body && layersCollide(ca.desc.layer, cb.desc.layer) &&
                   !(ca.desc.body && cb.desc.body && onFrozenBody(ca) && onFrozenBody(cb));
        }
        // A body's own pair carries no events, only its simulation: a frozen body (a static object) needs
        // none with another frozen body or a collider without a body, which neither move. Such pairs would
        // only come and go again whenever a new piece brings the parked pieces around it back into the world.
        // What moves either (a thaw, a collider moved by code, which wakes the bodies near it) files it anew.
        if (!aIsCollider && !bIsCollider) {
            const Body& ba = bodies.at(a.getUserIndex());
            const Body& bb = bodies.at(b.getUserIndex());
            return !(a.isStaticObject() && b.isStaticObject()) && (ba.collidesWith & bb.solidLayers) != 0;
        }
        const btCollisionObject& bodyObject = aIsCollider ? b : a;
        const Body& body = bodies.at(bodyObject.getUserIndex());
        const Collider& c = colliders.at((aIsCollider ? a : b).getUserIndex());
        return c.solid() && !onDynamicBody(c) && !(bodyObject.isStaticObject() && !c.desc.body) &&
               (body.collidesWith & layerBit(c.desc.layer)) != 0;
    }

    [[gnu::always_inline]] btTransform bodyTransform(const Body& b) const {
        return b.kind == BodyKind::Dynamic ? dynamicFrame(b) : toBt(b.pose);
    }
    /// A dynamic body's frame: its simulated frame, which is at its centre of mass, moved back to its origin.
    [[gnu::always_inline]] static btTransform dynamicFrame(const Body& b) {
        const btTransform& simulated = b.rigid->getWorldTransform();
        return btTransform(simulated.getBasis(), simulated.getOrigin() - simulated.getBasis() * b.massCentre);
    }
    /// The shape's frame relative to the collider's body, or to the world without a body.
    [[gnu::always_inline]] static btTransform shapeFrame(const Collider& c) {
        return toBt(c.desc.localPose) * btTransform(btQuaternion::getIdentity(), toBt(c.desc.center));
    }
    void place(Collider& c) {
        const btTransform frame = placedFrame(c);
        if (frame == c.object->getWorldTransform())
            return; // a visitor standing still keeps its pairs' last results
        c.object->setWorldTransform(frame);
        c.placedInStep = stepCount;
        if (c.object->getBroadphaseHandle() != nullptr) // the step updates only dynamic bodies' bounds
            updateBounds(c);
        listToPark(c);
        if (!c.restingWith.empty())
            returnRestingPairs(idOf(c), true);
    }
    /// The world frame of a collider's shape: `shapeFrame` carried by its body's pose. The same as building
    /// both transforms from their poses, without the matrices that have not changed since the last call.
    btTransform placedFrame(Collider& c) {
        LocalFrame& local = c.local;
        if (!local.known || !(local.pose == c.desc.localPose)) {
            local.known = true;
            local.pose = c.desc.localPose;
            // `shapeFrame`, from the rotation's matrix kept while it stays the same.
            const btTransform pose(local.basis.of(local.pose.rotation), toBt(local.pose.position));
            local.frame = btTransform(pose.getBasis(), pose(toBt(c.desc.center)));
            local.turned = c.desc.localPose.rotation != glm::quat(1, 0, 0, 0);
        }
        if (!c.desc.body)
            return local.frame;
        Body& b = bodyOf(c);
        const btTransform body = b.kind == BodyKind::Dynamic
                                     ? dynamicFrame(b)
                                     : btTransform(b.basis.of(b.pose.rotation), toBt(b.pose.position));
        return local.turned ? body * local.frame
                            : btTransform(body.getBasis(), body(local.frame.getOrigin()));
    }
    /// Bullet's `updateSingleAabb` for a collider's object, which is static or kinematic: the shape's bounds
    /// widened by Bullet's contact threshold. A capsule's bounds without the virtual call.
    void updateBounds(const Collider& c) {
        const btTransform& frame = c.object->getWorldTransform();
        btVector3 lo, hi;
        if (c.desc.shape.kind == ShapeKind::Capsule)
            static_cast<const btCapsuleShape&>(*c.shape).btCapsuleShape::getAabb(frame, lo, hi);
        else
            c.shape->getAabb(frame, lo, hi);
        const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                                  gContactBreakingThreshold);
        lo -= threshold;
        hi += threshold;
        if (!c.object->isStaticObject() && (hi - lo).length2() >= btScalar(1e12)) {
            world.updateSingleAabb(c.object.get()); // Bullet takes such a moving object out of the simulation
            return;
        }
        broadphase.setAabb(c.object->getBroadphaseHandle(), lo, hi, &dispatcher);
    }
    void placeColliders(const Body& b) {
        for (std::uint32_t index : b.colliders) {
            place(colliders.at(index));
        }
    }

    void addToWorld(Collider& c) {
        int flags =
            c.desc.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        if (c.desc.trigger || onDynamicBody(c)) {
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        }
        c.object->setCollisionFlags(flags);
        // Moved by code: never asleep, or its pairs with sleeping dynamic bodies would be skipped. Static
        // colliders sleep, so that the step leaves their bounds alone; `setColliderPose` updates them.
        c.object->forceActivationState(c.desc.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        place(c);
        c.placedInStep = stepCount; // its pairs are new, or were dropped while it was out of the world
        // A kinematic object's velocity is its move since the last step: it starts still.
        c.object->setInterpolationWorldTransform(c.object->getWorldTransform());
        world.addRigidBody(c.object.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
        listToPark(c);
    }

    /// Rebuilds a dynamic body's simulated shape, mass properties and filter layers from its colliders.
    void rebuild(Body& b) {
        const bool thawing = b.frozen;
        world.removeRigidBody(b.rigid.get());
        b.solidLayers = 0;
        const btTransform frame = dynamicFrame(b);
        const btVector3 previousCentre = b.massCentre;
        // The centre of mass is the centre of the solid colliders, weighed by their volumes, as if each
        // were of the same density: a box lying on its base turns about its middle, not about its base.
        btVector3 weighted(0, 0, 0);
        btScalar volume = 0;
        const Collider* single = nullptr;
        int solids = 0;
        for (std::uint32_t index : b.colliders) {
            const Collider& c = colliders.at(index);
            if (c.enabled && c.solid()) {
                const btScalar v = shapeVolume(c.desc.shape);
                weighted += shapeFrame(c).getOrigin() * v;
                volume += v;
                single = &c;
                ++solids;
                b.solidLayers |= layerBit(c.desc.layer);
            }
        }
        b.massCentre = solids == 1  ? shapeFrame(*single).getOrigin()
                       : solids > 0 ? weighted / volume
                                    : btVector3(0, 0, 0);
        if (b.massCentre != previousCentre) {
            // Only the simulated frame moves with the centre; the body and its colliders stay where they are.
            btTransform simulated = frame;
            simulated.setOrigin(frame(b.massCentre));
            b.rigid->setWorldTransform(simulated);
            b.rigid->setInterpolationWorldTransform(simulated);
            if (b.placedByCode)
                b.placedAt = simulated;
            const btVector3 shift = frame.getBasis() * (b.massCentre - previousCentre);
            b.rigid->setLinearVelocity(b.rigid->getLinearVelocity() +
                                       b.rigid->getAngularVelocity().cross(shift));
        }
        const btTransform aboutCentre(btQuaternion::getIdentity(), -b.massCentre);
        b.compound.reset();
        // A single collider not turned against the body lies centred on the centre of mass: its own shape
        // simulates, which spares Bullet the compound's walk over its children in every pair.
        const bool alone = solids == 1 && shapeFrame(*single).getBasis() == btMatrix3x3::getIdentity();
        if (solids > 0 && !alone) {
            b.compound = std::make_unique<btCompoundShape>(false);
            for (std::uint32_t index : b.colliders) {
                const Collider& c = colliders.at(index);
                if (c.enabled && c.solid())
                    b.compound->addChildShape(aboutCentre * shapeFrame(c), c.shape.get());
            }
        }
        b.collidesWith = 0;
        for (int layer = 0; layer < kLayerCount; ++layer) {
            if (b.solidLayers & layerBit(layer)) {
                b.collidesWith |= layerMasks[layer];
            }
        }
        btCollisionShape* shape = &emptyShape; // Falls, touching nothing.
        if (b.compound)
            shape = b.compound.get();
        else if (alone)
            shape = single->shape.get();
        btVector3 inertia(0, 0, 0);
        if (shape != &emptyShape)
            shape->calculateLocalInertia(b.mass, inertia);
        b.rigid->setCollisionShape(shape);
        b.rigid->setMassProps(b.mass, inertia);
        b.rigid->updateInertiaTensor();
        b.rigid->setCollisionFlags(b.rigid->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
        b.frozen = false;
        const auto slot = static_cast<std::uint32_t>(b.rigid->getUserIndex());
        if (const auto at = std::lower_bound(unsettled.begin(), unsettled.end(), slot);
            at == unsettled.end() || *at != slot)
            unsettled.insert(at, slot);
        world.addRigidBody(b.rigid.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
        b.rigid->activate(true);
        restartRestlessWindow(b);
        if (thawing)
            refileColliders(b);
    }

    /// Files a thawed body's colliders anew, so that Bullet pairs them with the frozen bodies' colliders
    /// that `shouldPair` turned away while this one was frozen too. Bullet looks for an object's pairs only
    /// where it files it or its bounds leave the box filed for them, and a thawed piece may only stir.
    void refileColliders(const Body& b) {
        for (std::uint32_t index : b.colliders) {
            btRigidBody& object = *colliders.at(index).object;
            if (object.getBroadphaseHandle() == nullptr)
                continue;
            world.removeRigidBody(&object);
            world.addRigidBody(&object, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
        }
    }

    static void restartRestlessWindow(Body& b) {
        b.restlessTrail[0] = b.rigid->getWorldTransform().getOrigin();
        b.restlessNext = 1;
        b.restlessSeen = 1;
        b.restlessFor = 0;
    }
    /// Counts an awake body's time: at each eighth of a window, once it has been awake a whole window,
    /// whether it drifted less than kRestlessDrift over the last window (it cannot come to rest where it is).
    static bool stuckAwake(Body& b, btScalar dt) {
        constexpr btScalar kSampleEvery = kRestlessWindow / kRestlessSamples;
        b.restlessFor += dt;
        // Steps that make up a sample's length add up to it only nearly.
        if (b.restlessFor + kSampleEvery * 1e-3f < kSampleEvery)
            return false;
        b.restlessFor = 0;
        const btVector3& now = b.rigid->getWorldTransform().getOrigin();
        btVector3& oldest = b.restlessTrail[static_cast<std::size_t>(b.restlessNext)];
        const bool stuck =
            b.restlessSeen >= kRestlessSamples && now.distance2(oldest) < kRestlessDrift * kRestlessDrift;
        oldest = now;
        b.restlessNext = (b.restlessNext + 1) % kRestlessSamples;
        b.restlessSeen = std::min(b.restlessSeen + 1, kRestlessSamples);
        return stuck;
    }

    void notePlacedByCode(Body& b) {
        b.placedByCode = true;
        b.placedAt = b.rigid->getWorldTransform();
        b.placedInside = false;
    }
    /// Whether a body placed by code lies deeper than kPlacedInside inside one of the frozen bodies, in the
    /// world or parked, that `volume` (the bounds of the body or of one of its colliders) reaches; marks it
    /// so. Such a body settles in its first step where it was placed, and a pile it was made in that is
    /// parked stays parked: brought back, every piece the new one reaches would be filed into Bullet's world,
    /// paired, and parked again.
    bool placedInsideFrozen(Body& b, const btDbvtVolume& volume) {
        if (b.placedInside)
            return true;
        if (b.rigid->getCollisionShape() == &emptyShape)
            return false;
        reachedInside.clear();
        FrozenWithin frozen(reachedInside);
        broadphase.aabbTest(volume.Mins(), volume.Maxs(), frozen);
        gatherParked(parked, volume, reachedInside);
        struct Depth final : btCollisionWorld::ContactResultCallback {
            btScalar deepest = 0;
            btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                                     const btCollisionObjectWrapper*, int, int) override {
                deepest = std::min(deepest, point.getDistance());
                return 0;
            }
        };
        for (std::uint32_t index : reachedInside) {
            btRigidBody& other = *bodies.at(index).rigid;
            if (!shouldPair(*b.rigid, other))
                continue;
            Depth depth;
            world.contactPairTest(b.rigid.get(), &other, depth);
            if (depth.deepest < -kPlacedInside) {
                b.placedInside = true;
                return true;
            }
        }
        return false;
    }
    /// A dynamic body that has settled is frozen: it stays in the world as a static object, so that Bullet
    /// neither simulates it nor wakes it with the whole pile it lies in whenever a new piece lands on that
    /// pile (a zoo that nobody cleans grows piles of hundreds). What would wake it thaws it (`wake`).
    void freeze(Body& b) {
        world.removeRigidBody(b.rigid.get());
        b.rigid->setLinearVelocity(btVector3(0, 0, 0));
        b.rigid->setAngularVelocity(btVector3(0, 0, 0));
        b.rigid->setMassProps(0, btVector3(0, 0, 0));
        b.rigid->setCollisionFlags(b.rigid->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
        world.addRigidBody(b.rigid.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
        b.rigid->forceActivationState(ISLAND_SLEEPING); // already so, unless frozen as stuck
        b.frozen = true;
        parkable.push_back(static_cast<std::uint32_t>(b.rigid->getUserIndex()));
    }

    /// An object's pairs in Bullet's pair cache are counted in its user index 3, which Bullet leaves alone.
    static void countPair(const btBroadphaseProxy& proxy, int change) {
        auto& object = *static_cast<btCollisionObject*>(proxy.m_clientObject);
        object.setUserIndex3(object.getUserIndex3() + change);
    }
    static void startPairCount(btCollisionObject& object) { object.setUserIndex3(0); }

    /// Parks the frozen bodies none of whose objects has a pair left in Bullet's pair cache: with no pair,
    /// nothing of Bullet's step reaches them until new bounds reach them (`boundsFiled`).
    void parkSettled() {
        std::erase_if(parkable, [this](std::uint32_t index) {
            Body& b = bodies.at(index);
            if (!b.frozen || b.parkedLeaf)
                return true; // thawed, or already parked (listed twice by a thaw and a new freeze)
            int pairs = b.rigid->getUserIndex3();
            for (std::uint32_t c : b.colliders)
                pairs += colliders.at(c).object->getUserIndex3();
            if (pairs > 0)
                return false;
            park(b);
            return true;
        });
        std::erase_if(parkableTriggers, [this](std::uint32_t index) {
            Collider& c = colliders.at(index);
            if (!c.parkCandidate || c.parkedLeaf)
                return true;                                  // switched off, or listed twice
            if (c.object->getBroadphaseHandle() == nullptr) { // out of the world (the layers refiled)
                c.parkCandidate = false;
                return true;
            }
            if (c.object->getUserIndex3() > 0)
                c.pairedInStep = stepCount;
            if (std::max(c.placedInStep, c.pairedInStep) + kStillBeforeParking > stepCount)
                return false;
            parkTrigger(c);
            return true;
        });
    }

    /// Lists a trigger without a body to be parked once it stands still with no pair left in Bullet's cache:
    /// a coin lying in a pile is met only by the keeper who collects it, and Bullet's walks over every object
    /// of its world (islands, activation, bounds) would meet hundreds of them at every step.
    void listToPark(Collider& c) {
        if (!c.parksAlone() || c.parkCandidate || !c.enabled || c.object->getBroadphaseHandle() == nullptr)
            return;
        c.parkCandidate = true;
        parkableTriggers.push_back(idOf(c).index);
    }
    /// Takes a trigger without a body out of Bullet's world into `parkedTriggers`, under the bounds the
    /// broadphase held for it. A touching pair it had is listed at both colliders, as for any resting pair.
    void parkTrigger(Collider& c) {
        const btBroadphaseProxy& proxy = *c.object->getBroadphaseHandle();
        c.parkedLeaf = parkedTriggers.insert(btDbvtVolume::FromMM(proxy.m_aabbMin, proxy.m_aabbMax), nullptr);
        c.parkedLeaf->dataAsInt = static_cast<int>(idOf(c).index);
        parkedTriggerLayers |= layerBit(c.desc.layer);
        c.parkCandidate = false;
        world.removeRigidBody(c.object.get());
    }
    /// Takes a parked trigger's bounds out of `parkedTriggers`.
    void forgetParked(Collider& c) {
        parkedTriggers.remove(c.parkedLeaf);
        if (!parkedTriggers.m_root)
            parkedTriggerLayers = 0;
        c.parkedLeaf = nullptr;
    }
    /// Puts a parked trigger back into Bullet's world; it parks again once it stands still with no pair.
    void unparkTrigger(Collider& c) {
        forgetParked(c);
        c.pairedInStep = stepCount; // brought back for a pair
        world.addRigidBody(c.object.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
        listToPark(c);
    }
    /// Unparks the parked triggers within `volume` that pair with `reacher`, a collider of a body (a trigger
    /// without a body pairs with nothing else).
    void unparkTriggersReached(const btDbvtVolume& volume, const Collider& reacher) {
        if (!parkedTriggers.m_root || (layerMasks[reacher.desc.layer] & parkedTriggerLayers) == 0)
            return;
        reachedTriggers.clear();
        gatherParked(parkedTriggers, volume, reachedTriggers);
        for (std::uint32_t index : reachedTriggers) {
            Collider& c = colliders.at(index);
            if (layersCollide(c.desc.layer, reacher.desc.layer))
                unparkTrigger(c);
        }
    }

    /// Takes a frozen body and its enabled colliders out of Bullet's world into `parked`, under the bounds
    /// the broadphase held for them.
    void park(Body& b) {
        btVector3 lo = b.rigid->getBroadphaseHandle()->m_aabbMin;
        btVector3 hi = b.rigid->getBroadphaseHandle()->m_aabbMax;
        world.removeRigidBody(b.rigid.get());
        for (std::uint32_t index : b.colliders) {
            Collider& c = colliders.at(index);
            if (!c.enabled)
                continue;
            lo.setMin(c.object->getBroadphaseHandle()->m_aabbMin);
            hi.setMax(c.object->getBroadphaseHandle()->m_aabbMax);
            world.removeRigidBody(c.object.get());
            parkedLayers.colliders |= layerBit(c.desc.layer);
        }
        b.parkedLeaf = parked.insert(btDbvtVolume::FromMM(lo, hi), nullptr);
        parkedLayers.solid |= b.solidLayers;
        parkedLayers.collidesWith |= b.collidesWith;
        b.parkedLeaf->dataAsInt = b.rigid->getUserIndex();
    }

    /// Takes a parked body's bounds out of `parked`.
    void forgetParked(Body& b) {
        parked.remove(b.parkedLeaf);
        if (!parked.m_root)
            parkedLayers = {};
        b.parkedLeaf = nullptr;
    }
    /// Puts a parked body back into Bullet's world, frozen as it was; it parks again once its pairs settle.
    void unpark(Body& b) {
        forgetParked(b);
        world.addRigidBody(b.rigid.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
        for (std::uint32_t index : b.colliders) {
            Collider& c = colliders.at(index);
            if (c.enabled)
                world.addRigidBody(c.object.get(), btBroadphaseProxy::AllFilter,
                                   btBroadphaseProxy::AllFilter);
        }
        parkable.push_back(static_cast<std::uint32_t>(b.rigid->getUserIndex()));
    }

    /// Unparks the parked bodies within `volume` that could pair with `reacher`.
    void unparkReached(const btDbvtVolume& volume, const btCollisionObject& reacher) {
        if (!parked.m_root || !mayPairWithParked(reacher))
            return;
        reached.clear();
        gatherParked(parked, volume, reached);
        for (std::uint32_t index : reached) {
            Body& b = bodies.at(index);
            bool pairs = shouldPair(reacher, *b.rigid);
            for (std::uint32_t c : b.colliders)
                pairs = pairs || shouldPair(reacher, *colliders.at(c).object);
            if (pairs)
                unpark(b);
        }
    }

    /// Whether `object` could pair with anything parked (`shouldPair`, over the layers of all of it).
    bool mayPairWithParked(const btCollisionObject& object) const {
        if (object.getUserIndex2() != kColliderTag) // a body pairs only with bodies
            return (bodies.at(object.getUserIndex()).collidesWith & parkedLayers.solid) != 0;
        const Collider& c = colliders.at(object.getUserIndex());
        return (layerMasks[c.desc.layer] & parkedLayers.colliders) != 0 ||
               (c.solid() && !onDynamicBody(c) && (parkedLayers.collidesWith & layerBit(c.desc.layer)) != 0);
    }

    /// Bullet is about to look for the new pairs of an object whose bounds it filed or moved: the parked
    /// bodies those bounds reach rejoin the world first. A frozen body's own objects reach nothing new.
    /// The object's own bounds (`m_aabbMin`, `m_aabbMax`: its shape's, widened by the contact threshold for a
    /// moving one), not the box the broadphase widens ahead of its motion: a piece of dung that settles
    /// beside a pile brings back only the pieces it may touch, not those its widened box sweeps over. Heard
    /// at every move, so that a move within the widened box that reaches a parked body brings it back too.
    void boundsFiled(btBroadphaseProxy& proxy) override {
        const auto& object = *static_cast<const btCollisionObject*>(proxy.m_clientObject);
        const auto index = static_cast<std::uint32_t>(object.getUserIndex());
        const bool frozen = object.getUserIndex2() == kColliderTag
                                ? colliders.at(index).desc.body && onFrozenBody(colliders.at(index))
                                : object.isStaticObject();
        if (frozen)
            return;
        const btDbvtVolume volume = btDbvtVolume::FromMM(proxy.m_aabbMin, proxy.m_aabbMax);
        // A body placed deep inside a parked one leaves the pile parked (`placedInsideFrozen`); a trigger of
        // it still brings back what it reaches, and meets the pile as any trigger would.
        Body* placed = object.getUserIndex2() != kColliderTag ? &bodies.at(index)
                       : colliders.at(index).desc.body && colliders.at(index).solid()
                           ? &bodyOf(colliders.at(index))
                           : nullptr;
        if (placed == nullptr || !placed->rigid || !placed->placedByCode ||
            !placedInsideFrozen(*placed, volume))
            unparkReached(volume, object);
        if (object.getUserIndex2() == kColliderTag && colliders.at(index).desc.body)
            unparkTriggersReached(volume, colliders.at(index));
    }
    /// Objects moved by code (walking visitors, the keeper) go on the way they went: widened two half sizes
    /// ahead, they are refiled at few steps. A dynamic body tumbles and jitters: widened ahead, a piece
    /// jittering in a pile would pair with every neighbour its swollen box reaches.
    btScalar motionPrediction(const btBroadphaseProxy& proxy) const override {
        const auto& object = *static_cast<const btCollisionObject*>(proxy.m_clientObject);
        const bool simulated =
            object.getUserIndex2() == kColliderTag
                ? onDynamicBody(colliders.at(static_cast<std::uint32_t>(object.getUserIndex())))
                : true;
        return simulated ? 0 : 2;
    }
    bool onFrozenBody(const Collider& c) const {
        const Body& b = bodyOf(c);
        return b.frozen || b.parkedLeaf != nullptr;
    }
    /// A moving solid collider of a kinematic body whose bounds reach a frozen body's thaws it after the
    /// step, so that it is pushed as a sleeping body would be woken and pushed; one that only comes near
    /// (within the bounds the broadphase widens ahead of its motion) leaves it frozen. Called for Bullet's
    /// own pairs.
    void thawIfPushed(const btBroadphasePair& pair, const btCollisionObject& a, const btCollisionObject& b) {
        const bool aFrozen = a.getUserIndex2() == kBodyTag && a.isStaticObject();
        const bool bFrozen = b.getUserIndex2() == kBodyTag && b.isStaticObject();
        if (aFrozen == bFrozen)
            return;
        const btCollisionObject& pusher = aFrozen ? b : a;
        if (pusher.getUserIndex2() != kColliderTag)
            return; // a falling piece lands on a frozen one: that is what freezing is for
        const Collider& c = colliders.at(static_cast<std::uint32_t>(pusher.getUserIndex()));
        if (c.solid() && c.desc.body && !onDynamicBody(c) && c.placedInStep + 1 >= stepCount &&
            boundsOverlap(*pair.m_pProxy0, *pair.m_pProxy1))
            thawing.push_back(static_cast<std::uint32_t>((aFrozen ? a : b).getUserIndex()));
    }

    /// In a closed world: takes an object out of Bullet's world if it is in it (not parked, not disabled).
    void leave(btRigidBody& object) {
        if (object.getBroadphaseHandle() != nullptr)
            world.removeRigidBody(&object);
    }
    void leave(Collider& c) {
        if (c.parkedLeaf)
            forgetParked(c);
        leave(*c.object);
    }
    void leave(Body& b) {
        if (b.parkedLeaf)
            forgetParked(b);
        if (b.rigid)
            leave(*b.rigid);
    }

    /// Empties Bullet's pair cache in one walk from its end, each pair gone with its algorithm: with no pair
    /// left, Bullet takes an object out of its world without a walk over every pair.
    void dropAllPairs() {
        btOverlappingPairCache& cache = *broadphase.getOverlappingPairCache();
        while (cache.getNumOverlappingPairs() > 0) {
            btBroadphasePair& last = cache.getOverlappingPairArray()[cache.getNumOverlappingPairs() - 1];
            cache.removeOverlappingPair(last.m_pProxy0, last.m_pProxy1, &dispatcher);
        }
        touching.clear();
        reawakened.clear();
    }

    /// Wakes a dynamic body, thawing it first if it was frozen.
    void wake(Body& b) {
        if (b.parkedLeaf)
            unpark(b);
        if (b.frozen)
            rebuild(b);
        else
            b.rigid->activate(true);
    }

    /// Wakes only the dynamic bodies near a solid collider that changed: a coin or a dung piece appearing on
    /// one side of the zoo leaves the sleeping piles on the other side asleep. `margin` covers what the
    /// change may reach. [Units: m]
    void wakeDynamicBodiesAround(const btCollisionObject& changed, const btVector3& previousLo,
                                 const btVector3& previousHi, btScalar margin = 0.5f) {
        btVector3 lo, hi;
        changed.getCollisionShape()->getAabb(changed.getWorldTransform(), lo, hi);
        lo.setMin(previousLo);
        hi.setMax(previousHi);
        const btVector3 pad(margin, margin, margin);
        lo -= pad;
        hi += pad;
        // The bodies that may be within the box, in slot order: those not frozen, wherever they are, and
        // the frozen ones whose bounds, unchanged since they froze, the box reaches in the world or parked.
        nearby.assign(unsettled.begin(), unsettled.end());
        FrozenWithin frozen(nearby);
        broadphase.aabbTest(lo, hi, frozen);
        gatherParked(parked, btDbvtVolume::FromMM(lo, hi), nearby);
        std::sort(nearby.begin(), nearby.end());
        nearby.erase(std::unique(nearby.begin(), nearby.end()), nearby.end());
        for (std::uint32_t slot : nearby) {
            Body& b = bodies.at(slot);
            btVector3 bLo, bHi;
            b.rigid->getCollisionShape()->getAabb(b.rigid->getWorldTransform(), bLo, bHi);
            if (bLo.x() <= hi.x() && bHi.x() >= lo.x() && bLo.y() <= hi.y() && bHi.y() >= lo.y() &&
                bLo.z() <= hi.z() && bHi.z() >= lo.z())
                wake(b);
        }
    }
    void wakeDynamicBodiesAround(const btCollisionObject& changed) {
        btVector3 lo, hi;
        changed.getCollisionShape()->getAabb(changed.getWorldTransform(), lo, hi);
        wakeDynamicBodiesAround(changed, lo, hi);
    }

    void dropPairsOf(ColliderId id) {
        const auto involves = [id](const Pair& p) { return p.first == id || p.second == id; };
        std::erase_if(touching, involves);
        std::erase_if(reawakened, involves);
        Collider& c = colliders.get(id);
        for (ColliderId partner : c.restingWith)
            std::erase(colliders.get(partner).restingWith, id);
        c.restingWith.clear();
    }

    ColliderId idOf(const Collider& c) const {
        return colliders.handleAt(static_cast<std::uint32_t>(c.object->getUserIndex()));
    }

    /// An object that stays where it is until code moves it or wakes it: a body-less collider, a settled
    /// body (frozen as a static object) and the colliders of a sleeping body.
    static bool atRest(const btCollisionObject& o) {
        return o.isStaticObject() || o.getActivationState() == ISLAND_SLEEPING;
    }

    /// Settled pairs leave Bullet's pair cache, so that a zoo of resting dung piles costs the step nothing
    /// for them: a pair of two resting objects that the step found unchanged. A touching pair of two
    /// colliders goes on touching, listed at both (`restingWith`), until one of them moves (`place` puts the
    /// pair back in the cache, to be tested in the next step) or leaves the world. Bullet finds a pair anew
    /// only when one of its objects moves or joins the world, or a body thaws.
    struct Settling {
        // Objects, not their proxies: a body frozen or thawed later in the step gets new proxies.
        btCollisionObject* a;
        btCollisionObject* b;
        bool colliders; // a pair of two colliders, `pair`, and whether they touch
        bool touching;
        Pair pair;
    };
    void settle() {
        if (settling.empty())
            return;
        btOverlappingPairCache& cache = *broadphase.getOverlappingPairCache();
        const std::uint64_t previous = stepCount - 1;
        scratch.clear();
        for (const Settling& s : settling) {
            // What moved or woke after the pair was tested this step stays in the cache.
            if (!atRest(*s.a) || !atRest(*s.b))
                continue;
            btBroadphaseProxy* proxy0 = s.a->getBroadphaseHandle();
            btBroadphaseProxy* proxy1 = s.b->getBroadphaseHandle();
            if (!proxy0 || !proxy1 || !cache.findPair(proxy0, proxy1))
                continue;
            if (s.colliders) {
                Collider& ca = colliders.get(s.pair.first);
                Collider& cb = colliders.get(s.pair.second);
                if (ca.placedInStep >= previous || cb.placedInStep >= previous)
                    continue;
                if (s.touching) {
                    ca.restingWith.push_back(s.pair.second);
                    cb.restingWith.push_back(s.pair.first);
                    scratch.push_back(s.pair);
                }
            }
            cache.removeOverlappingPair(proxy0, proxy1, &dispatcher);
        }
        settling.clear();
        if (scratch.empty())
            return;
        std::sort(scratch.begin(), scratch.end());
        // Touching goes on, out of the cache: from `touching` to its colliders' `restingWith`.
        eraseSorted(touching, scratch);
    }

    /// A resting pair that Bullet found again, its colliders back in the world (`unpark`), goes on touching:
    /// it leaves its colliders' `restingWith` for `touching` without an enter. Gathers such pairs of this
    /// step's new pairs, sorted in `scratch`, into `rejoined`.
    void keepRejoinedTouching() {
        rejoined.clear();
        for (const Pair& p : scratch) {
            std::pmr::vector<ColliderId>& first = colliders.get(p.first).restingWith;
            if (const auto at = std::find(first.begin(), first.end(), p.second); at != first.end()) {
                first.erase(at);
                std::erase(colliders.get(p.second).restingWith, p.first);
                rejoined.push_back(p);
            }
        }
    }

    /// Takes the pairs of `gone` out of `pairs` (both sorted) in a single walk from the first of them,
    /// without a search per pair.
    static void eraseSorted(std::vector<Pair>& pairs, const std::vector<Pair>& gone) {
        if (gone.empty())
            return;
        auto next = gone.begin();
        auto kept = std::lower_bound(pairs.begin(), pairs.end(), *next);
        for (auto at = kept; at != pairs.end(); ++at) {
            while (next != gone.end() && *next < *at)
                ++next;
            if (next != gone.end() && *next == *at)
                continue;
            *kept++ = *at;
        }
        pairs.erase(kept, pairs.end());
    }

    /// Takes the resting pairs of collider `id` back among the touching pairs, in their order. `backInCache`:
    /// put them back in Bullet's pair cache, to be tested in the next step (the collider moved); otherwise
    /// the collider is joining the world anew and Bullet finds its pairs itself.
    void returnRestingPairs(ColliderId id, bool backInCache) {
        Collider& c = colliders.get(id);
        const std::uint32_t slot = id.index;
        returning.clear();
        for (ColliderId partner : c.restingWith) {
            returning.push_back(makePair(slot, partner.index));
            std::erase(colliders.get(partner).restingWith, id);
        }
        c.restingWith.clear();
        std::sort(returning.begin(), returning.end());
        btOverlappingPairCache& cache = *broadphase.getOverlappingPairCache();
        for (const Pair& p : returning) {
            btBroadphaseProxy* first = colliders.get(p.first).object->getBroadphaseHandle();
            btBroadphaseProxy* second = colliders.get(p.second).object->getBroadphaseHandle();
            // A parked partner that the move does not reach cannot touch it any more.
            if (backInCache && first && second)
                cache.addOverlappingPair(first, second);
            reawakened.push_back(p);
        }
    }

    /// Resting pairs taken back count as touching from the next test on: merged into `touching`
    /// before a step's tests, or after its events when they came back during the step.
    void mergeReawakened() {
        if (reawakened.empty())
            return;
        std::sort(reawakened.begin(), reawakened.end());
        insertSorted(touching, reawakened);
        touching.erase(std::unique(touching.begin(), touching.end()), touching.end());
        reawakened.clear();
    }

    /// Merges the sorted pairs of `added` into the sorted `pairs` as `std::merge` would (an added pair after
    /// an equal one), in place from the back: only the pairs after the first one added move, where a merge
    /// into a buffer copied them all (a step takes a few resting pairs back among hundreds touching).
    static void insertSorted(std::vector<Pair>& pairs, const std::vector<Pair>& added) {
        std::size_t kept = pairs.size();
        std::size_t from = added.size();
        std::size_t to = kept + from;
        pairs.resize(to);
        while (from > 0) {
            if (kept > 0 && added[from - 1] < pairs[kept - 1])
                pairs[--to] = pairs[--kept];
            else
                pairs[--to] = added[--from];
        }
    }

    Pair makePair(std::uint32_t a, std::uint32_t b) const {
        Pair p{colliders.at(a).desc.sortKey, colliders.at(b).desc.sortKey, colliders.handleAt(a),
               colliders.handleAt(b)};
        if (std::tie(p.secondKey, p.second) < std::tie(p.firstKey, p.first)) {
            std::swap(p.firstKey, p.secondKey);
            std::swap(p.first, p.second);
        }
        return p;
    }

    [[gnu::always_inline]] Round round(const Collider& c) const {
        const btTransform& frame = c.object->getWorldTransform();
        if (c.desc.shape.kind == ShapeKind::Sphere) {
            return {frame.getOrigin(), frame.getOrigin(), c.desc.shape.radius};
        }
        const auto& capsule = static_cast<const btCapsuleShape&>(*c.shape);
        const btVector3 axis = frame.getBasis().getColumn(1) * capsule.getHalfHeight();
        return {frame.getOrigin() - axis, frame.getOrigin() + axis, capsule.getRadius()};
    }

    bool touch(const Collider& a, const Collider& b) const {
        const bool aBox = a.desc.shape.kind == ShapeKind::Box;
        const bool bBox = b.desc.shape.kind == ShapeKind::Box;
        if (aBox && bBox) {
            return boxesTouch(a.object->getWorldTransform(), toBt(a.desc.shape.halfExtents),
                              b.object->getWorldTransform(), toBt(b.desc.shape.halfExtents));
        }
        if (aBox || bBox) {
            const Collider& box = aBox ? a : b;
            return roundTouchesBox(round(aBox ? b : a), box.object->getWorldTransform(),
                                   toBt(box.desc.shape.halfExtents));
        }
        const Round ra = round(a);
        const Round rb = round(b);
        const btScalar reach = ra.radius + rb.radius + kTouchTolerance;
        return segmentDistance2(ra.a, ra.b, rb.a, rb.b) <= reach * reach;
    }

    /// Bullet's narrow phase for each pair the filter let through: colliders are tested here, touching
    /// pairs gathered into `current`; the simulated pairs of dynamic bodies go on to Bullet. Most pairs are
    /// of things at rest (dung on the ground, against fences, on other dung): a pair whose colliders have
    /// not moved since its test in the last step keeps that test's result, kept in the pair itself (Bullet
    /// leaves `m_internalInfo1` to the near callback of pairs without a collision algorithm, and clears it
    /// when the pair is made).
    static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                             const btDispatcherInfo& info) {
        const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        Impl& impl = *static_cast<Impl*>(a->getUserPointer());
        if (a->getUserIndex2() != kColliderTag || b->getUserIndex2() != kColliderTag) {
            if (atRest(*a) && atRest(*b)) {
                impl.settling.push_back({static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject),
                                         static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject),
                                         false,
                                         false,
                                         {}});
                return;
            }
            impl.thawIfPushed(pair, *a, *b);
            // Neither moves in response to the other (a kinematic body's collider against a frozen body):
            // their contacts would go to no solver.
            if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject())
                return;
            // Bounds apart (a moving object's widened by the contact threshold, as Bullet files them): the
            // shapes are too far apart for a contact point. Unless the pair has points to drop, Bullet's test
            // would find nothing, and a pair that never met would get a contact algorithm and a manifold
            // for nothing (the broadphase pairs what its widened boxes reach: a piece jittering in a pile
            // pairs with many neighbours it never touches).
            if (!boundsOverlap(*pair.m_pProxy0, *pair.m_pProxy1) && !impl.hasContactPoints(pair))
                return;
            btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
            return;
        }
        const auto ia = static_cast<std::uint32_t>(a->getUserIndex());
        const auto ib = static_cast<std::uint32_t>(b->getUserIndex());
        const Collider& ca = impl.colliders.at(ia);
        const Collider& cb = impl.colliders.at(ib);
        const auto memo =
            reinterpret_cast<std::uintptr_t>(pair.m_internalInfo1); // last test step << 1 | touch
        if ((memo >> 1) == impl.stepCount)
            return; // tested in this step already
        const std::uint64_t previous = impl.stepCount - 1;
        const bool testedBefore = (memo >> 1) == previous;
        const bool wasTouching = testedBefore && (memo & 1) != 0;
        const bool unchanged = testedBefore && ca.placedInStep < previous && cb.placedInStep < previous;
        const bool touching =
            unchanged ? wasTouching : boundsOverlap(*pair.m_pProxy0, *pair.m_pProxy1) && impl.touch(ca, cb);
        // The memo is a number kept in Bullet's pointer-sized field; it is never followed as a pointer.
        pair.m_internalInfo1 = reinterpret_cast<void*>( // NOLINT(performance-no-int-to-ptr)
            static_cast<std::uintptr_t>(impl.stepCount << 1) | static_cast<std::uintptr_t>(touching));
        if (touching) {
            impl.current.push_back(impl.makePair(ia, ib));
            if (wasTouching)
                ++impl.touchingOn;
            else
                impl.fresh.push_back(impl.current.back());
        } else if (wasTouching) {
            impl.parted.push_back(impl.makePair(ia, ib));
        }
        if (unchanged && atRest(*a) && atRest(*b))
            impl.settling.push_back({static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject),
                                     static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject), true,
                                     touching, touching ? impl.current.back() : impl.makePair(ia, ib)});
    }

    bool hasContactPoints(const btBroadphasePair& pair) {
        if (!pair.m_algorithm)
            return false;
        manifolds.resize(0);
        pair.m_algorithm->getAllContactManifolds(manifolds);
        for (int i = 0; i < manifolds.size(); ++i)
            if (manifolds[i]->getNumContacts() > 0)
                return true;
        return false;
    }

    PairEvent event(const Pair& p, bool enter) const {
        const bool trigger = colliders.get(p.first).desc.trigger || colliders.get(p.second).desc.trigger;
        const PairEventKind kind = trigger
                                       ? (enter ? PairEventKind::TriggerEnter : PairEventKind::TriggerExit)
                                       : (enter ? PairEventKind::ContactEnter : PairEventKind::ContactExit);
        return {kind, p.first, p.second};
    }

    void raiseEvents() {
        events.clear();
        if (!raiseChangedPairsEvents())
            raiseAllPairsEvents();
        fresh.clear();
        parted.clear();
        touchingOn = 0;
        std::swap(touching, current);
        mergeReawakened();
        settle();
    }

    /// The events from this step's touching pairs, all of them sorted and compared with the last step's;
    /// leaves this step's touching pairs, sorted, in `current`.
    void raiseAllPairsEvents() {
        std::sort(current.begin(), current.end());
        scratch.clear();
        std::set_difference(touching.begin(), touching.end(), current.begin(), current.end(),
                            std::back_inserter(scratch));
        for (const Pair& p : scratch) {
            events.push_back(event(p, false));
        }
        scratch.clear();
        std::set_difference(current.begin(), current.end(), touching.begin(), touching.end(),
                            std::back_inserter(scratch));
        raiseEnters();
    }

    /// The enters of this step's new pairs, sorted in `scratch`, but for resting pairs found again.
    void raiseEnters() {
        keepRejoinedTouching();
        for (const Pair& p : scratch) {
            if (rejoined.empty() || !std::binary_search(rejoined.begin(), rejoined.end(), p))
                events.push_back(event(p, true));
        }
    }

    /// The events from the pairs whose touching changed in this step, sorting only those: most touching
    /// pairs of a step touched in the last one, and were found touching on by their test's memo. It holds
    /// when each pair touching after the last step was tested again in this one: it touches on, or parted
    /// (a pair that found its way back from rest shows up as fresh). Otherwise (a pair whose colliders
    /// jumped apart left Bullet's pair cache untested, its colliders left the world) it leaves everything
    /// to `raiseAllPairsEvents` and returns false. Like that, it leaves this step's touching pairs, sorted,
    /// in `current`.
    bool raiseChangedPairsEvents() {
        const auto known = [this](const Pair& p) {
            return std::binary_search(touching.begin(), touching.end(), p);
        };
        std::sort(parted.begin(), parted.end());
        if (!std::all_of(parted.begin(), parted.end(), known))
            return false;
        std::sort(fresh.begin(), fresh.end());
        scratch.clear(); // the pairs that enter
        std::size_t accounted = touchingOn + parted.size();
        for (const Pair& p : fresh) {
            if (known(p))
                ++accounted;
            else
                scratch.push_back(p);
        }
        if (accounted != touching.size())
            return false;
        for (const Pair& p : parted) {
            events.push_back(event(p, false));
        }
        raiseEnters();
        // This step's touching pairs: the last step's without those that parted, and those that enter.
        current.clear();
        auto gone = parted.begin();
        auto enter = scratch.begin();
        for (const Pair& p : touching) {
            if (gone != parted.end() && *gone == p) {
                ++gone;
                continue;
            }
            for (; enter != scratch.end() && *enter < p; ++enter) {
                current.push_back(*enter);
            }
            current.push_back(p);
        }
        current.insert(current.end(), enter, scratch.end());
        return true;
    }

    /// The first surface that `mover`'s shape, carried from `from` to `to` without turning, runs into.
    /// Surfaces it moves away from, or along while touching them, do not count.
    Hit sweep(const Collider& mover, const btTransform& from, const btTransform& to) {
        const auto& shape = static_cast<const btConvexShape&>(*mover.shape);
        btVector3 lo, hi, toLo, toHi;
        shape.getAabb(from, lo, hi);
        shape.getAabb(to, toLo, toHi);
        lo.setMin(toLo);
        hi.setMax(toHi);
        unparkReached(btDbvtVolume::FromMM(lo, hi), *mover.object);
        Blockers blockers(*this, mover, sweepBlockers);
        broadphase.aabbTest(lo, hi, blockers);
        const btVector3 direction = (to.getOrigin() - from.getOrigin()).normalized();
        Hit first;
        for (const Collider* blocker : blockers.found) {
            btTransform frame = blocker->object->getWorldTransform();
            const btConvexShape* target = blocker->shape.get();
            // GJK loses precision against large boxes (a ground, a long fence): cast against the part of
            // the box around the sweep instead, cut a little wider than the box's rounded edges.
            std::optional<btBoxShape> part;
            if (blocker->desc.shape.kind == ShapeKind::Box) {
                constexpr btScalar kCutMargin = 0.1f; // [Units: m]
                const btVector3 half = toBt(blocker->desc.shape.halfExtents);
                const btVector3 center = frame.invXform((lo + hi) / 2);
                const btVector3 reach = frame.getBasis().absolute().transpose() * ((hi - lo) / 2);
                btVector3 partLo = center - reach - btVector3(kCutMargin, kCutMargin, kCutMargin);
                btVector3 partHi = center + reach + btVector3(kCutMargin, kCutMargin, kCutMargin);
                partLo.setMax(-half);
                partHi.setMin(half);
                if (partLo.x() >= partHi.x() || partLo.y() >= partHi.y() || partLo.z() >= partHi.z()) {
                    continue;
                }
                part.emplace((partHi - partLo) / 2);
                part->setMargin(blocker->shape->getMargin());
                frame = frame * btTransform(btQuaternion::getIdentity(), (partHi + partLo) / 2);
                target = &*part;
            }
            btVoronoiSimplexSolver simplex;
            btGjkConvexCast cast(&shape, target, &simplex);
            btConvexCast::CastResult result;
            if (!cast.calcTimeOfImpact(from, to, frame, frame, result) ||
                result.m_fraction >= first.fraction || result.m_normal.length2() == 0) {
                continue;
            }
            const btVector3 normal = result.m_normal.normalized();
            const btScalar approach = -normal.dot(direction);
            if (approach <= 0 || (result.m_fraction == 0 && approach < kGrazing)) {
                continue;
            }
            first = {result.m_fraction, normal};
        }
        return first;
    }

    /// The level sideways direction in which the capsule at `at`, blocked head-on going `direction`, clears
    /// the obstacle within five quarters of its radius (plus the skin) and could go on: first the side the
    /// surface's normal leans to. None when both sides stay blocked that far or the way sideways is blocked.
    std::optional<btVector3> slipSide(const Collider& mover, const btTransform& at,
                                      const btVector3& direction, const btVector3& normal) {
        btVector3 side = btVector3(0, 1, 0).cross(direction);
        if (side.length2() < 1e-6f) {
            return std::nullopt;
        }
        side.normalize();
        if (side.dot(normal) < 0) {
            side = -side;
        }
        const btScalar step = mover.desc.shape.radius / 4;
        for (const btVector3& way : {side, -side}) {
            for (int probe = 1; probe <= kSlipProbes; ++probe) {
                const btScalar offset = step * btScalar(probe) + kSkin;
                btTransform beside = at;
                beside.setOrigin(at.getOrigin() + way * (offset + kSkin));
                if (sweep(mover, at, beside).fraction < 1) {
                    break; // something in the way sideways
                }
                beside.setOrigin(at.getOrigin() + way * offset);
                // A radius further on, its centre reaches the blocking face: only then is the edge behind it.
                btTransform ahead = beside;
                ahead.setOrigin(beside.getOrigin() + direction * (mover.desc.shape.radius + 2 * kSkin));
                if (sweep(mover, beside, ahead).fraction >= 1) {
                    return way;
                }
            }
        }
        return std::nullopt;
    }

    /// How far a capsule collider gets along `displacement`, sliding along what blocks it and slipping past
    /// an edge it runs into squarely near the edge.
    btVector3 slide(const Collider& mover, const btVector3& displacement) {
        const btTransform start = mover.object->getWorldTransform();
        btTransform at = start;
        btVector3 remaining = displacement;
        for (int i = 0; i < kSlideIterations && remaining.length() > kMinMove; ++i) {
            const btScalar length = remaining.length();
            const btVector3 direction = remaining / length;
            // A skin further, so that a surface just beyond the end is kept at the skin too.
            btTransform to = at;
            to.setOrigin(at.getOrigin() + direction * (length + kSkin));
            const Hit hit = sweep(mover, at, to);
            if (hit.fraction >= 1) {
                at.setOrigin(at.getOrigin() + remaining);
                break;
            }
            // Stop short so that the gap across the surface's normal is the skin.
            const btScalar backOff = kSkin / -direction.dot(hit.normal);
            const btScalar travel =
                std::clamp(hit.fraction * (length + kSkin) - backOff, btScalar(0), length);
            at.setOrigin(at.getOrigin() + direction * travel);
            btVector3 rest = remaining - direction * travel;
            if (-direction.dot(hit.normal) > kHeadOn) {
                if (const std::optional<btVector3> side = slipSide(mover, at, direction, hit.normal)) {
                    remaining = *side * rest.length();
                    continue;
                }
            }
            rest -= hit.normal * rest.dot(hit.normal);
            if (rest.dot(displacement) <= 0) {
                break; // Sliding would turn back: wedged in a corner.
            }
            remaining = rest;
        }
        return at.getOrigin() - start.getOrigin();
    }

    // Declared before the world, which still reaches them when it is destroyed.
    PairFilter filter{*this};
    PairCounter pairCounter;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    PairCache pairCache;
    ListeningBroadphase broadphase{*this, &pairCache};
    PresizedSolver solver;
    btEmptyShape emptyShape;
    HandleTable<Collider, ColliderTag> colliders;
    HandleTable<Body, BodyTag> bodies;
    SleepAwareWorld world{&dispatcher, &broadphase, &solver, &configuration};

    std::array<std::uint32_t, kLayerCount> layerMasks{}; // Bit b of entry a: layers a and b collide.
    std::vector<Pair> touching;                          // Sorted; the pairs touching after the last step.
    btManifoldArray manifolds;                           // Of `hasContactPoints`.
    std::vector<Pair> current;                           // The pairs touching in this step, as found.
    std::vector<Pair> fresh;            // Those of `current` not found touching in the last step's test...
    std::vector<Pair> parted;           // ...the pairs found touching then and not now...
    std::size_t touchingOn = 0;         // ...and how many were found touching then and now.
    std::vector<Pair> scratch;          // Scratch of `step`.
    std::vector<Pair> reawakened;       // Resting pairs taken back, to join `touching` (`mergeReawakened`).
    std::vector<Pair> returning;        // Scratch of `returnRestingPairs`.
    std::vector<Settling> settling;     // This step's pairs of two resting objects.
    std::uint64_t stepCount = 0;        // Steps begun; the one running during a step.
    bool closed = false;                // `close`: only removals follow.
    std::vector<std::uint32_t> thawing; // Frozen bodies a kinematic body pushed this step.
    std::vector<PairEvent> events;
    std::vector<const Collider*> sweepBlockers; // Scratch of `sweep`.
    std::vector<std::uint32_t> unsettled;       // Slots of the dynamic bodies not frozen, in order.
    std::vector<BodyId> stepped;                // The bodies of `unsettled` as the last step began.
    btDbvt parked;                              // Parked bodies' bounds; leaf data: the body's slot.
    ParkedLayers parkedLayers;                  // What has been parked since `parked` was last empty.
    std::vector<std::uint32_t> parkable; // Frozen bodies in the world, to be parked once their pairs settle.
    std::vector<std::uint32_t> reached;  // Scratch of `unparkReached`.
    std::vector<std::uint32_t> reachedInside;    // Scratch of `placedInsideFrozen`.
    std::vector<std::uint32_t> nearby;           // Scratch of `wakeDynamicBodiesAround`.
    std::vector<Pair> rejoined;                  // Scratch of `keepRejoinedTouching`.
    btDbvt parkedTriggers;                       // Parked triggers' bounds; leaf data: the collider's slot.
    std::uint32_t parkedTriggerLayers = 0;       // What has been parked there since it was last empty.
    std::vector<std::uint32_t> parkableTriggers; // Triggers without a body to be parked (`listToPark`).
    std::vector<std::uint32_t> reachedTriggers;  // Scratch of `unparkTriggersReached`.
};

PhysicsWorld::PhysicsWorld() {
    putBulletOnRecyclingHeap();
    impl_ = std::make_unique<Impl>();
}
PhysicsWorld::PhysicsWorld(PhysicsWorld&&) noexcept = default;
PhysicsWorld& PhysicsWorld::operator=(PhysicsWorld&&) noexcept = default;
PhysicsWorld::~PhysicsWorld() = default;

BodyId PhysicsWorld::addBody(BodyKind kind, float mass, const Pose& pose) {
    Impl::Body body;
    body.kind = kind;
    body.pose = pose;
    if (kind == BodyKind::Dynamic) {
        assert(mass > 0 && "a dynamic body needs a mass > 0");
        body.mass = mass;
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &impl_->emptyShape);
        info.m_startWorldTransform = toBt(pose);
        body.rigid = std::make_unique<btRigidBody>(info);
        body.rigid->setUserIndex2(kBodyTag);
        Impl::startPairCount(*body.rigid);
        body.rigid->setUserPointer(impl_.get());
    }
    const BodyId id = impl_->bodies.add(std::move(body));
    Impl::Body& added = impl_->bodies.get(id);
    if (added.rigid) {
        added.rigid->setUserIndex(static_cast<int>(id.index));
        impl_->world.addRigidBody(added.rigid.get(), btBroadphaseProxy::AllFilter,
                                  btBroadphaseProxy::AllFilter);
        impl_->rebuild(added);
        impl_->notePlacedByCode(added);
    }
    return id;
}

void PhysicsWorld::removeBody(BodyId id) {
    Impl& w = *impl_;
    Impl::Body& body = w.bodies.get(id);
    if (w.closed) {
        w.leave(body);
        std::erase(w.parkable, id.index);
        std::erase(w.unsettled, id.index);
        for (std::uint32_t index : body.colliders)
            w.colliders.at(index).desc.body = {};
        w.bodies.remove(id);
        return;
    }
    if (body.parkedLeaf)
        w.unpark(body);
    std::erase(w.parkable, id.index);
    std::erase(w.unsettled, id.index);
    // What rested on or against the body wakes: the bodies near its own bounds.
    btVector3 lo(0, 0, 0), hi(0, 0, 0);
    const bool dynamic = body.rigid != nullptr;
    if (dynamic)
        body.rigid->getCollisionShape()->getAabb(body.rigid->getWorldTransform(), lo, hi);
    if (body.rigid) {
        w.world.removeRigidBody(body.rigid.get());
    }
    const std::pmr::vector<std::uint32_t> released(body.colliders, &recyclingHeap());
    for (std::uint32_t index : body.colliders) {
        Impl::Collider& c = w.colliders.at(index);
        c.desc.localPose = toPose(w.bodyTransform(body) * toBt(c.desc.localPose));
        if (c.enabled) {
            w.world.removeRigidBody(c.object.get());
            if (!c.restingWith.empty())
                w.returnRestingPairs(w.idOf(c), false);
        }
        c.desc.body = {};
        if (c.enabled) {
            w.addToWorld(c);
        }
    }
    const auto bodyless = [&w](const Impl::Pair& p) {
        return !w.colliders.get(p.first).desc.body && !w.colliders.get(p.second).desc.body;
    };
    std::erase_if(w.touching, bodyless);
    std::erase_if(w.reawakened, bodyless);
    w.bodies.remove(id);
    for (std::uint32_t index : released) {
        const Impl::Collider& c = w.colliders.at(index);
        if (dynamic)
            w.wakeDynamicBodiesAround(*c.object, lo, hi);
        else
            w.wakeDynamicBodiesAround(*c.object);
    }
}

ColliderId PhysicsWorld::addCollider(const ColliderDesc& desc) {
    Impl& w = *impl_;
    assert(desc.layer >= 0 && desc.layer < kLayerCount && "collider layer out of range");
    Impl::Collider collider;
    collider.desc = desc;
    collider.shape = makeShape(desc.shape);
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, collider.shape.get());
    collider.object = std::make_unique<btRigidBody>(info);
    collider.object->setUserIndex2(kColliderTag);
    Impl::startPairCount(*collider.object);
    collider.object->setUserPointer(&w);
    const ColliderId id = w.colliders.add(std::move(collider));
    const std::uint32_t index = id.index;
    Impl::Collider& added = w.colliders.at(index);
    added.object->setUserIndex(static_cast<int>(index));
    if (desc.body) {
        Impl::Body& body = w.bodies.get(desc.body);
        if (body.parkedLeaf)
            w.unpark(body);
        body.colliders.push_back(index);
        if (body.rigid && added.solid()) {
            w.rebuild(body);
        }
    }
    w.addToWorld(added);
    // A new solid collider may stand where bodies rest: they wake to make way. A piece of a dynamic body
    // is itself awake and lands on what rests without waking it (a new piece of dung on a pile).
    if (added.solid() && !w.onDynamicBody(added)) {
        w.wakeDynamicBodiesAround(*added.object);
    }
    return id;
}

void PhysicsWorld::removeCollider(ColliderId id) {
    Impl& w = *impl_;
    if (w.closed)
        w.leave(w.colliders.get(id));
    else
        setColliderEnabled(id, false);
    Impl::Collider& c = w.colliders.get(id);
    if (c.desc.body) {
        std::erase(w.bodyOf(c).colliders, id.index);
    }
    w.colliders.remove(id);
}

void PhysicsWorld::setColliderEnabled(ColliderId id, bool enabled) {
    Impl& w = *impl_;
    Impl::Collider& c = w.colliders.get(id);
    if (c.enabled == enabled) {
        return;
    }
    if (c.desc.body && w.bodyOf(c).parkedLeaf)
        w.unpark(w.bodyOf(c));
    if (c.parkedLeaf)
        w.unparkTrigger(c);
    c.enabled = enabled;
    if (enabled) {
        w.addToWorld(c);
    } else {
        w.world.removeRigidBody(c.object.get());
        w.dropPairsOf(id);
        c.parkCandidate = false;
    }
    if (c.solid()) {
        if (w.onDynamicBody(c)) {
            w.rebuild(w.bodyOf(c));
        }
        w.wakeDynamicBodiesAround(*c.object);
    }
}

void PhysicsWorld::setColliderPose(ColliderId id, const Pose& world) {
    Impl& w = *impl_;
    Impl::Collider& c = w.colliders.get(id);
    assert(!c.desc.body && "setColliderPose moves body-less colliders; move the body instead");
    if (c.desc.localPose == world) {
        return;
    }
    if (c.parkedLeaf)
        w.unparkTrigger(c);
    // A solid collider wakes the bodies about where it was and where it is now; a trigger (an animal's
    // walking along, a coin) pushes nothing.
    const bool pushes = c.enabled && c.solid();
    btVector3 previousLo, previousHi;
    if (pushes)
        c.object->getCollisionShape()->getAabb(c.object->getWorldTransform(), previousLo, previousHi);
    c.desc.localPose = world;
    w.place(c);
    if (pushes)
        w.wakeDynamicBodiesAround(*c.object, previousLo, previousHi);
}

void PhysicsWorld::setBodyPose(BodyId id, const Pose& pose) {
    Impl& w = *impl_;
    Impl::Body& body = w.bodies.get(id);
    body.pose = pose;
    if (body.rigid) {
        body.rigid->setWorldTransform(toBt(pose) * btTransform(btQuaternion::getIdentity(), body.massCentre));
        body.rigid->setInterpolationWorldTransform(body.rigid->getWorldTransform());
        w.notePlacedByCode(body); // before a thaw files it anew (`placedInsideFrozen`)
        w.wake(body);
        Impl::restartRestlessWindow(body); // placed by code: its drift counts from here
    }
    w.placeColliders(body);
}

Pose PhysicsWorld::bodyPose(BodyId id) const {
    const Impl::Body& body = impl_->bodies.get(id);
    return body.rigid ? toPose(Impl::dynamicFrame(body)) : body.pose;
}

bool PhysicsWorld::bodyMoving(BodyId id) const {
    const Impl::Body& body = impl_->bodies.get(id);
    return body.rigid && !body.frozen && body.rigid->isActive();
}

void PhysicsWorld::setBodyVelocity(BodyId id, glm::vec3 velocity) {
    Impl::Body& body = impl_->bodies.get(id);
    assert(body.kind == BodyKind::Dynamic && "only dynamic bodies take a velocity");
    impl_->wake(body);
    body.rigid->setLinearVelocity(toBt(velocity));
}

glm::vec3 PhysicsWorld::bodyVelocity(BodyId id) const {
    const Impl::Body& body = impl_->bodies.get(id);
    return body.rigid ? toGlm(body.rigid->getLinearVelocity()) : glm::vec3(0.0f);
}

void PhysicsWorld::setLayersCollide(int a, int b, bool collide) {
    Impl& w = *impl_;
    assert(a >= 0 && a < kLayerCount && b >= 0 && b < kLayerCount && "layer out of range");
    if (w.layersCollide(a, b) == collide) {
        return;
    }
    if (collide) {
        w.layerMasks[a] |= layerBit(b);
        w.layerMasks[b] |= layerBit(a);
    } else {
        w.layerMasks[a] &= ~layerBit(b);
        w.layerMasks[b] &= ~layerBit(a);
    }
    // Bullet filters a pair once, when it starts to overlap: file every object anew.
    w.bodies.forEach([&w](Impl::Body& body, BodyId) {
        if (body.parkedLeaf)
            w.unpark(body);
    });
    w.colliders.forEach([&w](Impl::Collider& c, ColliderId) {
        if (c.parkedLeaf)
            w.unparkTrigger(c);
    });
    w.colliders.forEach([&w](Impl::Collider& c, ColliderId id) {
        if (c.enabled) {
            w.world.removeRigidBody(c.object.get());
            if (!c.restingWith.empty())
                w.returnRestingPairs(id, false);
            w.addToWorld(c);
        }
    });
    w.bodies.forEach([&w](Impl::Body& body, BodyId) {
        if (body.rigid) {
            w.rebuild(body);
        }
    });
}

glm::vec3 PhysicsWorld::moveCharacter(BodyId id, glm::vec3 displacement) {
    Impl& w = *impl_;
    Impl::Body& body = w.bodies.get(id);
    assert(body.kind == BodyKind::Kinematic && "moveCharacter moves kinematic bodies");
    const auto mover = std::find_if(body.colliders.begin(), body.colliders.end(), [&w](std::uint32_t index) {
        const Impl::Collider& c = w.colliders.at(index);
        return c.enabled && c.solid();
    });
    Pose pose = body.pose;
    if (mover == body.colliders.end()) {
        pose.position += displacement;
    } else {
        const Impl::Collider& capsule = w.colliders.at(*mover);
        assert(capsule.desc.shape.kind == ShapeKind::Capsule && "the moved collider must be a capsule");
        pose.position += toGlm(w.slide(capsule, toBt(displacement)));
    }
    setBodyPose(id, pose);
    return pose.position;
}

void PhysicsWorld::step(float dt) {
    Impl& w = *impl_;
    assert(dt > 0 && "the physics step must be > 0");
    assert(!w.closed && "a closed world does not step");
    w.current.clear();
    w.mergeReawakened();
    ++w.stepCount;
    w.world.stepSimulation(dt, 0);
    for (std::uint32_t index : w.thawing)
        w.wake(w.bodies.at(index));
    w.thawing.clear();
    // A sleeping body did not move: its colliders stay where they were placed, and sleep with it, so that
    // Bullet spends nothing on them as moving objects. Their pairs are still tested: our near callback tests
    // every pair the broad phase keeps, awake or not. Bodies frozen in an earlier step are not looked at.
    w.stepped.clear();
    std::erase_if(w.unsettled, [&w, dt](std::uint32_t slot) {
        w.stepped.push_back(w.bodies.handleAt(slot));
        Impl::Body& body = w.bodies.at(slot);
        const bool asleep = !body.rigid->isActive();
        if (body.placedInside) { // back to where it was placed, before the step's first shove
            body.rigid->setWorldTransform(body.placedAt);
            body.rigid->setInterpolationWorldTransform(body.placedAt);
        }
        const bool stuck = !asleep && (body.placedInside || Impl::stuckAwake(body, dt));
        body.placedByCode = body.placedInside = false;
        if (stuck)
            w.placeColliders(body); // it moved in this step, unlike a body that fell asleep
        if (asleep || stuck)
            w.freeze(body);
        const bool awake = body.rigid->isActive();
        const int state = awake ? DISABLE_DEACTIVATION : ISLAND_SLEEPING;
        for (std::uint32_t index : body.colliders) {
            btCollisionObject& object = *w.colliders.at(index).object;
            if (object.getActivationState() != state)
                object.forceActivationState(state);
        }
        if (awake)
            w.placeColliders(body);
        return body.frozen;
    });
    w.raiseEvents();
    w.parkSettled();
}

std::span<const BodyId> PhysicsWorld::steppedBodies() const {
    return impl_->stepped;
}

std::span<const PairEvent> PhysicsWorld::events() const {
    return impl_->events;
}

void PhysicsWorld::close() {
    Impl& w = *impl_;
    w.closed = true;
    w.dropAllPairs();
}

} // namespace tz
