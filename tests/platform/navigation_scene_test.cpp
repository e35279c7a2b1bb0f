// Navigation as the scene runs it: a NavAgent walking over the navmesh of the level's NavSurfaces minus its
// static solid boxes, switched off and on, taken off the mesh with its object and put back elsewhere.
#include "navigation/navigation_system.h"
#include "platform/game_object.h"
#include "platform/nav_agent.h"
#include "platform/scene.h"
#include "support/scene_fixture.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>
#include <string>

namespace tz {
namespace {

using nlohmann::json;
using test::SceneFixture;

const glm::vec3 kStart{0, 0, -6};
const glm::vec3 kGoal{0, 0, 6};
/// The navmesh's cell: how near the agent stops to the goal. [Units: m]
constexpr float kCell = 0.2f;

glm::vec3 flat(glm::vec3 v) {
    return {v.x, 0.0f, v.z};
}
float planarDistance(glm::vec3 a, glm::vec3 b) {
    return glm::length(flat(a - b));
}

/// A 30 m ground (NavSurface and a solid box, top at y = 0), a wall 10 m wide and 1 m thick across the middle
/// (x -5 to 5, z -0.5 to 0.5), and an agent south of the wall walking at 3.5 m/s.
const char* const kLevel = R"({
  "settings": { "navigation": { "agentRadius": 0.3, "cellSize": 0.2 } },
  "objects": [
    { "id": "ground", "position": [0, -0.5, 0],
      "components": [ { "type": "NavSurface", "size": [30, 1, 30] },
                      { "type": "BoxCollider", "size": [30, 1, 30] } ] },
    { "id": "wall", "position": [0, 1, 0], "components": [ { "type": "BoxCollider", "size": [10, 2, 1] } ] },
    { "id": "agent", "position": [0, 0, -6],
      "components": [ { "type": "NavAgent", "speed": 3.5, "acceleration": 8 } ] }
  ]
})";

bool insideWall(glm::vec3 p, float margin) {
    return std::abs(p.x) < 5.0f + margin && std::abs(p.z) < 0.5f + margin;
}

class NavigationSceneTest : public testing::Test {
  protected:
    NavigationSceneTest() {
        f.load(kLevel);
        f.activate();
    }
    GameObject& agentObject() { return f.object("agent"); }
    NavAgent& agent() { return f.component<NavAgent>("agent"); }

    /// Steps until the agent stands within a cell of `goal`, at most `seconds`; false if it never does.
    bool walkUntilAt(glm::vec3 goal, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            f.step(1);
            EXPECT_FALSE(insideWall(agentObject().position(), 0.25f)) << "in the wall at frame " << i;
            if (planarDistance(agentObject().position(), goal) <= kCell &&
                glm::length(agent().velocity()) < 0.05f)
                return true;
        }
        return false;
    }

    SceneFixture f;
};

TEST_F(NavigationSceneTest, LevelBuildsANavmeshWithTheWallCutOut) {
    const NavMesh* mesh = f.scene().service<NavigationSystem>().mesh();
    ASSERT_NE(mesh, nullptr) << f.scene().service<NavigationSystem>().buildError();
    EXPECT_GT(mesh->polygonCount(), 1);
    EXPECT_FALSE(mesh->nearestPoint({0, 0, 0}, {0.2f, 1, 0.2f})) << "no mesh under the wall";
    EXPECT_TRUE(mesh->nearestPoint({0, 0, -6}, {0.2f, 1, 0.2f}));
}

TEST_F(NavigationSceneTest, AgentWalksAroundTheWallToItsDestinationFacingWhereItGoesAndStopsThere) {
    agent().setDestination(kGoal); // before the first frame: the mesh is not built yet
    float widest = 0.0f;
    bool faced = true;
    bool arrived = false;
    for (int i = 0; i < 600 && !arrived; ++i) {
        f.step(1);
        const glm::vec3 p = agentObject().position();
        ASSERT_FALSE(insideWall(p, 0.25f)) << "in the wall at " << p.x << ", " << p.z;
        widest = std::max(widest, std::abs(p.x));
        const glm::vec3 v = flat(agent().velocity());
        if (glm::length(v) > 1.0f)
            faced = faced && glm::dot(agentObject().forward(), glm::normalize(v)) > 0.95f;
        arrived = planarDistance(p, kGoal) <= kCell && glm::length(v) < 0.05f;
    }
    EXPECT_TRUE(arrived) << "within 10 s";
    EXPECT_GT(widest, 5.0f) << "it went round the end of the wall";
    EXPECT_TRUE(faced) << "it faces where it walks";
    EXPECT_NEAR(agentObject().position().y, 0.0f, 0.15f) << "on the ground";

    const glm::vec3 stood = agentObject().position();
    f.run(1.0f);
    EXPECT_LT(planarDistance(agentObject().position(), stood), 0.02f) << "it stays at its destination";
    EXPECT_LT(glm::length(agent().velocity()), 0.01f);
    EXPECT_LE(planarDistance(stood, kGoal), kCell);
}

TEST_F(NavigationSceneTest, DisabledAgentStandsWhereItIsAndWalksOnWhenEnabled) {
    agent().setDestination(kGoal);
    f.run(1.0f);
    ASSERT_GT(glm::length(agent().velocity()), 1.0f);

    agent().setEnabled(false);
    f.step(1);
    const glm::vec3 stoppedAt = agentObject().position();
    f.run(1.0f);
    EXPECT_LT(planarDistance(agentObject().position(), stoppedAt), 0.01f);
    EXPECT_LT(glm::length(agent().velocity()), 0.01f);
    EXPECT_GT(planarDistance(stoppedAt, kStart), 1.0f) << "it had walked some way";

    agent().setEnabled(true);
    EXPECT_TRUE(walkUntilAt(kGoal, 10.0f)) << "it walks on to its destination";
}

TEST_F(NavigationSceneTest, AgentDeactivatedAndMovedGoesBackOnTheMeshAtItsNewPlace) {
    agent().setDestination(kGoal);
    f.run(1.0f);
    agentObject().setActive(false);
    f.run(0.5f);
    const glm::vec3 released{8, 0, 8};
    agentObject().setPosition(released);
    f.run(0.5f);
    EXPECT_EQ(agentObject().position(), released) << "an inactive agent is left alone";

    agentObject().setActive(true);
    f.step(1);
    EXPECT_LT(planarDistance(agentObject().position(), released), 0.05f)
        << "back on the mesh where it now stands";

    const glm::vec3 next{-8, 0, 8};
    agent().setDestination(next);
    f.run(0.5f);
    const glm::vec3 p = agentObject().position();
    EXPECT_LT(p.x, released.x - 0.5f) << "walking from its new place";
    EXPECT_NEAR(p.z, released.z, 0.5f);
    EXPECT_TRUE(walkUntilAt(next, 10.0f));
}

TEST_F(NavigationSceneTest, AgentPlacedByCodeWalksOnToItsDestinationFromThere) {
    agent().setDestination(kGoal);
    f.run(1.0f);
    const glm::vec3 placed{-10, 0, 8};
    agentObject().setPosition(placed);
    f.step(1);
    EXPECT_LT(planarDistance(agentObject().position(), placed), 0.2f) << "it starts from where it was put";
    EXPECT_TRUE(walkUntilAt(kGoal, 10.0f));
}

TEST_F(NavigationSceneTest, PathPendingClearsSoonAfterANewDestinationAndARepeatedOneStartsNoSearch) {
    // Before the first frame there is no mesh yet: a destination given now waits for it.
    agent().setDestination(kGoal);
    EXPECT_TRUE(agent().pathPending());
    int frames = 0;
    while (agent().pathPending() && frames < 10) {
        f.step(1);
        ++frames;
    }
    EXPECT_FALSE(agent().pathPending()) << "a path within a few updates";
    f.run(0.5f);
    EXPECT_FALSE(agent().pathPending());

    agent().setDestination(kGoal + glm::vec3(0.004f, 0, 0));
    EXPECT_FALSE(agent().pathPending()) << "within a centimetre of the current destination: the same path";

    agent().setDestination({-8, 0, 8});
    frames = 0;
    while (agent().pathPending() && frames < 10) {
        f.step(1);
        ++frames;
    }
    EXPECT_FALSE(agent().pathPending());
    EXPECT_TRUE(walkUntilAt({-8, 0, 8}, 10.0f));
}

} // namespace
} // namespace tz
