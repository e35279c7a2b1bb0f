#pragma once
// A node of a scene: name, tag, layer, active flag, a transform and components. The scene owns objects;
// an object owns its components. Everyone else keeps `Ref`s.
#include "platform/object.h"

#include <algorithm>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

namespace tz {

class Component;
class Scene;
struct TypeInfo;

class GameObject final : public Object {
  public:
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;

    Scene& scene() const { return *scene_; }

    std::string name;
    std::string tag;
    int layer = 0;
    /// The id this object has in its level file, or one made for a copy. Unique within the scene, and set by
    /// it once: the scene finds objects by id through a view of this text, so nothing else changes it.
    std::pmr::string id{&recyclingHeap()};

    // --- activation ---------------------------------------------------------------------------------
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    /// Activating delivers created (first time) and enabled to the subtree's behaviours inside this call;
    /// deactivating delivers disabled at once and stops the subtree's routines.
    void setActive(bool active);
    bool destroyPending() const { return destroyPending_; }

    // --- transform (positions and scales in world units, angles in degrees) ---------------------------
    glm::vec3 localPosition() const { return localPosition_; }
    glm::quat localRotation() const { return localRotation_; }
    glm::vec3 localScale() const { return localScale_; }
    glm::vec3 localEulerAngles() const;
    void setLocalPosition(glm::vec3 p) {
        localPosition_ = p;
        touchTransform();
    }
    void setLocalRotation(glm::quat q) {
        localRotation_ = glm::normalize(q);
        touchTransform();
    }
    void setLocalEulerAngles(glm::vec3 degrees);
    void setLocalScale(glm::vec3 s) {
        localScale_ = s;
        touchTransform();
    }

    glm::mat4 localToWorld() const;
    /// Changes whenever the world placement may have changed (this object's or an ancestor's transform was
    /// set, or the object was re-parented); equal values mean an unchanged placement. For services that
    /// follow many objects and want to skip the ones that stood still.
    std::uint64_t placementVersion() const { return chainVersion(); }
    /// A service that follows the placements of many objects, most of which stand still (the physics and
    /// its settled dung), watches the ones it follows; the scene then lists what code placed that is
    /// watched or holds a watched object below it (`Scene::takePlaced`), and the service asks nobody else.
    /// Counted: each watch is undone by one unwatch.
    void watchPlacement() { countWatch(1); }
    void unwatchPlacement() { countWatch(-1); }
    bool watched() const { return watches_ > 0; }
    /// Whether this object or one below it is watched.
    bool watchedBelow() const { return watchedBelow_ > 0; }
    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 eulerAngles() const;
    glm::vec3 lossyScale() const;
    void setPosition(glm::vec3 world);
    void setRotation(glm::quat world);
    void setEulerAngles(glm::vec3 degrees);
    glm::vec3 forward() const;
    /// Turns the object so that its forward (+Z) axis points along `direction`, with `up` as its up.
    void lookAlong(glm::vec3 direction, glm::vec3 up = {0, 1, 0});

    // --- hierarchy -------------------------------------------------------------------------------------
    GameObject* parent() const { return parent_; }
    const std::pmr::vector<GameObject*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    GameObject* child(int index) const { return children_.at(static_cast<size_t>(index)); }
    /// Re-parents this object (nullptr = scene root). With `keepWorld` the world placement is kept.
    void setParent(GameObject* newParent, bool keepWorld = true);
    bool isDescendantOf(const GameObject* ancestor) const;

    // --- components ------------------------------------------------------------------------------------
    const std::pmr::vector<std::unique_ptr<Component>>& components() const { return components_; }
    Component* addComponent(const TypeInfo& type);
    template <typename T> T* addComponent();
    template <typename T> T* getComponent() const;
    template <typename T> T* getComponentInParent() const;
    Component* getComponent(const TypeInfo& type) const;
    /// Removes and deletes a component at once (a body taken off a picked-up piece). It gets its last
    /// events (disabled, destroyed) inside this call.
    void removeComponent(Component* component);

  private:
    friend class Scene;
    void attachComponent(std::unique_ptr<Component> component);
    void updateActivation(bool wasActive);
    /// Delivers activation (`now` true) or deactivation events to the subtree that follows this object.
    void propagateActivation(bool now);

    /// Marks the local placement changed. World placements are cached per object and stay valid while no
    /// object on the way up to the root has changed: the physics step, the picture and behaviours read world
    /// positions far more often than anything moves.
    void touchTransform() {
        transformVersion_ = ++transformClock_;
        if (restingBelow_ > 0)
            wakeRestingBelow();
        if (watchedBelow_ > 0)
            notePlaced();
    }
    void notePlaced();
    void countWatch(int change);
    void wakeRestingBelow();
    void countResting(int change);
    /// The latest change on the way from this object up to the root (versions only grow). Inline: the
    /// physics sync, resting props and every cached placement ask it, most of them of objects that did not
    /// move.
    std::uint64_t chainVersion() const {
        std::uint64_t latest = transformVersion_;
        for (const GameObject* p = parent_; p; p = p->parent_)
            latest = std::max(latest, p->transformVersion_);
        return latest;
    }
    /// The inverse of `localToWorld`, cached like it: turns world placements set on children into local ones.
    glm::mat4 worldToLocal() const;

    static inline std::uint64_t transformClock_ = 0;
    std::uint64_t transformVersion_ = 0;
    mutable std::uint64_t cachedMatrixVersion_ = UINT64_MAX;
    mutable std::uint64_t cachedRotationVersion_ = UINT64_MAX;
    mutable std::uint64_t cachedInverseVersion_ = UINT64_MAX;
    mutable glm::mat4 cachedMatrix_{1.0f};
    mutable glm::mat4 cachedInverse_{1.0f};
    mutable glm::quat cachedRotation_{1.0f, 0.0f, 0.0f, 0.0f};

    Scene* scene_;
    std::uint32_t watches_ = 0;      // watchPlacement calls not undone
    std::uint32_t watchedBelow_ = 0; // the watches of this object and of all below it
    std::uint32_t restingBelow_ = 0; // behaviours resting until placed, on this object and all below it
    std::uint64_t notedInLook_ = 0;  // the scene's look at placed objects (`takePlaced`) that lists it
    bool activeSelf_ = true;
    bool destroyPending_ = false;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    GameObject* parent_ = nullptr;
    // On the recycling heap with the objects themselves: copies come and go during play.
    std::pmr::vector<GameObject*> children_{&recyclingHeap()};
    std::pmr::vector<std::unique_ptr<Component>> components_{&recyclingHeap()};
};

} // namespace tz

#include "platform/component.h"

namespace tz {

template <typename T> T* GameObject::addComponent() {
    return static_cast<T*>(addComponent(T::staticType()));
}

template <typename T> T* GameObject::getComponent() const {
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()))
            return t;
    return nullptr;
}

template <typename T> T* GameObject::getComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (T* t = o->getComponent<T>())
            return t;
    return nullptr;
}

} // namespace tz
