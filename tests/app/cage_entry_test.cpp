// Walking into the cages of level2 with the keys, as a keyboard player does: from points on the path in
// front of each cage's opening, hold the key towards the cage, and the key along the path while the keeper
// is not yet level with the opening; never the key away from the cage. The keeper must get inside without
// the fence ends catching it: its speed never falls near zero while it walks.
#include "app/key_joystick.h"
#include "platform/character_controller.h"
#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/time_step.h"
#include "player/PlayerManager.h"
#include "support/bought_zoo.h"
#include "zoo/ZooCageController.h"

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>
#include <string>

namespace tz {
namespace {

/// The keeper's full speed is 1.6 m/s times the stored factor 2; below a quarter of it the keeper is caught.
constexpr float kStalled = 0.8f; // [Units: m/s]
/// A player stops pressing along the path once the keeper's middle is in front of the opening: its half
/// width (fence to fence, 3 m). [Units: m]
constexpr float kLevel = 1.5f;
/// Inside: this far past the fence line, and the keeper's current cage. [Units: m]
constexpr float kInside = 1.0f;
constexpr double kPatience = 6.0; // [Units: s]

glm::vec3 flat(glm::vec3 v) {
    return {v.x, 0.0f, v.z};
}

/// The middle of a cage's opening, between fenceE1 and fenceE2 on the cage's local +x side.
glm::vec3 openingOf(const GameObject& cage) {
    return flat(glm::vec3(cage.localToWorld() * glm::vec4(5.0f, 0.0f, 0.0f, 1.0f)));
}

struct Walk {
    bool inside = false;
    float slowest = 1e9f; ///< the lowest speed while walking, after the first quarter second [Units: m/s]
    glm::vec3 slowestAt{0.0f};
    glm::vec3 end{0.0f};
};

class CageEntry : public testing::Test {
  protected:
    void SetUp() override {
        engine_ = test::openBoughtZoo();
        ASSERT_NE(engine_, nullptr) << "level2 did not load";
        scene_ = engine_->scenes().active();
        const auto controllers = scene_->findAll<CharacterController>();
        ASSERT_FALSE(controllers.empty());
        keeper_ = controllers.front()->gameObject();
        run(1.0);
    }

    void run(double seconds) {
        const double until = scene_->time() + seconds;
        while (scene_->time() + kTimeEpsilon < until)
            frame();
    }
    void frame() {
        keys_.update();
        engine_->frame(kFixedStep);
    }
    void hold(const std::string& key, bool held) {
        if (held)
            input().keyDown(key);
        else
            input().keyUp(key);
    }

    /// Places the keeper at `start`, lets it stand, then walks it into `cage` as a player would.
    Walk walkInto(GameObject& cage, glm::vec3 start) {
        const glm::vec3 opening = openingOf(cage);
        const glm::vec3 into = glm::normalize(flat(cage.position()) - opening);
        const std::string sideKey = into.x < 0 ? "a" : "d";
        keeper_->setPosition(start);
        run(0.5);
        Walk walk;
        glm::vec3 last = keeper_->position();
        const double started = scene_->time();
        while (scene_->time() - started < kPatience) {
            const glm::vec3 here = keeper_->position();
            // The path runs along the world's z: up the screen.
            const float offset = here.z - opening.z;
            hold(sideKey, true);
            hold("w", offset < -kLevel);
            hold("s", offset > kLevel);
            frame();
            const glm::vec3 now = keeper_->position();
            const float speed = glm::length(flat(now - last)) / kFixedStep;
            last = now;
            if (scene_->time() - started > 0.25 && speed < walk.slowest) {
                walk.slowest = speed;
                walk.slowestAt = now;
            }
            const PlayerManager* manager = keeper_->getComponent<PlayerManager>();
            if (glm::dot(now - opening, into) > kInside && manager->zooController &&
                manager->zooController->gameObject() == &cage) {
                walk.inside = true;
                break;
            }
        }
        for (const char* key : {"w", "s", "a", "d"})
            hold(key, false);
        walk.end = keeper_->position();
        run(0.3);
        return walk;
    }

    std::unique_ptr<Engine> engine_;
    Scene* scene_ = nullptr;
    GameObject* keeper_ = nullptr;
    KeyJoystick keys_;
};

TEST_F(CageEntry, TheKeysWalkTheKeeperIntoEveryCageWithoutCatchingOnAFenceEnd) {
    // Start points: how far out from the fence line (the path is 5 m wide, the fence line its edge), and
    // how far along the path from the opening's middle. From ±1.3 and ±1.5 the keeper runs straight into a
    // fence end; from further away it comes at the end slantwise and is let level with it there. [Units: m]
    const float outs[] = {1.0f, 2.5f};
    const float alongs[] = {-4.0f, -3.0f, -1.5f, -1.3f, 0.0f, 1.3f, 1.5f, 3.0f, 4.0f};
    for (const char* name : test::kCageNames) {
        GameObject* cage = scene_->findByName(name);
        ASSERT_NE(cage, nullptr) << name;
        const glm::vec3 opening = openingOf(*cage);
        const glm::vec3 out = glm::normalize(opening - flat(cage->position()));
        for (const float o : outs)
            for (const float a : alongs) {
                const glm::vec3 start = opening + out * o + glm::vec3(0, 0, a);
                SCOPED_TRACE(std::string(name) + " from (" + std::to_string(start.x) + ", " +
                             std::to_string(start.z) + ")");
                const Walk walk = walkInto(*cage, start);
                EXPECT_TRUE(walk.inside) << "ended at (" << walk.end.x << ", " << walk.end.z << ")";
                EXPECT_GT(walk.slowest, kStalled)
                    << "caught at (" << walk.slowestAt.x << ", " << walk.slowestAt.z << ")";
            }
    }
}

} // namespace
} // namespace tz
