#include "physics/physics_system.h"

#include "platform/character_controller.h"
#include "platform/collider.h"
#include "platform/component.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/rigidbody.h"
#include "platform/time_step.h"
#include "platform/type_info.h"

namespace tz {
namespace {
constexpr std::size_t kListenerRoom = 64; // Behaviours hearing one event, and those of events it leads to.
constexpr std::size_t kAwaitingRoom = 16; // Colliders of the objects going live together, waiting for bodies.

Pose worldPose(const GameObject& o) {
    return {o.position(), o.rotation()};
}
} // namespace

PhysicsSystem::PhysicsSystem(Scene& scene) : scene_(scene) {
    // The world's room (physics_world.h) for the tables that follow its colliders, bodies and events.
    colliders_.reserve(kColliderRoom);
    followed_.reserve(kColliderRoom + kBodyRoom);
    bodies_.reserve(kBodyRoom);
    kinematic_.reserve(kBodyRoom);
    bodyEntryOfSlot_.reserve(kBodyRoom);
    stepEvents_.reserve(kTouchingPairRoom);
    listeners_.reserve(kListenerRoom);
    awaitingBody_.reserve(kAwaitingRoom);
    for (const auto& [a, b] : scene.settings.ignoreLayers)
        if (a >= 0 && a < kLayerCount && b >= 0 && b < kLayerCount)
            world_.setLayersCollide(a, b, false);
}
PhysicsSystem::~PhysicsSystem() = default;

void PhysicsSystem::sceneEnding() {
    // From here on, objects only leave: what they leave behind (lists, colliders to re-bind, bodies to wake)
    // goes with the system.
    ending_ = true;
    world_.close();
}

BodyId PhysicsSystem::bodyFor(const GameObject& object, GameObject** owner) const {
    for (const GameObject* o = &object; o; o = o->parent()) {
        if (const auto* rb = o->getComponent<Rigidbody>(); rb && rb->id_) {
            *owner = const_cast<GameObject*>(o);
            return rb->id_;
        }
        if (const auto* cc = o->getComponent<CharacterController>(); cc && cc->body_) {
            *owner = const_cast<GameObject*>(o);
            return cc->body_;
        }
    }
    *owner = nullptr;
    return {};
}

bool PhysicsSystem::bodyGoingLive(const GameObject& object) {
    const auto* rb = object.getComponent<Rigidbody>();
    return rb && rb->enabled() && !rb->id_;
}

void PhysicsSystem::attach(Collider& collider) {
    if (ending_)
        return;
    GameObject& o = *collider.gameObject();
    // The object's Rigidbody goes live after this collider in the same activation: the collider waits for
    // it, since as a static solid collider for that moment it would wake everything resting near it (a new
    // piece of dung dropped on a pile). Should the body not go live after all, the next step attaches it.
    if (bodyGoingLive(o)) {
        awaitingBody_.push_back(&collider);
        return;
    }
    attachNow(collider);
}

void PhysicsSystem::attachNow(Collider& collider) {
    GameObject& o = *collider.gameObject();
    GameObject* owner = nullptr;
    ColliderDesc desc;
    desc.shape = collider.shape();
    desc.center = collider.center * o.lossyScale();
    desc.trigger = collider.isTrigger;
    desc.layer = o.layer;
    desc.body = bodyFor(o, &owner);
    desc.sortKey = nextSortKey_++;
    if (owner) {
        const glm::quat inverse = glm::inverse(owner->rotation());
        desc.localPose = {inverse * (o.position() - owner->position()),
                          glm::normalize(inverse * o.rotation())};
    } else {
        desc.localPose = worldPose(o);
    }
    collider.id_ = world_.addCollider(desc);
    colliders_[collider.id_] = {&o, owner, &collider};
    if (!owner)
        follow(o, {.body = {}, .collider = &collider, .pushed = o.placementVersion()});
}

void PhysicsSystem::follow(GameObject& object, Followed followed) {
    object.watchPlacement();
    followed_.emplace(&object, followed);
}

void PhysicsSystem::unfollow(GameObject& object, const Followed& followed) {
    const auto [first, last] = followed_.equal_range(&object);
    for (auto it = first; it != last; ++it) {
        if (it->second.body == followed.body && it->second.collider == followed.collider) {
            followed_.erase(it);
            object.unwatchPlacement();
            return;
        }
    }
}

void PhysicsSystem::detach(Collider& collider) {
    std::erase(awaitingBody_, &collider);
    if (!collider.id_)
        return;
    world_.removeCollider(collider.id_);
    unfollow(*collider.gameObject(), {.body = {}, .collider = &collider}); // if it had no body
    colliders_.erase(collider.id_);
    collider.id_ = {};
}

void PhysicsSystem::rebind(GameObject& root) {
    struct Walk {
        PhysicsSystem& physics;
        void operator()(GameObject& o) const {
            for (const auto& c : o.components()) {
                auto* collider = dynamic_cast<Collider*>(c.get());
                if (!collider || !collider->isActiveAndEnabled())
                    continue;
                physics.detach(*collider);
                physics.attachNow(*collider);
            }
            for (GameObject* child : o.children())
                (*this)(*child);
        }
    };
    Walk{*this}(root);
}

void PhysicsSystem::attach(Rigidbody& body) {
    if (ending_)
        return;
    GameObject& o = *body.gameObject();
    body.id_ = world_.addBody(body.kind, body.mass, worldPose(o));
    bodies_.push_back({&o, body.kind, body.id_, o.position(), o.rotation(), worldPose(o)});
    indexBodies(bodies_.size() - 1);
    // A kinematic body is pushed at each step its object moved (most of them walk); a dynamic one follows
    // its object only when code places it, which the scene tells (most of them rest in piles).
    if (body.kind == BodyKind::Kinematic) {
        kinematic_.push_back(body.id_);
    } else {
        bodies_.back().writtenVersion = o.placementVersion(); // it starts where its object stands
        follow(o, {.body = body.id_, .collider = nullptr});
    }
    rebind(o);
}

void PhysicsSystem::indexBodies(std::size_t from) {
    for (std::size_t i = from; i < bodies_.size(); ++i) {
        const std::uint32_t slot = bodies_[i].id.index;
        if (slot >= bodyEntryOfSlot_.size())
            bodyEntryOfSlot_.resize(slot + 1);
        bodyEntryOfSlot_[slot] = static_cast<std::uint32_t>(i);
    }
}

void PhysicsSystem::detach(Rigidbody& body) {
    if (!body.id_)
        return;
    world_.removeBody(body.id_);
    if (entryOf(body.id_).kind == BodyKind::Dynamic)
        unfollow(*body.gameObject(), {.body = body.id_, .collider = nullptr});
    if (ending_) {
        body.id_ = {};
        return;
    }
    const auto gone = bodies_.begin() + bodyEntryOfSlot_[body.id_.index];
    if (gone->kind == BodyKind::Kinematic)
        std::erase(kinematic_, body.id_);
    const auto from = static_cast<std::size_t>(gone - bodies_.begin());
    bodies_.erase(gone);
    indexBodies(from);
    body.id_ = {};
    rebind(*body.gameObject());
}

void PhysicsSystem::attach(CharacterController& controller) {
    if (ending_)
        return;
    GameObject& o = *controller.gameObject();
    controller.body_ = world_.addBody(BodyKind::Kinematic, 1.0f, worldPose(o));
    ColliderDesc capsule;
    capsule.shape.kind = ShapeKind::Capsule;
    capsule.shape.radius = controller.radius;
    capsule.shape.height = controller.height;
    capsule.center = controller.center;
    capsule.layer = controller.capsuleLayer;
    capsule.body = controller.body_;
    capsule.sortKey = nextSortKey_++;
    controller.capsule_ = world_.addCollider(capsule);
    colliders_[controller.capsule_] = {&o, &o, nullptr};
    characters_.push_back(&controller);
    rebind(o);
}

void PhysicsSystem::detach(CharacterController& controller) {
    if (!controller.body_)
        return;
    world_.removeCollider(controller.capsule_);
    colliders_.erase(controller.capsule_);
    world_.removeBody(controller.body_);
    std::erase(characters_, &controller);
    controller.body_ = {};
    controller.capsule_ = {};
    if (!ending_)
        rebind(*controller.gameObject());
}

void PhysicsSystem::fixedStep(float dt) {
    // The physics step stays fixed whatever the frame time; headless frames are exactly one step.
    accumulator_ += dt;
    while (accumulator_ + 1e-5f >= kFixedStep) {
        accumulator_ -= kFixedStep;
        step(kFixedStep);
    }
}

void PhysicsSystem::step(float dt) {
    while (!awaitingBody_.empty()) {
        Collider& waited = *awaitingBody_.back();
        awaitingBody_.pop_back();
        attachNow(waited);
    }
    const glm::vec2 stick = input().joystick();
    for (size_t i = 0; i < characters_.size(); ++i)
        characters_[i]->move(world_, stick, dt);
    for (const BodyId id : kinematic_)
        followPlacement(entryOf(id));
    // Dynamic bodies and colliders without one follow what code placed since the last step: a settled pile
    // and a fence are not asked.
    for (const Ref<GameObject>& placed : scene_.takePlaced())
        if (GameObject* o = placed.get())
            followPlacement(*o);
    world_.step(dt);
    // Only what the step simulated can have moved: a settled pile is not looked at.
    for (const BodyId id : world_.steppedBodies()) {
        BodyEntry& b = entryOf(id);
        if (!b.object)
            continue;
        const Pose p = world_.bodyPose(b.id);
        if (p.position == b.readPose.position && p.rotation == b.readPose.rotation)
            continue;
        b.readPose = p;
        b.object->setPosition(p.position);
        b.object->setRotation(p.rotation);
        b.writtenPosition = b.object->position();
        b.writtenRotation = b.object->rotation();
        b.writtenVersion = b.object->placementVersion();
    }
    // Handlers may add or remove colliders; the events of this step stay valid until the next one.
    stepEvents_.assign(world_.events().begin(), world_.events().end());
    for (const PairEvent& e : stepEvents_)
        dispatch(e);
}

void PhysicsSystem::followPlacement(GameObject& o) {
    if (o.watched()) {
        const auto [first, last] = followed_.equal_range(&o);
        for (auto it = first; it != last; ++it) {
            Followed& f = it->second;
            if (f.body) {
                followPlacement(entryOf(f.body));
            } else if (const std::uint64_t version = o.placementVersion(); version != f.pushed) {
                f.pushed = version;
                world_.setColliderPose(f.collider->id_, worldPose(o));
            }
        }
    }
    for (GameObject* child : o.children())
        if (child->watchedBelow())
            followPlacement(*child);
}

void PhysicsSystem::followPlacement(BodyEntry& b) {
    if (!b.object)
        return;
    const std::uint64_t version = b.object->placementVersion();
    if (b.kind == BodyKind::Kinematic) {
        if (version != b.pushed) {
            b.pushed = version;
            world_.setBodyPose(b.id, worldPose(*b.object));
        }
    } else if (version != b.writtenVersion) {
        b.writtenVersion = version;
        if (b.object->position() != b.writtenPosition || b.object->rotation() != b.writtenRotation) {
            world_.setBodyPose(b.id, worldPose(*b.object));
            world_.setBodyVelocity(b.id, glm::vec3(0.0f));
        }
    }
}

void PhysicsSystem::dispatch(const PairEvent& event) {
    auto a = colliders_.find(event.first);
    auto b = colliders_.find(event.second);
    if (a == colliders_.end() || b == colliders_.end())
        return;
    const Entry first = a->second, second = b->second;
    GameObject* oa = first.object.get();
    GameObject* ob = second.object.get();
    auto usable = [](GameObject* o) { return o && !o->destroyPending() && o->activeInHierarchy(); };
    if (!usable(oa) || !usable(ob))
        return;
    deliver(first, *ob, event.kind);
    if (usable(oa) && usable(ob))
        deliver(second, *oa, event.kind);
}

void PhysicsSystem::deliver(const Entry& to, GameObject& other, PairEventKind kind) {
    // This delivery's listeners are the top of a stack kept between steps, read by index, so that a handler
    // that led to another delivery would neither lose them nor see them move.
    const std::size_t first = listeners_.size();
    auto collect = [&](GameObject* o) {
        if (!o)
            return;
        for (const auto& c : o->components())
            if (c->type().isBehaviour) // the type says so for a tenth of a dynamic_cast's cost
                listeners_.emplace_back(static_cast<Behaviour*>(c.get()));
    };
    collect(to.object.get());
    if (to.owner && to.owner.get() != to.object.get())
        collect(to.owner.get());
    const std::size_t end = listeners_.size();
    const Ref<GameObject> otherRef(&other);
    for (std::size_t i = first; i < end; ++i) {
        Behaviour* b = listeners_[i].get();
        // Disabled behaviours hear physics events too, so that they can enable themselves in response.
        if (!b || !otherRef || !b->activatedOnce() || b->gameObject()->destroyPending() ||
            !b->gameObject()->activeInHierarchy())
            continue;
        switch (kind) {
        case PairEventKind::TriggerEnter:
            b->triggerEnter(other);
            break;
        case PairEventKind::TriggerExit:
            b->triggerExit(other);
            break;
        case PairEventKind::ContactEnter:
            b->contactEnter(other);
            break;
        case PairEventKind::ContactExit:
            b->contactExit(other);
            break;
        }
    }
    listeners_.resize(first);
}

} // namespace tz
