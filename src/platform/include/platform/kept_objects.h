#pragma once
// The objects of a scene that carry a component of one of the types `Kinds`, kept with the scene for code
// that reads them often (visitors read the cages at every release, the built-in player its tiles, shops and
// keeper every frame): one walk of the scene makes the list, and it is made anew only once a component of
// those types has joined or left (`Scene::componentChanges`), not at every reading. Listed in scene order,
// which holds while the listed objects keep their parents.
#include "platform/game_object.h"
#include "platform/scene.h"

#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace tz {

template <typename... Kinds> class KeptObjects final : public SceneService {
    // A walk finds subclasses too, whose comings and goings count under their own type.
    static_assert((std::is_final_v<Kinds> && ...), "kept types must be final");

  public:
    explicit KeptObjects(Scene& scene) : scene_(scene) {}

    /// Calls `visit(GameObject*)` for each kept object active in the hierarchy and not being destroyed, in
    /// scene order: the objects whose components `Scene::findAll` lists. `visit` must not add or remove
    /// components of the kept types.
    template <typename Visit> void forEach(Visit&& visit) {
        refresh();
        for (GameObject* o : objects_)
            if (o->activeInHierarchy() && !o->destroyPending())
                visit(o);
    }

    /// For a list of one type: calls `visit(Kind*)` with the component of each object `forEach` visits.
    template <typename Visit>
    requires(sizeof...(Kinds) == 1) void forEachComponent(Visit&& visit) {
        forEach([&](GameObject* o) { visit(o->template getComponent<Kinds...>()); });
    }

  private:
    using Changes = std::array<std::uint64_t, sizeof...(Kinds)>;

    void refresh() {
        const Changes now{scene_.componentChanges(Kinds::staticType())...};
        if (built_ && now == seen_)
            return;
        objects_.clear();
        scene_.forEachObject([&](GameObject* o) {
            if ((o->getComponent<Kinds>() || ...))
                objects_.push_back(o);
        });
        seen_ = now;
        built_ = true;
    }

    Scene& scene_;
    bool built_ = false;
    Changes seen_{};
    /// Every object with a kept component, active or not, in scene order as of the last walk.
    std::vector<GameObject*> objects_;
};

} // namespace tz
