#pragma once
// Bullet's classes as the physics world uses them: a dynamics world that leaves sleeping bodies alone, a pair
// cache and a solver with room made up front, a broadphase that tells of the bounds it files, and Bullet's
// memory on the recycling heap.
#include "physics/physics_world.h"
#include "platform/recycling_heap.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletDynamicsCommon.h>

#include <cstddef>

namespace tz {
// Internal to the physics world's source, which alone includes this.
namespace {

/// Bullet's dynamics world, except that the motion of sleeping bodies is not predicted: Bullet predicts every
/// dynamic body each step, asleep or not, and a zoo is full of sleeping dung piles. A sleeping body's
/// predicted pose is never read; it is predicted again in the step it wakes in, before anything reads it.
class SleepAwareWorld final : public btDiscreteDynamicsWorld {
  public:
    /// With room for `kColliderRoom` colliders and `kBodyRoom` dynamic bodies, each an object of Bullet's.
    SleepAwareWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                    btCollisionConfiguration* configuration)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration) {
        constexpr int kObjectRoom = static_cast<int>(kColliderRoom + kBodyRoom);
        m_collisionObjects.reserve(kObjectRoom);
        m_nonStaticRigidBodies.reserve(kObjectRoom);
    }

  protected:
    void predictUnconstraintMotion(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody& body = *m_nonStaticRigidBodies[i];
            if (body.isStaticOrKinematicObject() || !body.isActive())
                continue;
            body.applyDamping(timeStep);
            body.predictIntegratedTransform(timeStep, body.getInterpolationWorldTransform());
        }
    }

    /// Only the dynamic bodies that the step moves are looked at: colliders are moved by code, which updates
    /// their bounds as it moves them (a visitor standing still, a sleeping pile, a fence cost nothing here).
    void updateAabbs() override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody& body = *m_nonStaticRigidBodies[i];
            if (!body.isStaticOrKinematicObject() && body.isActive())
                updateSingleAabb(&body);
        }
    }

    /// A kinematic object's velocity matters only to the dynamic bodies it pushes: its move since the last
    /// step, without Bullet's turning rate (a visitor turning as it brushes a dung piece pushes it no
    /// differently), for a tenth of the cost. Static objects are not looked at.
    void saveKinematicState(btScalar timeStep) override {
        if (timeStep == 0)
            return;
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody& body = *m_nonStaticRigidBodies[i];
            if (!body.isKinematicObject() || body.getActivationState() == ISLAND_SLEEPING)
                continue;
            const btVector3 velocity =
                (body.getWorldTransform().getOrigin() - body.getInterpolationWorldTransform().getOrigin()) /
                timeStep;
            body.setLinearVelocity(velocity);
            body.setAngularVelocity(btVector3(0, 0, 0));
            body.setInterpolationLinearVelocity(velocity);
            body.setInterpolationAngularVelocity(btVector3(0, 0, 0));
            body.setInterpolationWorldTransform(body.getWorldTransform());
        }
    }
};

// Bullet's share of the room a world makes as it is built (physics_world.h): a crowded zoo's step finds
// about 1,700 broadphase pairs and solves a few hundred contacts of loose pieces. Bullet grows its arrays
// beyond that itself.
constexpr int kBroadphasePairRoom = 4096; // A power of two, the size of Bullet's pair hash table.
constexpr int kSolverBodyRoom = 256;
constexpr int kSolverContactRoom = 512;

/// Bullet's pair cache with room for `kBroadphasePairRoom` pairs from the start, which skips its walk over
/// every pair when an object with none leaves the world (a settled piece parked, a piece vacuumed up): the
/// world counts each object's pairs in its user index 3 (`countPair`). Its hash table is as large
/// as its pair array's capacity, which Bullet keeps so when the array grows: an empty table of that size goes
/// with the room reserved here, as Bullet's own (private) `growTables` makes one for an empty cache.
class PairCache final : public btHashedOverlappingPairCache {
  public:
    PairCache() {
        getOverlappingPairArray().reserve(kBroadphasePairRoom);
        m_hashTable.resize(kBroadphasePairRoom, BT_NULL_PAIR);
        m_next.resize(kBroadphasePairRoom, BT_NULL_PAIR);
    }
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
        if (hasPairs(*proxy))
            btHashedOverlappingPairCache::cleanProxyFromPairs(proxy, dispatcher);
    }
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
        if (hasPairs(*proxy))
            btHashedOverlappingPairCache::removeOverlappingPairsContainingProxy(proxy, dispatcher);
    }

  private:
    static bool hasPairs(const btBroadphaseProxy& proxy) {
        return static_cast<const btCollisionObject*>(proxy.m_clientObject)->getUserIndex3() > 0;
    }
};

/// Bullet's solver with room for the bodies and contacts of a step from the start.
class PresizedSolver final : public btSequentialImpulseConstraintSolver {
  public:
    PresizedSolver() {
        m_tmpSolverBodyPool.reserve(kSolverBodyRoom);
        m_tmpSolverContactConstraintPool.reserve(kSolverContactRoom);
        m_tmpSolverContactFrictionConstraintPool.reserve(2 * kSolverContactRoom);
        m_orderTmpConstraintPool.reserve(kSolverContactRoom);
        m_orderFrictionConstraintPool.reserve(2 * kSolverContactRoom);
    }
};

/// Hears each object whose bounds the broadphase has filed or moved, before Bullet looks for its new pairs.
class BoundsListener {
  public:
    virtual void boundsFiled(btBroadphaseProxy& proxy) = 0;
    /// How far ahead of an object's motion the broadphase widens its box as the object moves, so that fewer
    /// steps refile it. [Units: the object's half size]
    virtual btScalar motionPrediction(const btBroadphaseProxy& proxy) const = 0;

  protected:
    ~BoundsListener() = default;
};

/// Bullet's broadphase, telling a listener of every object whose bounds it files or moves: the places where
/// an object may start to overlap another.
class ListeningBroadphase final : public btDbvtBroadphase {
  public:
    ListeningBroadphase(BoundsListener& listener, btOverlappingPairCache* pairCache)
        : btDbvtBroadphase(pairCache), listener_(listener) {}

    btBroadphaseProxy* createProxy(const btVector3& lo, const btVector3& hi, int shapeType, void* object,
                                   int group, int mask, btDispatcher* dispatcher) override {
        btBroadphaseProxy* proxy =
            btDbvtBroadphase::createProxy(lo, hi, shapeType, object, group, mask, dispatcher);
        listener_.boundsFiled(*proxy);
        return proxy;
    }
    void setAabb(btBroadphaseProxy* proxy, const btVector3& lo, const btVector3& hi,
                 btDispatcher* dispatcher) override {
        m_prediction = listener_.motionPrediction(*proxy); // read by Bullet's setAabb alone
        btDbvtBroadphase::setAabb(proxy, lo, hi, dispatcher);
        listener_.boundsFiled(*proxy);
    }

  private:
    BoundsListener& listener_;
};

/// Bullet's blocks (broadphase nodes, pair algorithms, contact manifolds, the objects themselves) come from
/// the recycling heap. Bullet frees a block by its address alone: each block keeps its size in front.
constexpr std::size_t kSizeHeader = alignof(std::max_align_t);

void* bulletAllocate(std::size_t size) {
    auto* block = static_cast<std::byte*>(recyclingHeap().allocate(size + kSizeHeader, kSizeHeader));
    *reinterpret_cast<std::size_t*>(block) = size;
    return block + kSizeHeader;
}

void bulletFree(void* memory) {
    if (!memory)
        return;
    std::byte* block = static_cast<std::byte*>(memory) - kSizeHeader;
    recyclingHeap().deallocate(block, *reinterpret_cast<std::size_t*>(block) + kSizeHeader, kSizeHeader);
}

/// Set before the first world makes anything: a block must go back to the heap it came from.
void putBulletOnRecyclingHeap() {
    static const bool once = [] {
        btAlignedAllocSetCustom(bulletAllocate, bulletFree);
        return true;
    }();
    (void)once;
}

} // namespace
} // namespace tz
