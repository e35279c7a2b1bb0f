#pragma once
// The zoo's cages, kept with their scene: a cage enters when it is created and leaves when it is destroyed.
// Visitors read it at every release and the built-in player at every decision, so a walk of the whole scene
// for the cages, which grows with the zoo each time, is not made for them.
#include "platform/scene.h"

#include <vector>

namespace tz {

class ZooCageController;

class CageRegistry final : public SceneService {
  public:
    explicit CageRegistry(Scene&) {}

    /// Calls `visit(ZooCageController*)` for each cage that `Scene::findAll<ZooCageController>` lists, in the
    /// same order: the cages on objects active in the hierarchy and not being destroyed, in scene order.
    /// `visit` must not create or destroy cages.
    template <typename Visit> void forEach(Visit&& visit) const {
        for (ZooCageController* cage : cages_)
            if (listed(*cage))
                visit(cage);
    }

  private:
    friend class ZooCageController;
    /// Takes the cage in at its place in scene order. Cage objects are not moved to other parents once
    /// created, so the order holds for as long as they live.
    void add(ZooCageController& cage);
    void remove(ZooCageController& cage);
    static bool listed(const ZooCageController& cage);

    /// Every created cage not yet destroyed, in scene order.
    std::vector<ZooCageController*> cages_;
};

} // namespace tz
