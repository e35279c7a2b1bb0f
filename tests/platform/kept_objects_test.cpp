// Kept lists give the objects that a walk of the scene finds, in the same order, as
// components of their types come and go and their objects are switched off and on.
#include "platform/kept_objects.h"
#include "platform/type_builder.h"
#include "support/scene_fixture.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tz {

// An empty component that only marks objects for the lists to find.
class KeptTestMark final : public Behaviour {
    TZ_COMPONENT(KeptTestMark)
};
// Registering the type lets the level text name it as a component.
TZ_REGISTER_TYPE(KeptTestMark)

class KeptTestOtherMark final : public Behaviour {
    TZ_COMPONENT(KeptTestOtherMark)
};
TZ_REGISTER_TYPE(KeptTestOtherMark)

namespace {

using test::SceneFixture;
using testing::ElementsAreArray;

// b is active itself but sits under an inactive parent, so it must be missing from the list at
// first. The object called plain carries neither mark until a later step adds one.
constexpr const char* kLevel = R"({
  "objects": [
    {"id": "a", "components": [{"type": "KeptTestMark"}]},
    {"id": "shut", "active": false, "children": [{"id": "b", "components": [{"type": "KeptTestOtherMark"}]}]},
    {"id": "c", "components": [{"type": "KeptTestMark"}]},
    {"id": "plain"}
  ]
})";

TEST(KeptObjectsTest, ListWhatAWalkOfTheSceneFindsInTheSameOrder) {
    SceneFixture f;
    f.load(kLevel);
    f.activate();
    f.step();
    Scene& scene = f.scene();
    // The yardstick for the kept list: searches the whole scene afresh at each call and takes
    // active objects, not marked for destruction, that carry either mark.
    const auto walked = [&] {
        std::vector<GameObject*> found;
        scene.forEachObject([&](GameObject* o) {
            if (o->activeInHierarchy() && !o->destroyPending() &&
                (o->getComponent<KeptTestMark>() || o->getComponent<KeptTestOtherMark>()))
                found.push_back(o);
        });
        return found;
    };
    // The steps build on one another, and each list is the state after its own action, so they
    // cannot be reordered or dropped singly. The expected order is that of the scene, not of
    // arrival: plain gets its mark after the copy a#1 was made but is listed before it, and c
    // returns to its old place when switched on again. An object marked for destruction drops out
    // at once, before the frame ends.
    const struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> listed;
    } steps[] = {
        {"the level started", [] {}, {"a", "c"}},
        {"the parent of a kept object switched on",
         [&] { f.object("shut").setActive(true); },
         {"a", "b", "c"}},
        {"a kept object copied", [&] { scene.instantiate(f.object("a")); }, {"a", "b", "c", "a#1"}},
        {"a component of the other type added",
         [&] { f.object("plain").addComponent<KeptTestOtherMark>(); },
         {"a", "b", "c", "plain", "a#1"}},
        {"a kept object switched off", [&] { f.object("c").setActive(false); }, {"a", "b", "plain", "a#1"}},
        {"it switched on again", [&] { f.object("c").setActive(true); }, {"a", "b", "c", "plain", "a#1"}},
        {"a kept object marked for destruction",
         [&] { scene.destroy(&f.object("b")); },
         {"a", "c", "plain", "a#1"}},
        {"its destruction at the frame's end", [&] { f.step(); }, {"a", "c", "plain", "a#1"}},
        {"a kept component removed",
         [&] { f.object("a").removeComponent(&f.component<KeptTestMark>("a")); },
         {"c", "plain", "a#1"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        std::vector<GameObject*> listed;
        std::vector<std::string> ids;
        // The list is first asked for once the level has started, so it also has to pick up
        // components that were there before it.
        scene.service<KeptObjects<KeptTestMark, KeptTestOtherMark>>().forEach([&](GameObject* o) {
            listed.push_back(o);
            ids.emplace_back(o->id);
        });
        EXPECT_THAT(ids, ElementsAreArray(s.listed));
        // The ids above check against fixed answers; this compares the very objects with the walk,
        // so the list and the walk cannot be wrong in the same way unnoticed.
        EXPECT_EQ(listed, walked());
    }
    // A list of one type gives the components themselves.
    std::vector<std::string> marked;
    // This list is first used after all the changes. It leaves out plain, which has only the other
    // mark, and a, which lost its own; the copy a#1 kept its component.
    scene.service<KeptObjects<KeptTestMark>>().forEachComponent(
        [&](const KeptTestMark* mark) { marked.emplace_back(mark->gameObject()->id); });
    EXPECT_THAT(marked, ElementsAreArray({"c", "a#1"}));
}

} // namespace
} // namespace tz
