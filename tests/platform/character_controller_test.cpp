// The keeper's character controller in a scene: the stored speed factor, walls, turning and the camera's
// frame for the joystick.
#include "platform/character_controller.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "support/scene_fixture.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tz {
namespace {

using nlohmann::json;
using test::SceneFixture;

constexpr const char* kSpeedKey = "PlayerCurrentSpeed";
/// The controller's defaults: speed at full stick before the factor, and capsule radius. [Units: m/s, m]
constexpr float kMoveSpeed = 1.6f;
// Added to the keeper's centre to get the side that touches a wall.
constexpr float kRadius = 0.35f;

// Three bare numbers in braces become a JSON array, the form in which the levels here write
// positions, sizes and rotations.
json at(glm::vec3 p) {
    return {p.x, p.y, p.z};
}

/// A 200 m solid ground (top at y = 0), the keeper at the origin, and the given extra objects.
json keeperLevel(json extra = json::array()) {
    json objects = {
        {{"id", "ground"},
         {"position", {0, -0.5, 0}},
         {"components", {{{"type", "BoxCollider"}, {"size", {200, 1, 200}}}}}},
        {{"id", "keeper"}, {"components", {{{"type", "CharacterController"}}}}},
    };
    // The list was passed by value, so its elements can be moved out.
    for (json& o : extra)
        objects.push_back(std::move(o));
    return {{"objects", objects}};
}

// The position is the centre of the box: a wall 0.2 thick at x = 5 has its faces at 4.9 and 5.1.
// The id is fixed, so a level can hold one such wall.
json wall(glm::vec3 position, glm::vec3 size) {
    return {{"id", "wall"},
            {"position", at(position)},
            {"components", {{{"type", "BoxCollider"}, {"size", at(size)}}}}};
}

// Only the rotation varies between cases; the place stays the same.
json camera(glm::vec3 euler) {
    return {{"id", "camera"},
            {"position", {0, 16, -20}},
            {"rotation", at(euler)},
            {"components", {{{"type", "Camera"}}}}};
}

glm::vec3 flat(glm::vec3 v) {
    return {v.x, 0.0f, v.z};
}

// Loads a fresh level for each case, several times within one test. Settings stored before start()
// stay in force through the load, which is how the cases choose their speed factor.
class CharacterControllerTest : public testing::Test {
  protected:
    // Lets go of the stick so that no steering outlives the test. The body runs before the fixture
    // member is destroyed, so the input still exists here.
    ~CharacterControllerTest() override { input().setJoystick({0, 0}); }

    // The reference belongs to the level just loaded, so take the new one after every call.
    GameObject& start(const json& level) {
        f.load(level.dump());
        f.activate();
        return f.object("keeper");
    }
    /// Planar distance the keeper covers in `seconds` at full stick along +X, after a second to get going.
    float steadyDistance(float seconds) {
        GameObject& keeper = start(keeperLevel());
        input().setJoystick({1, 0});
        // The first second is left out of the measurement, as the keeper needs some steps to reach
        // full speed.
        f.run(1.0f);
        const glm::vec3 from = keeper.position();
        f.run(seconds);
        return glm::length(flat(keeper.position() - from));
    }

    SceneFixture f;
};

TEST_F(CharacterControllerTest, StoredSpeedFactorScalesTheSteadyWalkingSpeed) {
    prefs().setFloat(kSpeedKey, 2.0f);
    const float atTwo = steadyDistance(2.0f);
    // Factor 2 x 1.6 m/s x 2 s = 6.4 m.
    EXPECT_NEAR(atTwo, 2.0f * kMoveSpeed * 2.0f, 0.05f);

    struct Case {
        const char* name;
        std::optional<float> stored;
        bool asInt;
        float ratio; // to the distance at factor 2
    };
    const Case cases[] = {
        {"absent: factor 2", std::nullopt, false, 1.0f}, {"3", 3.0f, false, 1.5f},
        {"2.5, read as a decimal", 2.5f, false, 1.25f},  {"1", 1.0f, false, 0.5f},
        {"3 stored as an integer", 3.0f, true, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case stored; otherwise the absent case would measure an old
        // factor.
        prefs().wipe();
        if (c.stored && c.asInt)
            prefs().setInt(kSpeedKey, static_cast<int>(*c.stored));
        else if (c.stored)
            prefs().setFloat(kSpeedKey, *c.stored);
        // Comparing with the run at factor 2 tests the scaling alone: factor 3 should give 9.6 m
        // against 6.4 m, a ratio of 1.5.
        EXPECT_NEAR(steadyDistance(2.0f) / atTwo, c.ratio, 0.01f);
    }
}

TEST_F(CharacterControllerTest, FactorChangedWhileWalkingTakesEffectAtTheNextStep) {
    GameObject& keeper = start(keeperLevel());
    const CharacterController& controller = f.component<CharacterController>("keeper");
    input().setJoystick({1, 0});
    f.run(1.0f);
    ASSERT_NEAR(glm::length(controller.velocity()), 2.0f * kMoveSpeed, 1e-3f);

    prefs().setFloat(kSpeedKey, 3.0f);
    f.step(1);
    // One step has to show a clear gain but need not reach the new speed of 4.8 m/s, since the
    // change is gradual; the half second below allows for the rest.
    EXPECT_GT(glm::length(controller.velocity()), 2.0f * kMoveSpeed + 0.1f)
        << "speeding up from the next step";
    f.run(0.5f);
    EXPECT_NEAR(glm::length(controller.velocity()), 3.0f * kMoveSpeed, 1e-3f);
    const float x = keeper.position().x;
    f.step(1);
    // 4.8 m/s over a step of 1/60 s is 0.08 m.
    EXPECT_NEAR(keeper.position().x - x, 3.0f * kMoveSpeed / 60.0f, 1e-3f)
        << "and the keeper moves that fast";

    prefs().setFloat(kSpeedKey, 1.0f);
    f.step(1);
    EXPECT_LT(glm::length(controller.velocity()), 3.0f * kMoveSpeed - 0.1f)
        << "slowing down from the next step";
    f.run(0.5f);
    EXPECT_NEAR(glm::length(controller.velocity()), kMoveSpeed, 1e-3f);
}

TEST_F(CharacterControllerTest, SolidWallStopsTheKeeperWhoNeverPassesThroughIt) {
    // A wall 20 cm thick whose near face is at x = 4.9.
    struct Case {
        const char* name;
        float factor;
        glm::vec2 stick;
    };
    // The fast case covers more in one step (16 / 60 = 0.27 m) than the wall is thick (0.2 m), so
    // a controller that looked only at where each step ends could jump across.
    const Case cases[] = {
        {"walking straight at it", 2.0f, {1, 0}},
        {"running at 16 m/s, 27 cm a step", 10.0f, {1, 0}},
        {"walking at it slantwise slides along it", 2.0f, {0.7071f, 0.7071f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs().setFloat(kSpeedKey, c.factor);
        // The wall is 40 m long, so the slanting walk stays beside it: about 2.3 m/s along z for 3
        // s is less than 7 m of the 20 m on that side.
        GameObject& keeper = start(keeperLevel({wall({5, 1.5f, 0}, {0.2f, 3, 40})}));
        input().setJoystick(c.stick);
        float farthest = -1e9f;
        for (int i = 0; i < 180; ++i) {
            f.step(1);
            // The largest x of every step is kept, so dipping into the wall and being pushed out
            // again also fails.
            farthest = std::max(farthest, keeper.position().x);
        }
        EXPECT_LE(farthest + kRadius, 4.9f + 1e-3f) << "never into the wall";
        // With the limit above, this holds the final centre between about 4.45 and 4.55.
        EXPECT_GT(keeper.position().x + kRadius, 4.8f) << "stopped at the wall, not short of it";
        if (c.stick.y > 0)
            EXPECT_GT(keeper.position().z, 3.0f) << "slid along the wall";
        else
            EXPECT_NEAR(keeper.position().z, 0.0f, 0.01f);
    }
}

TEST_F(CharacterControllerTest, KeeperPlacedByCodeWalksOnFromItsNewPlace) {
    GameObject& keeper = start(keeperLevel({wall({5, 1.5f, 0}, {0.2f, 3, 40})}));
    input().setJoystick({1, 0});
    f.run(0.5f);
    keeper.setPosition({8, 0, 3}); // beyond the wall: a placement is no walk through it
    f.step(1);
    // The keeper is already at full speed, so the step adds 3.2 / 60 = 0.053 m to the new place. A
    // controller that kept its own copy of the old position would fail here.
    EXPECT_NEAR(keeper.position().x, 8.0f + 2.0f * kMoveSpeed / 60.0f, 1e-3f);
    EXPECT_NEAR(keeper.position().z, 3.0f, 1e-3f);
    f.run(1.0f);
    // Counts the single step as well as the second of walking: 8 + 3.2 x (1 + 1/60) = 11.25.
    EXPECT_NEAR(keeper.position().x, 8.0f + 2.0f * kMoveSpeed * (1.0f + 1.0f / 60.0f), 0.01f);
}

TEST_F(CharacterControllerTest, KeeperTurnsToFaceWhereItWalksAndKeepsFacingThereWhenStopped) {
    // The last stick is pushed only halfway (length 0.5), to show that facing depends on its
    // direction and not on how far it is pushed.
    const glm::vec2 sticks[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {0.6f, -0.8f}, {-0.3f, 0.4f}};
    for (const glm::vec2 stick : sticks) {
        SCOPED_TRACE(testing::Message() << "stick " << stick.x << ", " << stick.y);
        GameObject& keeper = start(keeperLevel());
        input().setJoystick(stick);
        f.run(0.5f);
        // This level has no camera, so stick x and y map straight to world x and z.
        const glm::vec3 walked = glm::normalize(glm::vec3(stick.x, 0, stick.y));
        // A dot product of 0.999 allows about 2.6 degrees of error.
        EXPECT_GT(glm::dot(keeper.forward(), walked), 0.999f);
        EXPECT_NEAR(keeper.forward().y, 0.0f, 1e-4f) << "upright";

        input().setJoystick({0, 0});
        f.run(0.5f);
        EXPECT_GT(glm::dot(keeper.forward(), walked), 0.999f);
    }
}

TEST_F(CharacterControllerTest, JoystickUpFollowsTheCamerasForwardOnTheGround) {
    struct Case {
        glm::vec3 cameraEuler; // [Units: degrees]
        glm::vec3 up, right;   // where the stick's up and right walk
    };
    const float h = 0.70710678f;
    // At yaw 90 the camera looks along +X, so up walks to +X and right to -Z. At pitch 90 the view
    // direction has no part along the ground, and the yaw alone has to decide.
    const Case cases[] = {
        {{55, 0, 0}, {0, 0, 1}, {1, 0, 0}},    {{55, 90, 0}, {1, 0, 0}, {0, 0, -1}},
        {{30, 45, 0}, {h, 0, h}, {h, 0, -h}},  {{55, 180, 0}, {0, 0, -1}, {-1, 0, 0}},
        {{90, 0, 0}, {0, 0, 1}, {1, 0, 0}}, // straight down: the top of the screen
        {{90, -90, 0}, {-1, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "camera at " << c.cameraEuler.x << ", " << c.cameraEuler.y);
        for (const auto& [stick, expected] :
             {std::pair{glm::vec2(0, 1), c.up}, std::pair{glm::vec2(1, 0), c.right}}) {
            // A new level for each stick puts the keeper back at the origin, so his position is
            // also the way he walked.
            GameObject& keeper = start(keeperLevel({camera(c.cameraEuler)}));
            input().setJoystick(stick);
            f.run(1.0f);
            const glm::vec3 walked = flat(keeper.position());
            // Makes sure he really walked before the direction is normalised; a tiny or zero
            // vector would give a meaningless one.
            EXPECT_GT(glm::length(walked), 2.0f);
            EXPECT_GT(glm::dot(glm::normalize(walked), expected), 0.9999f)
                << "stick " << stick.x << ", " << stick.y << " walked to " << walked.x << ", " << walked.z;
        }
    }
}

} // namespace
} // namespace tz
