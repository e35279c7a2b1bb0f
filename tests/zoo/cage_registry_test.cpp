// The cage registry lists the cages that a search of the scene finds, in the same order, as cages come alive,
// are switched off and on, copied and destroyed.
#include "platform/scene.h"
#include "support/scene_fixture.h"
#include "zoo/CageRegistry.h"
#include "zoo/ZooCageController.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tz {
namespace {

using test::SceneFixture;
using testing::ElementsAreArray;

// Cage2 and Cage4 come alive after the level starts, each ahead of cages already alive in scene order.
constexpr const char* kLevel = R"({
  "objects": [
    {"id": "pen", "children": [
      {"id": "c1", "name": "Cage1", "components": [{"type": "ZooCageController"}]},
      {"id": "c2", "name": "Cage2", "active": false, "components": [{"type": "ZooCageController"}]}]},
    {"id": "c3", "name": "Cage3", "components": [{"type": "ZooCageController"}]},
    {"id": "shut", "active": false, "children": [
      {"id": "c4", "name": "Cage4", "components": [{"type": "ZooCageController"}]}]},
    {"id": "c5", "name": "Cage5", "components": [{"type": "ZooCageController"}]}
  ]
})";

// Turns the cages into names in list order. A copy keeps the name of its original, so "Cage1" can
// appear twice.
std::vector<std::string> names(const std::vector<ZooCageController*>& cages) {
    std::vector<std::string> out;
    out.reserve(cages.size());
    for (const ZooCageController* cage : cages)
        out.push_back(cage->gameObject()->name);
    return out;
}

TEST(CageRegistryTest, ListsWhatASearchOfTheSceneFindsInTheSameOrder) {
    SceneFixture f;
    f.load(kLevel);
    f.activate();
    f.step();
    Scene& scene = f.scene();
    // The steps act on one scene in turn, so each expected list builds on all the steps before it,
    // and a step can't be moved or removed alone. Switching "pen" off, for example, takes out
    // Cage1 and Cage2 but leaves the copy of Cage1, which is listed last. Switched on again, the
    // two return to their places at the front, not to the end.
    const struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> listed;
    } steps[] = {
        {"the level started", [] {}, {"Cage1", "Cage3", "Cage5"}},
        {"a cage ahead of the others switched on",
         [&] { f.object("c2").setActive(true); },
         {"Cage1", "Cage2", "Cage3", "Cage5"}},
        {"the parent of a cage switched on",
         [&] { f.object("shut").setActive(true); },
         {"Cage1", "Cage2", "Cage3", "Cage4", "Cage5"}},
        {"a cage copied",
         [&] { scene.instantiate(f.object("c1")); },
         {"Cage1", "Cage2", "Cage3", "Cage4", "Cage5", "Cage1"}},
        {"a cage's parent switched off",
         [&] { f.object("pen").setActive(false); },
         {"Cage3", "Cage4", "Cage5", "Cage1"}},
        {"it switched on again",
         [&] { f.object("pen").setActive(true); },
         {"Cage1", "Cage2", "Cage3", "Cage4", "Cage5", "Cage1"}},
        {"a cage marked for destruction",
         [&] { scene.destroy(&f.object("c3")); },
         {"Cage1", "Cage2", "Cage4", "Cage5", "Cage1"}},
        {"its destruction at the frame's end",
         [&] { f.step(); },
         {"Cage1", "Cage2", "Cage4", "Cage5", "Cage1"}},
        {"a cage's behaviour removed",
         [&] { f.object("c5").removeComponent(&f.component<ZooCageController>("c5")); },
         {"Cage1", "Cage2", "Cage4", "Cage1"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // No frame runs between an action and the check unless the action steps itself. The
        // registry must therefore be right at once: a cage marked for destruction is gone from the
        // list before the frame ends.
        s.act();
        std::vector<ZooCageController*> listed;
        scene.service<CageRegistry>().forEach([&](ZooCageController* cage) { listed.push_back(cage); });
        // The written list guards against the registry and the search being wrong in the same way.
        EXPECT_THAT(names(listed), ElementsAreArray(s.listed));
        // Comparing pointers adds what names can't show, namely which of the two cages called
        // "Cage1" stands where. The order must match as well.
        EXPECT_EQ(listed, scene.findAll<ZooCageController>());
    }
}

} // namespace
} // namespace tz
