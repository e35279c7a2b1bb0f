// Pen gates: the leaf swings to its open angle when the keeper or a helper walks into the gate's volume and
// back when it walks out; anyone else leaves it alone. A kinematic walker is moved through the real trigger.
#include "zoo/PenDroorManager.h"

#include "support/scene_fixture.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>
#include <string>

namespace tz {
namespace {

using test::SceneFixture;

// The gate's volume covers x, z in -2..2; its leaf is a child hinged at one side. The keeper and a helper
// wait far away.
constexpr const char* kLevel = R"({
  "objects": [
    {"id": "gate", "components": [
       {"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 4], "center": [0, 1, 0]},
       {"type": "PenDroorManager", "gate": "leaf", "angle": 90}],
     "children": [{"id": "leaf", "position": [0, 0, 1.5]}]},
    {"id": "walker", "tag": "Player", "position": [-20, 0, 0],
     "components": [{"type": "Rigidbody", "kind": "Kinematic"},
                    {"type": "BoxCollider", "size": [0.6, 1.8, 0.6], "center": [0, 0.9, 0]}]},
    {"id": "helper", "tag": "Helper", "position": [-20, 0, 5],
     "components": [{"type": "Rigidbody", "kind": "Kinematic"},
                    {"type": "BoxCollider", "size": [0.6, 1.8, 0.6], "center": [0, 0.9, 0]}]}
  ]
})";

constexpr glm::vec3 kInside{0.0f, 0.0f, 0.0f};
constexpr glm::vec3 kAway{-20.0f, 0.0f, 0.0f};

/// How far the leaf's world rotation is from the Euler angles `degrees`. [Units: degrees]
float degreesFrom(const GameObject& leaf, glm::vec3 degrees) {
    const float dot = glm::abs(glm::dot(leaf.rotation(), glm::quat(glm::radians(degrees))));
    return glm::degrees(2.0f * glm::acos(glm::min(dot, 1.0f)));
}

TEST(PenGate, SwingsOpenForTheKeeperAndHelpersOnlyAndClosesWhenTheyLeave) {
    const struct {
        const char* tag;
        float open; ///< the leaf's angle while the walker is inside [Units: degrees]
    } cases[] = {{"Player", 90.0f}, {"Helper", 90.0f}, {"Untagged", 0.0f}, {"Zoo", 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        SceneFixture f;
        f.load(kLevel);
        f.object("walker").tag = c.tag;
        f.activate();
        f.step();
        const GameObject& leaf = f.object("leaf");

        f.object("walker").setPosition(kInside);
        f.run(1.0f);
        EXPECT_LT(degreesFrom(leaf, {0.0f, c.open, 0.0f}), 0.01f);

        f.object("walker").setPosition(kAway);
        f.run(1.0f);
        EXPECT_LT(degreesFrom(leaf, {0.0f, 0.0f, 0.0f}), 0.01f);
    }
}

TEST(PenGate, AnyLeavingClosesTheGateThoughSomeoneIsStillInside) {
    SceneFixture f;
    f.load(kLevel);
    f.activate();
    f.step();

    f.object("walker").setPosition(kInside);
    f.object("helper").setPosition(kInside);
    f.run(1.0f);
    f.object("walker").setPosition(kAway);
    f.run(1.0f);
    EXPECT_LT(degreesFrom(f.object("leaf"), {0.0f, 0.0f, 0.0f}), 0.01f);
}

} // namespace
} // namespace tz
