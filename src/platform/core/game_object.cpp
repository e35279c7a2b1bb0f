/*
 * Implements the node of the scene tree: a transform, an activity flag and owned components,
 * linked by parent and child pointers. World values are worked out up the parent chain and cached
 * against a chain version, so code here that writes the local fields directly follows up with
 * touchTransform(). Activity changes pass from setActive() or setParent() through
 * updateActivation() down the subtree, provided the scene is running and not holding activation
 * back. Watch and resting counts are summed into the ancestors, so a change of parent has to move
 * them too.
 */
#include "platform/game_object.h"

#include "platform/same_math.h"
#include "platform/scene.h"

#include <algorithm>
#include <cassert>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

namespace tz {

GameObject::GameObject(Scene& scene, std::string objectName) : name(std::move(objectName)), scene_(&scene) {}
GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_)
            return false;
    return true;
}

void GameObject::setActive(bool active) {
    if (active == activeSelf_)
        return;
    // Read before the flag changes: updateActivation() compares it with the new state, so an
    // object under an inactive parent sends no events.
    const bool was = activeInHierarchy();
    activeSelf_ = active;
    updateActivation(was);
}

// Takes the activity from before the change. While the scene is not running or holds activation,
// nothing is sent: Scene::activate() and Scene::instantiate() propagate it themselves afterwards.
void GameObject::updateActivation(bool wasActive) {
    const bool now = activeInHierarchy();
    if (now == wasActive || !scene_->running_ || scene_->activationHeld_ > 0)
        return;
    propagateActivation(now);
}

void GameObject::propagateActivation(bool now) {
    // Depth-first over the part of the subtree whose activity follows this object's: this object (inactive
    // itself when being deactivated) and the descendants that are active themselves.
    struct Walk {
        bool now;
        void operator()(GameObject* o) const {
            // Components may add or remove objects while they get their events: iterate by index.
            for (size_t i = 0; i < o->components_.size(); ++i) {
                Component* c = o->components_[i].get();
                // `now` is fixed for the whole walk, but an event of an earlier component may have
                // deactivated this object, so its activity is asked again before the one-time
                // event.
                if (now && !c->activatedOnce_ && o->activeInHierarchy()) {
                    c->activatedOnce_ = true;
                    c->firstActivation();
                }
                c->refreshLive();
            }
            for (size_t i = 0; i < o->children_.size(); ++i)
                if (o->children_[i]->activeSelf_)
                    (*this)(o->children_[i]);
        }
    };
    Walk{now}(this);
}

// --- transform ---------------------------------------------------------------------------------------------

glm::vec3 GameObject::localEulerAngles() const {
    return glm::degrees(same::eulerAngles(localRotation_));
}
void GameObject::setLocalEulerAngles(glm::vec3 degrees) {
    setLocalRotation(glm::quat(glm::radians(degrees)));
}

// Reuses the cached matrix while chainVersion() still gives the number it was built at; otherwise
// it rebuilds, asking the parent, which has its own cache.
glm::mat4 GameObject::localToWorld() const {
    const std::uint64_t version = chainVersion();
    if (version == cachedMatrixVersion_)
        return cachedMatrix_;
    // Scale applies first, then rotation, then translation: with scale 2, no rotation and an x
    // position of 5, the local x of 1 lands at 2 * 1 + 5 = 7.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                  glm::scale(glm::mat4(1.0f), localScale_);
    cachedMatrix_ = parent_ ? parent_->localToWorld() * m : m;
    cachedMatrixVersion_ = version;
    return cachedMatrix_;
}

glm::mat4 GameObject::worldToLocal() const {
    const std::uint64_t version = chainVersion();
    if (version == cachedInverseVersion_)
        return cachedInverse_;
    // The cheaper affine inverse suffices, as a product of translations, rotations and scales
    // keeps the last row 0, 0, 0, 1.
    cachedInverse_ = glm::affineInverse(localToWorld());
    cachedInverseVersion_ = version;
    return cachedInverse_;
}

// Needs the parent's matrix alone, so reading a position does not build this object's own.
glm::vec3 GameObject::position() const {
    return parent_ ? glm::vec3(parent_->localToWorld() * glm::vec4(localPosition_, 1.0f)) : localPosition_;
}

glm::quat GameObject::rotation() const {
    if (!parent_)
        return localRotation_;
    const std::uint64_t version = chainVersion();
    if (version == cachedRotationVersion_)
        return cachedRotation_;
    // Normalized at each level, so that rounding errors do not build up along a deep chain.
    cachedRotation_ = glm::normalize(parent_->rotation() * localRotation_);
    cachedRotationVersion_ = version;
    return cachedRotation_;
}

glm::vec3 GameObject::eulerAngles() const {
    return glm::degrees(same::eulerAngles(rotation()));
}

// Multiplies the scales axis by axis and ignores the rotations between them: a parent of (2, 1, 1)
// and a child of (3, 1, 1) give (6, 1, 1) even if the child is turned.
glm::vec3 GameObject::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void GameObject::setPosition(glm::vec3 world) {
    setLocalPosition(parent_ ? glm::vec3(parent_->worldToLocal() * glm::vec4(world, 1.0f)) : world);
}

// World rotation is parent * local, so the local one is the parent's inverse * world, in that
// order.
void GameObject::setRotation(glm::quat world) {
    setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}

void GameObject::setEulerAngles(glm::vec3 degrees) {
    setRotation(glm::quat(glm::radians(degrees)));
}

glm::vec3 GameObject::forward() const {
    return rotation() * glm::vec3(0, 0, 1);
}

// A direction shorter than 1e-6 has no usable heading and leaves the rotation as it was.
void GameObject::lookAlong(glm::vec3 direction, glm::vec3 up) {
    if (glm::length(direction) < 1e-6f)
        return;
    const glm::vec3 f = glm::normalize(direction);
    // A forward parallel to `up` has no defined roll: pick another up.
    const glm::vec3 u = std::abs(glm::dot(f, glm::normalize(up))) > 0.9999f ? glm::vec3(0, 0, 1) : up;
    // The left-handed form turns local +Z onto `f`, which is the axis forward() reports.
    setRotation(glm::quatLookAtLH(f, u));
}

// --- hierarchy ---------------------------------------------------------------------------------------------

bool GameObject::isDescendantOf(const GameObject* ancestor) const {
    // The walk starts at the object itself, so an object counts as its own descendant; a null
    // ancestor gives false.
    for (const GameObject* o = this; o; o = o->parent_)
        if (o == ancestor)
            return true;
    return false;
}

void GameObject::countWatch(int change) {
    assert((change > 0 || watches_ > 0) && "an unwatch without a watch");
    // A negative change wraps when cast, and the unsigned addition wraps back: 3 plus the cast of
    // -1 gives 2.
    watches_ += static_cast<std::uint32_t>(change);
    for (GameObject* o = this; o; o = o->parent_)
        o->watchedBelow_ += static_cast<std::uint32_t>(change);
}

// The count includes this object's own behaviours, and Scene::gatherResting() skips a child whose
// count is 0, so a missed update would leave behaviours resting.
void GameObject::countResting(int change) {
    for (GameObject* o = this; o; o = o->parent_)
        o->restingBelow_ += static_cast<std::uint32_t>(change);
}

void GameObject::wakeRestingBelow() {
    scene_->wakeResting(*this);
}

// Lists the object at most once between two calls of Scene::takePlaced(), which raises the look
// number and so lets it be noted again.
void GameObject::notePlaced() {
    if (notedInLook_ == scene_->placedLook_)
        return;
    notedInLook_ = scene_->placedLook_;
    scene_->placed_.emplace_back(this);
}

void GameObject::setParent(GameObject* newParent, bool keepWorld) {
    if (newParent == parent_)
        return;
    // A parent from the object's own subtree would close a loop, and the walks up the parents
    // would never end.
    assert(!newParent || !newParent->isDescendantOf(this));
    // The world matrix and the activity both depend on the old parent, so they are taken before
    // any link changes.
    const glm::mat4 world = localToWorld();
    const bool wasActive = activeInHierarchy();
    // The watches and resting behaviours below this object move with it to its new ancestors.
    for (GameObject* o = parent_; o; o = o->parent_) {
        o->watchedBelow_ -= watchedBelow_;
        o->restingBelow_ -= restingBelow_;
    }
    for (GameObject* o = newParent; o; o = o->parent_) {
        o->watchedBelow_ += watchedBelow_;
        o->restingBelow_ += restingBelow_;
    }
    if (parent_)
        std::erase(parent_->children_, this);
    else
        scene_->removeRoot(this);
    parent_ = newParent;
    if (parent_)
        parent_->children_.push_back(this);
    else
        scene_->addRoot(this);
    // Without keepWorld the local values stay, and the object moves to wherever they put it under
    // the new parent.
    if (keepWorld) {
        const glm::mat4 local = parent_ ? glm::inverse(parent_->localToWorld()) * world : world;
        glm::vec3 skew;
        glm::vec4 perspective;
        // Writes straight into the local fields. Skew is dropped, so a shear that came from the
        // old ancestors is not carried over.
        glm::decompose(local, localScale_, localRotation_, localPosition_, skew, perspective);
        localRotation_ = glm::normalize(localRotation_);
    }
    touchTransform();
    updateActivation(wasActive);
}

// --- components --------------------------------------------------------------------------------------------

void GameObject::attachComponent(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->owner_ = this;
    components_.push_back(std::move(component));
    scene_->countComponentChange(c->type());
    // While activation is held, Scene::instantiate() is still to copy the fields, so the first
    // activation must wait for its propagation.
    if (scene_->running_ && scene_->activationHeld_ == 0 && activeInHierarchy()) {
        c->activatedOnce_ = true;
        c->firstActivation();
        c->refreshLive();
    }
}

Component* GameObject::addComponent(const TypeInfo& type) {
    std::unique_ptr<Component> c = type.create();
    Component* raw = c.get();
    attachComponent(std::move(c));
    return raw;
}

// A component that is null or belongs to another object is not found and is left alone. `owned`
// keeps the found one alive until the end, so its last events and its type can still be used.
void GameObject::removeComponent(Component* component) {
    auto it = std::find_if(components_.begin(), components_.end(),
                           [&](const std::unique_ptr<Component>& c) { return c.get() == component; });
    if (it == components_.end())
        return;
    std::unique_ptr<Component> owned = std::move(*it);
    components_.erase(it);
    // Out of the list first, so that nothing reaches it through its object while it says goodbye.
    owned->enabled_ = false;
    owned->refreshLive();
    owned->beingDestroyed();
    scene_->countComponentChange(owned->type());
}

// Compares the addresses of the type descriptions: a component matches on its exact type, not on a
// base, and the first one attached wins.
Component* GameObject::getComponent(const TypeInfo& type) const {
    for (const auto& c : components_)
        if (&c->type() == &type)
            return c.get();
    return nullptr;
}

} // namespace tz
