#pragma once
// A scene owns its game objects and runs them. One frame, in this order:
//   (1) scene services' fixed step (physics and its trigger/contact events, navigation),
//   (2) started of behaviours enabled since the last frame, then tick of every enabled behaviour,
//   (3) delayed and repeating calls that are due, (4) routines that are due, (5) tweens,
//   (6) late tick, (7) deferred destruction.
// The program flushes stored settings and renders after the frame.
#include "platform/game_object.h"
#include "platform/routine.h"
#include "platform/timers.h"
#include "platform/tweens.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace tz {

class Behaviour;

/// What a level file's "settings" object sets for the scene's services; what it leaves unset keeps the
/// services' defaults. The level loader checks the values.
struct LevelSettings {
    // navigation
    std::optional<float> agentRadius, agentHeight, cellSize; ///< [Units: m]
    std::optional<int> maxAgents;
    // physics: pairs of layers that neither pair nor block each other
    std::vector<std::pair<int, int>> ignoreLayers;
};

/// An engine service that lives with a scene (physics, navigation): created on first use.
class SceneService {
  public:
    virtual ~SceneService() = default;
    /// Runs in phase (1) of every frame. [Units: s]
    virtual void fixedStep(float dt) { (void)dt; }
    /// Order among services in phase (1): lower first.
    virtual int stepOrder() const { return 0; }
    /// The scene is being destroyed: told once, before its objects are torn down, so that a service need not
    /// keep its world in step as they leave it one by one.
    virtual void sceneEnding() {}
};

/// Told how long each service's fixed step took, for figures that split a frame's cost (the headless run's
/// `--frame-times`).
class ServiceStepTimer {
  public:
    virtual void stepped(const SceneService& service, std::chrono::steady_clock::duration took) = 0;

  protected:
    ~ServiceStepTimer() = default;
};

class Scene {
  public:
    explicit Scene(std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    /// The level file's settings (navigation agent size, layers that ignore each other, ...).
    LevelSettings settings;

    // --- objects -------------------------------------------------------------------------------------------
    /// A new active object at the origin, under `parent` (nullptr = root). Its id is made unique.
    GameObject* createObject(std::string name, GameObject* parent = nullptr, std::string_view id = {});
    /// Marks the object and its subtree for destruction at the end of the frame. From now on they receive
    /// no events; references to them read as none once the frame ends.
    void destroy(GameObject* object);
    /// Deep-copies `original` with its components and field values under `parent`, keeping the original's
    /// world placement. References into the copied tree point at the copies; others are kept. A copy of an
    /// inactive object is inactive; an active copy receives created and enabled inside this call.
    GameObject* instantiate(const GameObject& original, GameObject* parent = nullptr);

    const std::vector<GameObject*>& roots() const { return roots_; }
    GameObject* findById(std::string_view id) const;
    GameObject* findByName(std::string_view name) const;
    /// Visits every object depth-first in scene order (roots in order, children in order).
    template <typename F> void forEachObject(F&& visit) const;
    /// The components of type T on objects active in the hierarchy, in scene order.
    template <typename T> std::vector<T*> findAll() const;
    /// Calls `visit(T*)` for each component that `findAll` would list, in the same order, keeping no list.
    template <typename T, typename Visit> void forEachFound(Visit&& visit) const;
    /// Changes whenever a component of exactly this type joins one of the scene's objects or leaves it
    /// (removed, or destroyed with its object). Who keeps a list of one type between frames makes it anew
    /// only then, instead of walking the scene each time.
    std::uint64_t componentChanges(const TypeInfo& type) const;
    /// The objects placed by code since the last call that are watched or hold watched objects below them
    /// (`GameObject::watchPlacement`), each once, in the order first placed; valid until the next call. For
    /// the one service that watches (the physics).
    std::span<const Ref<GameObject>> takePlaced();

    // --- running
    // ---------------------------------------------------------------------------------------------
    /// Starts delivering events: every behaviour on an active object receives created then enabled, all of
    /// them before any started.
    void activate();
    bool running() const { return running_; }
    /// Runs one frame of `dt` seconds.
    void frame(float dt);
    /// Game time of the current frame since activation, and the frame's step. [Units: s]
    double time() const { return time_; }
    float deltaTime() const { return deltaTime_; }
    long frameCount() const { return frameCount_; }
    /// Times the services' fixed steps when set; unset (the default), a frame reads no clock.
    ServiceStepTimer* stepTimer = nullptr;

    Timers& timers() { return timers_; }
    Routines& routines() { return routines_; }
    Tweens& tweens() { return tweens_; }

    /// The scene's service of type S, created on first use.
    template <typename S> S& service();
    template <typename S> S* findService() const;

  private:
    friend class GameObject;
    friend class Component;
    friend class Behaviour;

    void addRoot(GameObject* o);
    void removeRoot(GameObject* o);
    void registerLive(Behaviour& b, bool live);
    void rest(Behaviour& b);
    void wakeResting(GameObject& placed);
    void gatherResting(GameObject& o);
    void runStarts();
    void runTicks();
    void runLateTicks();
    void destroyPending();
    void teardown(GameObject* o);
    void countComponentChange(const TypeInfo& type);
    /// Gives `o` the id `wanted` (the object's name when empty), or `wanted#N` when that is taken.
    void assignUniqueId(GameObject& o, std::string_view wanted);
    void addService(std::type_index type, std::unique_ptr<SceneService> service);

    std::string name_;
    bool running_ = false;
    /// Nonzero while a copy is being assembled: activation events wait until it is complete.
    int activationHeld_ = 0;
    double time_ = 0.0;
    float deltaTime_ = 0.0f;
    long frameCount_ = 0;
    long idCounter_ = 0;

    // On the recycling heap, as objects come and go during play. An id key views the object's own id.
    std::pmr::unordered_map<const GameObject*, std::unique_ptr<GameObject>> owned_{&recyclingHeap()};
    std::vector<GameObject*> roots_;
    std::pmr::unordered_map<std::string_view, GameObject*> byId_{&recyclingHeap()};
    std::vector<GameObject*> pendingDestroy_;
    /// Per component type, how often one joined or left; a type's entry is made once.
    std::pmr::unordered_map<const TypeInfo*, std::uint64_t> componentChanges_{&recyclingHeap()};
    std::vector<Ref<GameObject>> placed_; // since the last `takePlaced`...
    std::vector<Ref<GameObject>> taken_;  // ...and what it returned
    std::uint64_t placedLook_ = 1;        // counts the calls of `takePlaced`
    std::vector<GameObject*> destroying_; // the batch being destroyed, kept with its capacity
    /// What `instantiate` copied, originals with their copies: the objects in tree order, and both objects
    /// and components sorted by original for finding copies. Kept with their memory between copies.
    struct CopyLists {
        std::vector<std::pair<const GameObject*, GameObject*>> inTreeOrder;
        std::vector<std::pair<const GameObject*, GameObject*>> objects;
        std::vector<std::pair<const Component*, Component*>> components;
    };
    CopyLists copyLists_;

    // Behaviours in the order they became live; removed entries are nulled and compacted after a phase.
    std::vector<Behaviour*> tickers_;
    std::vector<Behaviour*> waking_; // Scratch of `wakeResting`.
    std::vector<Behaviour*> lateTickers_;
    std::vector<Behaviour*> startQueue_;

    Timers timers_;
    Routines routines_;
    Tweens tweens_;
    std::vector<std::pair<std::type_index, std::unique_ptr<SceneService>>> services_;
};

template <typename F> void Scene::forEachObject(F&& visit) const {
    struct Walk {
        F& f;
        void operator()(GameObject* o) const {
            f(o);
            for (GameObject* c : o->children())
                (*this)(c);
        }
    } walk{visit};
    for (GameObject* r : roots_)
        walk(r);
}

template <typename T> std::vector<T*> Scene::findAll() const {
    std::vector<T*> found;
    forEachFound<T>([&](T* t) { found.push_back(t); });
    return found;
}

template <typename T, typename Visit> void Scene::forEachFound(Visit&& visit) const {
    forEachObject([&](GameObject* o) {
        if (!o->activeInHierarchy() || o->destroyPending())
            return;
        for (const auto& c : o->components())
            if (auto* t = dynamic_cast<T*>(c.get()))
                visit(t);
    });
}

template <typename S> S& Scene::service() {
    if (S* s = findService<S>())
        return *s;
    auto created = std::make_unique<S>(*this);
    S& ref = *created;
    addService(typeid(S), std::move(created));
    return ref;
}

template <typename S> S* Scene::findService() const {
    for (const auto& [type, s] : services_)
        if (type == typeid(S))
            return static_cast<S*>(s.get());
    return nullptr;
}

} // namespace tz
