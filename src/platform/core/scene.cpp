/*
 * Owns the objects and services of a level and drives them frame by frame. An object lives in
 * `owned_`, is found through `byId_` and hangs from `roots_` or a parent; destroy() just marks and
 * queues it, and teardown() frees it later. Live behaviours sit in lists for starting, ticking and
 * late ticking, which are walked by index: leaving one puts a null in place, and the nulls are
 * swept once the walk is over. While `activationHeld_` is above zero, a copy is being assembled
 * and activation events wait.
 */
#include "platform/scene.h"

#include "platform/component.h"
#include "platform/log.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <iterator>

namespace tz {

Scene::Scene(std::string name) : name_(std::move(name)) {}

Scene::~Scene() {
    // Objects first, while the services they detach from still exist.
    for (const auto& service : services_)
        service.second->sceneEnding();
    // A copy, because teardown() takes each root out of `roots_` while this loop runs.
    const std::vector<GameObject*> roots = roots_;
    for (GameObject* r : roots) {
        r->destroyPending_ = true;
        teardown(r);
    }
    services_.clear();
}

// --- objects -----------------------------------------------------------------------------------------------

void Scene::assignUniqueId(GameObject& o, std::string_view wanted) {
    // An empty wish falls back to the object's name, and an empty name to "object". If "Tree" is
    // taken and the counter stands at 4, the id becomes "Tree#5"; the counter is shared by all
    // names, so numbers may skip.
    o.id.assign(wanted.empty() ? std::string_view(o.name) : wanted);
    if (o.id.empty())
        o.id.assign("object");
    const std::size_t stem = o.id.size();
    while (byId_.count(o.id)) {
        // Built in place: the id's own memory serves every candidate.
        char number[24];
        const auto end = std::to_chars(std::begin(number), std::end(number), ++idCounter_).ptr;
        // Cuts off the suffix of the last try, so a taken "Tree#5" leads to "Tree#6" and not to
        // "Tree#5#6".
        o.id.resize(stem);
        o.id.push_back('#');
        o.id.append(number, end);
    }
}

// The scene owns the result; a null parent makes it a root. It is linked directly, without
// activation events, as it has no components yet.
GameObject* Scene::createObject(std::string objectName, GameObject* parent, std::string_view id) {
    auto owned = std::make_unique<GameObject>(*this, std::move(objectName));
    GameObject* o = owned.get();
    assignUniqueId(*o, id);
    byId_[o->id] = o;
    owned_.emplace(o, std::move(owned));
    o->parent_ = parent;
    if (parent)
        parent->children_.push_back(o);
    else
        roots_.push_back(o);
    return o;
}

void Scene::addRoot(GameObject* o) {
    roots_.push_back(o);
}
void Scene::removeRoot(GameObject* o) {
    std::erase(roots_, o);
}

GameObject* Scene::findById(std::string_view id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

// Keeps the first match in visiting order; null if there is none.
GameObject* Scene::findByName(std::string_view wanted) const {
    GameObject* found = nullptr;
    forEachObject([&](GameObject* o) {
        if (!found && o->name == wanted)
            found = o;
    });
    return found;
}

std::uint64_t Scene::componentChanges(const TypeInfo& type) const {
    const auto it = componentChanges_.find(&type);
    return it == componentChanges_.end() ? 0 : it->second;
}

// Raised when a component is attached, removed or torn down, so a reader can compare two readings
// to learn whether the set of that type changed.
void Scene::countComponentChange(const TypeInfo& type) {
    ++componentChanges_[&type];
}

// Marks the whole subtree at once, so its ticks stop in this very frame, but queues the top object
// alone, as teardown() takes the children along. Null and objects already marked are ignored.
void Scene::destroy(GameObject* object) {
    if (!object || object->destroyPending_)
        return;
    struct Mark {
        void operator()(GameObject* o) const {
            o->destroyPending_ = true;
            for (GameObject* c : o->children_)
                (*this)(c);
        }
    };
    Mark{}(object);
    pendingDestroy_.push_back(object);
}

namespace {
/// Maps originals to their copies by searching the sorted lists of what was copied.
class SortedRemap final : public CopyRemap {
  public:
    // Holds references, so both lists must be sorted by original and outlive this object.
    SortedRemap(const std::vector<std::pair<const GameObject*, GameObject*>>& objects,
                const std::vector<std::pair<const Component*, Component*>>& components)
        : objects_(objects), components_(components) {}
    GameObject* object(GameObject* original) const override { return find(objects_, original); }
    Component* component(Component* original) const override { return find(components_, original); }

  private:
    // An original that was not copied is returned unchanged: references inside the copied tree
    // move to the copies, those pointing out of it stay, and null stays null.
    template <typename T> static T* find(const std::vector<std::pair<const T*, T*>>& copies, T* original) {
        auto it = std::lower_bound(copies.begin(), copies.end(), original,
                                   [](const auto& copy, const T* o) { return copy.first < o; });
        return it != copies.end() && it->first == original ? it->second : original;
    }
    const std::vector<std::pair<const GameObject*, GameObject*>>& objects_;
    const std::vector<std::pair<const Component*, Component*>>& components_;
};
} // namespace

GameObject* Scene::instantiate(const GameObject& original, GameObject* parent) {
    // Keeps attachComponent() and setParent() from sending activation events before the fields
    // have been copied.
    ++activationHeld_;
    // Taken from the scene for the copy's duration, so that the lists keep their memory between copies; a
    // copy made while this one is assembled would start empty lists of its own.
    CopyLists lists = std::move(copyLists_);
    lists.inTreeOrder.clear();
    lists.objects.clear();
    lists.components.clear();
    struct Copy {
        Scene& scene;
        std::vector<std::pair<const GameObject*, GameObject*>>& copied;
        GameObject* operator()(const GameObject& from, GameObject* under) const {
            GameObject* to = scene.createObject(from.name, under, from.id);
            to->tag = from.tag;
            to->layer = from.layer;
            to->activeSelf_ = from.activeSelf_;
            to->localPosition_ = from.localPosition_;
            to->localRotation_ = from.localRotation_;
            to->localScale_ = from.localScale_;
            to->touchTransform();
            copied.emplace_back(&from, to);
            to->children_.reserve(from.children_.size());
            for (GameObject* c : from.children_)
                (*this)(*c, to);
            return to;
        }
    };
    // Built as a root first, so that the world values set next are its local ones too. This also
    // keeps the copy out of the original's tree while that is being walked, even if `parent` lies
    // inside it.
    GameObject* root = Copy{*this, lists.inTreeOrder}(original, nullptr);
    root->setPosition(original.position());
    root->setRotation(original.rotation());
    root->setLocalScale(original.lossyScale());
    // All objects exist before the first component is made, and all components before the first
    // field is copied, so a field may refer to anything in the tree, whatever the order.
    for (auto& [from, to] : lists.inTreeOrder) {
        to->components_.reserve(from->components_.size());
        for (const auto& c : from->components_) {
            std::unique_ptr<Component> made = c->type().create();
            made->enabled_ = c->enabled_;
            lists.components.emplace_back(c.get(), made.get());
            to->attachComponent(std::move(made));
        }
    }
    const auto byOriginal = [](const auto& a, const auto& b) { return a.first < b.first; };
    // Sorted separately for the search; the tree order is still needed by the loops over the
    // copies.
    lists.objects.assign(lists.inTreeOrder.begin(), lists.inTreeOrder.end());
    std::sort(lists.objects.begin(), lists.objects.end(), byOriginal);
    std::sort(lists.components.begin(), lists.components.end(), byOriginal);
    const SortedRemap remap(lists.objects, lists.components);
    // The components were attached in the original's order, so index i names the same one on both
    // sides.
    for (auto& [from, to] : lists.inTreeOrder)
        for (size_t i = 0; i < from->components_.size(); ++i)
            for (const FieldInfo& f : from->components_[i]->type().fields)
                f.copy(*from->components_[i], *to->components_[i], remap);
    copyLists_ = std::move(lists);
    // Moves the finished copy under its parent and keeps its world place; with a null parent this
    // does nothing.
    root->setParent(parent, true);
    --activationHeld_;
    // The events held back during assembly are sent here, in one walk over the finished copy.
    if (running_ && root->activeInHierarchy())
        root->propagateActivation(true);
    return root;
}

// --- running -----------------------------------------------------------------------------------------------

void Scene::activate() {
    assert(!running_);
    // Set before the walk, since activity changes made by the events are ignored while the scene
    // is not running.
    running_ = true;
    // A copy, because the events may add or remove roots.
    const std::vector<GameObject*> roots = roots_;
    for (GameObject* r : roots)
        if (r->activeSelf_ && !r->destroyPending_)
            r->propagateActivation(true);
    // Room for every behaviour of the level in the lists of live ones, and for a delayed call and a routine
    // of each, made as the level starts: a crowd that comes out, stands and waits all at once grows none of
    // them in play. And room for what play makes: the coins and dung of a zoo nobody has cleaned for a while.
    constexpr std::size_t kMadeInPlayRoom = 2048;
    std::size_t behaviours = 0;
    for (const auto& [object, owned] : owned_)
        for (const auto& c : object->components())
            behaviours += dynamic_cast<const Behaviour*>(c.get()) != nullptr ? 1 : 0;
    owned_.reserve(owned_.size() + kMadeInPlayRoom);
    byId_.reserve(byId_.size() + kMadeInPlayRoom);
    roots_.reserve(roots_.size() + kMadeInPlayRoom);
    tickers_.reserve(behaviours + kMadeInPlayRoom);
    waking_.reserve(kMadeInPlayRoom);
    lateTickers_.reserve(behaviours + kMadeInPlayRoom);
    timers_.reserve(behaviours + kMadeInPlayRoom);
    routines_.reserve(behaviours + kMadeInPlayRoom);
    pendingDestroy_.reserve(kMadeInPlayRoom);
    placed_.reserve(kMadeInPlayRoom);
    taken_.reserve(kMadeInPlayRoom);
    destroying_.reserve(kMadeInPlayRoom);
}

// The span stays valid until the next call, which clears the list behind it. Swapping lets both
// lists keep their memory.
std::span<const Ref<GameObject>> Scene::takePlaced() {
    taken_.clear();
    std::swap(taken_, placed_);
    ++placedLook_;
    return taken_;
}

void Scene::registerLive(Behaviour& b, bool live) {
    const TypeInfo& type = b.type();
    if (live) {
        if (type.hasTick)
            tickers_.push_back(&b);
        if (type.hasLateTick)
            lateTickers_.push_back(&b);
        // A behaviour gets its started event once in its life, and the queued flag keeps it from
        // being listed twice if it goes live again before that.
        if (!b.started_ && !b.startQueued_) {
            b.startQueued_ = true;
            startQueue_.push_back(&b);
        }
        return;
    }
    // Nulls the entry instead of erasing it: a loop may be walking the list by index, and erasing
    // would shift the entries it has yet to reach.
    auto drop = [&](std::vector<Behaviour*>& list) {
        auto it = std::find(list.rbegin(), list.rend(), &b);
        if (it != list.rend())
            *it = nullptr;
    };
    if (b.resting_) { // not among the tickers
        b.resting_ = false;
        b.gameObject()->countResting(-1);
    } else if (type.hasTick) {
        drop(tickers_);
    }
    if (type.hasLateTick)
        drop(lateTickers_);
    if (b.startQueued_) {
        drop(startQueue_);
        b.startQueued_ = false;
    }
}

// Takes the behaviour off the tick list until wakeResting() returns it; late ticks go on. One that
// is resting, has no tick or is not active is left as it was.
void Scene::rest(Behaviour& b) {
    if (b.resting_ || !b.type().hasTick || !b.isActiveAndEnabled())
        return;
    if (const auto it = std::find(tickers_.rbegin(), tickers_.rend(), &b); it != tickers_.rend())
        *it = nullptr;
    b.resting_ = true;
    b.gameObject()->countResting(1);
}

void Scene::gatherResting(GameObject& o) {
    for (const auto& c : o.components())
        if (c->type().isBehaviour)
            if (auto& b = static_cast<Behaviour&>(*c); b.resting_)
                waking_.push_back(&b);
    // The count covers the child's whole subtree, so branches without a resting behaviour are
    // skipped.
    for (GameObject* child : o.children())
        if (child->restingBelow_ > 0)
            gatherResting(*child);
}

void Scene::wakeResting(GameObject& placed) {
    waking_.clear();
    // Gathered in full before any is woken, because waking lowers the very counts that steer the
    // search.
    gatherResting(placed);
    for (Behaviour* b : waking_) {
        b->resting_ = false;
        b->gameObject()->countResting(-1);
        tickers_.push_back(b); // past a tick loop under way: it ticks from the next one
    }
}

void Scene::runStarts() {
    // Behaviours enabled by a started event are started in the same pass.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Behaviour* b = startQueue_[i];
        if (!b)
            continue;
        // Entry and flag are cleared before the event, so that the behaviour leaves no stale entry
        // behind if the event disables it.
        startQueue_[i] = nullptr;
        b->startQueued_ = false;
        // One that is no longer active stays unstarted and is queued again the next time it goes
        // live.
        if (!b->started_ && b->isActiveAndEnabled()) {
            b->started_ = true;
            b->started();
        }
    }
    startQueue_.clear();
}

namespace {
void compact(std::vector<Behaviour*>& list) {
    std::erase(list, nullptr);
}
} // namespace

void Scene::runTicks() {
    // The count is fixed up front: behaviours added by a tick go to the end and wait for the next
    // frame.
    const size_t count = tickers_.size();
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = tickers_[i];
        // One that went live after this frame's starts is listed but not started, so it is passed
        // over.
        if (b && b->started_ && !b->gameObject()->destroyPending_)
            b->tick();
    }
    compact(tickers_);
}

void Scene::runLateTicks() {
    const size_t count = lateTickers_.size();
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = lateTickers_[i];
        if (b && b->started_ && !b->gameObject()->destroyPending_)
            b->lateTick();
    }
    compact(lateTickers_);
}

// The order matters: services step first, so ticks see their results; started events come before
// the first tick; late ticks see what ticks, timers, routines and tweens did; and destruction
// comes last, so objects destroyed during the frame stay valid until its end.
void Scene::frame(float dt) {
    deltaTime_ = dt;
    time_ += dt;
    ++frameCount_;
    setLogClock(time_); // lines written during the frame carry the level time it ends at
    tweens_.setClock(time_);
    for (auto& [type, s] : services_) {
        if (!stepTimer) {
            s->fixedStep(dt);
            continue;
        }
        const auto start = std::chrono::steady_clock::now();
        s->fixedStep(dt);
        stepTimer->stepped(*s, std::chrono::steady_clock::now() - start);
    }
    runStarts();
    runTicks();
    timers_.runDue(time_);
    routines_.runDue(time_, frameCount_);
    tweens_.update(time_);
    runLateTicks();
    destroyPending();
}

// The stable sort keeps services of equal order as they were added: a new 0 joining 0 and 10 goes
// between them.
void Scene::addService(std::type_index type, std::unique_ptr<SceneService> service) {
    services_.emplace_back(type, std::move(service));
    std::stable_sort(services_.begin(), services_.end(), [](const auto& a, const auto& b) {
        return a.second->stepOrder() < b.second->stepOrder();
    });
}

void Scene::destroyPending() {
    // Destroying may mark more objects (a destroyed event destroying another): loop until none is left.
    while (!pendingDestroy_.empty()) {
        destroying_.clear();
        // Swapped out, so that a destroy() during teardown grows the other list and not the one
        // being walked.
        destroying_.swap(pendingDestroy_);
        // An earlier teardown in this batch may have freed the object as part of its own subtree,
        // hence the lookup before it is touched.
        for (GameObject* o : destroying_)
            if (owned_.count(o))
                teardown(o);
    }
}

void Scene::teardown(GameObject* o) {
    // Runs backwards because each child erases itself from this list: with three children the
    // indices 2, 1, 0 stay valid.
    for (size_t i = o->children_.size(); i-- > 0;)
        teardown(o->children_[i]);
    for (auto& c : o->components_) {
        c->refreshLive();
        c->beingDestroyed();
        countComponentChange(c->type());
    }
    if (o->parent_)
        std::erase(o->parent_->children_, o);
    else
        removeRoot(o);
    // The id is read from the object, so this must come before the next line, which frees it.
    byId_.erase(o->id);
    owned_.erase(o);
}

} // namespace tz
