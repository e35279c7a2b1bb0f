/*
 * Checks walking on a navigation mesh at three levels: the mesh built from boxes and the paths
 * found on it, the corridor that follows such a path, and the crowd that moves many agents at
 * once. The levels are laid out in code with small box helpers, so the expected numbers can be
 * worked out from the sizes given. The corridor is run in step with Detour's own and must match it
 * to the bit. The crowd tests add agents, give them destinations, step time at a fixed rate and
 * look at positions during the walk as well as at its end, since a passing overlap or a step into
 * a wall would not show afterwards.
 */
#include "navigation/nav_corridor.h"
#include "navigation/nav_crowd.h"
#include "navigation/nav_mesh.h"

#include <gtest/gtest.h>

#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <glm/geometric.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tz {
namespace {

// The fixed time step in seconds, 60 steps to a second, so every run takes the same steps.
constexpr float kStep = 1.0f / 60;
constexpr float kRadius = 0.3f; // AgentParams' default, which the tests use throughout

/// Ground whose top face lies at y = `top`, spanning [x0, x1] x [z0, z1].
NavBox ground(float x0, float x1, float z0, float z1, float top = 0) {
    // The box is 0.2 m thick and hangs below `top`: `ground(18, 22, -2, 2, 1)` has its centre at
    // (20, 0.9, 0) and half extents (2, 0.1, 2), which puts the upper face at y = 1.
    return {{(x0 + x1) / 2, top - 0.1f, (z0 + z1) / 2}, {(x1 - x0) / 2, 0.1f, (z1 - z0) / 2}};
}

/// A 1.5 m tall obstacle standing on y = 0 over [x0, x1] x [z0, z1].
NavBox block(float x0, float x1, float z0, float z1) {
    // `block(-1, 1, -3, 3)` has its centre at (0, 0.75, 0) and half extents (1, 0.75, 3), so it
    // reaches from y = 0 to 1.5.
    return {{(x0 + x1) / 2, 0.75f, (z0 + z1) / 2}, {(x1 - x0) / 2, 0.75f, (z1 - z0) / 2}};
}

// Looks from above only: height is ignored, and so is a box's turn, so it suits unturned boxes. A
// point exactly on a face counts as outside.
bool inside(const NavBox& box, glm::vec3 p) {
    return std::abs(p.x - box.center.x) < box.halfExtents.x &&
           std::abs(p.z - box.center.z) < box.halfExtents.z;
}

/// The same floats to the bit (a -0 is not a 0).
bool sameBits(const float* a, const float* b, int count) {
    // Comparing with == would take 0 and -0 as equal and a NaN as different from itself; comparing
    // the bits does neither.
    for (int i = 0; i < count; ++i)
        if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i]))
            return false;
    return true;
}

// Height is left out, so a small difference between the mesh's surface and the ground does not
// count.
float planarDistance(glm::vec3 a, glm::vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

/// Steps the crowd for `seconds`, calling `each` (if given) after every step until it returns false.
void run(NavCrowd& crowd, float seconds, const std::function<bool()>& each = nullptr) {
    // Rounding matters: the division can come out a little under a whole number, and the cast
    // alone would then drop a step. 12 seconds make 720 steps.
    for (int i = 0; i < static_cast<int>(std::round(seconds / kStep)); ++i) {
        crowd.update(kStep);
        if (each && !each())
            return;
    }
}

TEST(NavMeshTest, CountsAndBoundsFollowTheSurfaces) {
    // The mesh keeps the agent radius (rounded up to whole 0.2 m cells: 0.4 m) from every edge.
    const struct Case {
        const char* name;
        std::vector<NavBox> walkable;
        std::vector<NavBox> obstacles;
        // For the turned square the corner lies on the axis: the side's distance of 5 m less 0.4
        // m, times the square root of 2, is about 6.5. For the island the upper x is 22 - 0.4 =
        // 21.6 and the upper y is its top at 1.
        glm::vec3 lower, upper;
        // A range, because the test does not fix how the ground is split. The polygons are convex,
        // so ground around a hole needs several.
        int minPolygons, maxPolygons;
    } cases[] = {
        {"flat ground", {ground(-5, 5, -5, 5)}, {}, {-4.6f, 0, -4.6f}, {4.6f, 0, 4.6f}, 1, 2},
        {"ground turned 45 degrees",
         {{{0, -0.1f, 0}, {5, 0.1f, 5}, 45}},
         {},
         {-6.5f, 0, -6.5f},
         {6.5f, 0, 6.5f},
         1,
         4},
        {"ground with an obstacle in the middle",
         {ground(-5, 5, -5, 5)},
         {block(-1, 1, -1, 1)},
         {-4.6f, 0, -4.6f},
         {4.6f, 0, 4.6f},
         4,
         16},
        {"ground and a raised island",
         {ground(-5, 5, -5, 5), ground(18, 22, -2, 2, 1)},
         {},
         {-4.6f, 0, -4.6f},
         {21.6f, 1, 4.6f},
         2,
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = NavMesh::build(c.walkable, c.obstacles);
        ASSERT_TRUE(mesh) << mesh.error();
        EXPECT_GE(mesh->polygonCount(), c.minPolygons);
        EXPECT_LE(mesh->polygonCount(), c.maxPolygons);
        const auto [lower, upper] = mesh->bounds();
        for (int axis = 0; axis < 3; ++axis) {
            // The tolerance is a little more than one cell of 0.2 m, because edges fall on whole
            // cells.
            EXPECT_NEAR(lower[axis], c.lower[axis], 0.25f) << "axis " << axis;
            EXPECT_NEAR(upper[axis], c.upper[axis], 0.25f) << "axis " << axis;
        }
    }
}

// Each row must end in an error text rather than a mesh. The narrow strip is 0.6 m wide and loses
// 0.4 m on either side, so nothing is left of it.
TEST(NavMeshTest, BadInputGivesAnErrorText) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    NavBuildSettings noCells;
    noCells.cellSize = 0;
    NavBuildSettings hugeLevel;
    // 100 m of ground at 0.01 m a cell would be 10000 cells each way, 100 million in all.
    hugeLevel.cellSize = 0.01f;
    const struct Case {
        const char* name;
        std::vector<NavBox> walkable;
        std::vector<NavBox> obstacles;
        NavBuildSettings settings;
    } cases[] = {
        {"no walkable surface", {}, {block(-1, 1, -1, 1)}, {}},
        {"walkable surface all under an obstacle", {ground(-5, 5, -5, 5)}, {block(-6, 6, -6, 6)}, {}},
        {"walkable surface narrower than an agent", {ground(-0.3f, 0.3f, -5, 5)}, {}, {}},
        {"flat walkable box", {{{0, 0, 0}, {5, 0.1f, 0}}}, {}, {}},
        {"obstacle at an undefined place", {ground(-5, 5, -5, 5)}, {{{nan, 0, 0}, {1, 1, 1}}}, {}},
        {"zero cell size", {ground(-5, 5, -5, 5)}, {}, noCells},
        {"level too large for the cells", {ground(-50, 50, -50, 50)}, {}, hugeLevel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = NavMesh::build(c.walkable, c.obstacles, c.settings);
        ASSERT_FALSE(mesh);
        EXPECT_FALSE(mesh.error().empty());
    }
}

TEST(NavMeshTest, PathsGoAroundObstaclesAndThroughGapsOfAFewAgentWidths) {
    // A wall across the ground with one 1.8 m gap (three agent widths) at z in [-0.9, 0.9].
    const std::vector<NavBox> walls = {block(-0.2f, 0.2f, -6, -0.9f), block(-0.2f, 0.2f, 0.9f, 6)};
    auto mesh = NavMesh::build(std::vector{ground(-8, 8, -5, 5)}, walls);
    ASSERT_TRUE(mesh) << mesh.error();
    // The search boxes are small on purpose. The one in the gap finds the mesh only if the gap
    // itself is walkable: 1.8 m less 0.4 m on each side leaves 1 m. The one at z = 3 reaches 0.1 m
    // each way, so it stays within the wall's 0.2 m half thickness.
    EXPECT_TRUE(mesh->nearestPoint({0, 0, 0}, {0.1f, 0.5f, 0.1f})) << "the gap is walkable";
    EXPECT_FALSE(mesh->nearestPoint({0, 0, 3}, {0.1f, 0.5f, 0.1f})) << "the wall is not";

    const glm::vec3 from{-5, 0, 3}, to{5, 0, 3};
    const std::vector<glm::vec3> path = mesh->findPath(from, to);
    // The straight line at z = 3 runs into the wall, so there has to be at least one corner
    // between the two ends.
    ASSERT_GE(path.size(), 3u);
    EXPECT_LT(planarDistance(path.front(), from), 0.01f);
    EXPECT_LT(planarDistance(path.back(), to), 0.01f);
    for (size_t i = 1; i < path.size(); ++i) {
        // The 51 samples include both ends. Even a single straight 10 m leg would be sampled every
        // 0.2 m, which cannot step over a wall 0.4 m thick.
        for (int step = 0; step <= 50; ++step) {
            const glm::vec3 p = glm::mix(path[i - 1], path[i], 0.02f * static_cast<float>(step));
            for (const NavBox& wall : walls)
                ASSERT_FALSE(inside(wall, p)) << "at " << p.x << ", " << p.z;
        }
    }
    // The start lies 12 m beyond the edge of the ground, too far to be moved onto the mesh.
    EXPECT_TRUE(mesh->findPath({-20, 0, 0}, to).empty()) << "a start far off the mesh has no path";
}

TEST(NavCorridorTest, MovesFindsCornersAndShortensAsDetoursOwnCorridorDoes) {
    // Steps on one flat polygon take a short way; every step, and what follows from it, must come out as
    // Detour's corridor has it, to the bit: across polygons, along walls, onto the raised part and off it.
    const struct Case {
        const char* name;
        std::vector<NavBox> walkable;
        std::vector<NavBox> obstacles;
    } cases[] = {
        {"ground with a wall and a gap", {ground(-8, 8, -5, 5)}, {block(-0.2f, 0.2f, -6, -0.9f)}},
        {"ground and a raised step", {ground(-6, 0, -4, 4), ground(0, 6, -4, 4, 0.2f)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = NavMesh::build(c.walkable, c.obstacles);
        ASSERT_TRUE(mesh) << mesh.error();
        dtNavMeshQuery* query = dtAllocNavMeshQuery();
        ASSERT_TRUE(query && dtStatusSucceed(query->init(mesh->detourMesh(), 2048)));
        const dtQueryFilter filter;
        constexpr int kMaxPath = 64;
        // Detour's corridor is the reference. Both corridors get the same polygons, goals and
        // moves, so any difference comes from their own work.
        dtPathCorridor theirs;
        ASSERT_TRUE(theirs.init(kMaxPath));
        NavCorridor ours;
        ours.init(kMaxPath);

        // The seed is fixed, so a failing step number can be reached again.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> across(-7, 7), step(-0.15f, 0.15f);
        const glm::vec3 extents{0.5f, 1, 0.5f};
        glm::vec3 start = *mesh->nearestPoint({-3, 0, 2});
        dtPolyRef ref = 0;
        // Detour takes points as pointers to three floats, which is how a glm vector lies in
        // memory. The call also writes the point it found back into `start`, so both corridors
        // begin from exactly that point.
        query->findNearestPoly(&start.x, &extents.x, &filter, &ref, &start.x);
        theirs.reset(ref, &start.x);
        ours.reset(ref, &start.x);
        std::vector<dtPolyRef> path(kMaxPath);
        for (int i = 0; i < 3000; ++i) {
            // Steps 0, 300 and so on to 2700 bring ten goals in all.
            if (i % 300 == 0) { // a new goal: a path searched for, then shortened now and then on the way
                // The wide search box makes up for a random point that falls in a wall or off the
                // ground.
                glm::vec3 goal =
                    mesh->nearestPoint({across(random), 0, across(random) * 0.5f}, {8, 1, 8}).value();
                dtPolyRef goalRef = 0;
                query->findNearestPoly(&goal.x, &extents.x, &filter, &goalRef, &goal.x);
                int length = 0;
                // The search starts from the reference corridor's place. The checks of the step
                // before have shown that ours is at the same one.
                query->findPath(theirs.getFirstPoly(), goalRef, theirs.getPos(), &goal.x, &filter,
                                path.data(), &length, kMaxPath);
                ASSERT_GT(length, 0);
                theirs.setCorridor(&goal.x, path.data(), length);
                ours.setCorridor(&goal.x, path.data(), length);
            }
            // Runs at steps 25, 75, 125 and so on, never on a step that has just set a new goal.
            if (i % 50 == 25) {
                EXPECT_EQ(ours.optimizePathTopology(*query, filter),
                          theirs.optimizePathTopology(query, &filter));
            }
            // Four corners of three floats each, the most that is asked for below.
            float theirCorners[12], ourCorners[12];
            unsigned char theirFlags[4], ourFlags[4];
            dtPolyRef theirPolys[4], ourPolys[4];
            const int count = theirs.findCorners(theirCorners, theirFlags, theirPolys, 4, query, &filter);
            // The counts must agree before the corners are compared, since that comparison reads 3
            // * count floats from both arrays.
            ASSERT_EQ(ours.findCorners(ourCorners, ourFlags, ourPolys, 4, *query), count) << "step " << i;
            EXPECT_TRUE(sameBits(ourCorners, theirCorners, 3 * count)) << "step " << i;
            // Toward the first corner, with a wobble that now and then runs into an edge.
            const glm::vec3 at{theirs.getPos()[0], theirs.getPos()[1], theirs.getPos()[2]};
            glm::vec3 wanted = at + glm::vec3(step(random), 0, step(random));
            // The corner is taken at the current height, so the pull of 0.1 m is level. The wobble
            // can be as large as 0.15 m on each axis, more than the pull, which is what sends it
            // into edges.
            if (count > 0)
                wanted += glm::normalize(glm::vec3{theirCorners[0], at.y, theirCorners[2]} - at) * 0.1f;
            EXPECT_EQ(ours.movePosition(&wanted.x, *query, filter),
                      theirs.movePosition(&wanted.x, query, &filter));
            // These checks stop the test at once: after a first difference the two corridors walk
            // different ways, and later steps would compare nothing useful.
            ASSERT_TRUE(sameBits(ours.getPos(), theirs.getPos(), 3)) << "step " << i;
            ASSERT_EQ(ours.getPathCount(), theirs.getPathCount()) << "step " << i;
            // The counts are compared first because `std::equal` reads as many entries from the
            // second path as the first one has.
            ASSERT_TRUE(std::equal(ours.getPath(), ours.getPath() + ours.getPathCount(), theirs.getPath()))
                << "step " << i;
        }
        dtFreeNavMeshQuery(query);
    }
}

TEST(NavCrowdTest, AgentWalksAroundAnObstacleAndStopsAtItsDestination) {
    const NavBox obstacle = block(-1, 1, -3, 3);
    auto mesh = NavMesh::build(std::vector{ground(-10, 10, -5, 5)}, std::vector{obstacle});
    ASSERT_TRUE(mesh) << mesh.error();
    NavCrowd crowd(*mesh, 4);
    const glm::vec3 target{6, 0, 0};
    const AgentId agent = crowd.add({-6, 0, 0}, {});
    ASSERT_NE(agent, kNoAgent);

    int step = 0;
    // The callback checks every step and ends the run at the first failure, so one fault does not
    // fill the output with hundreds of lines.
    run(crowd, 12, [&] {
        // As the game does on every tick of a walk: the same point again must not start a new search.
        crowd.setDestination(agent, target);
        // The first three steps may still be waiting for a path; from the fourth on, none may be
        // pending. A repeated destination that began a new search would show up here.
        EXPECT_TRUE(step++ < 3 || !crowd.pathPending(agent)) << "step " << step;
        EXPECT_FALSE(inside(obstacle, crowd.position(agent))) << "step " << step;
        return !testing::Test::HasFailure();
    });
    EXPECT_TRUE(crowd.hasArrived(agent, 0.2f));
    EXPECT_LT(planarDistance(crowd.position(agent), target), 0.2f);
    EXPECT_LT(glm::length(crowd.velocity(agent)), 0.05f);

    const glm::vec3 stopped = crowd.position(agent);
    run(crowd, 2);
    EXPECT_LT(planarDistance(crowd.position(agent), stopped), 0.02f) << "it stays where it stopped";
}

TEST(NavCrowdTest, UnreachableDestinationEndsAtTheNearestReachablePoint) {
    const struct Case {
        const char* name;
        std::vector<NavBox> walkable;
        std::vector<NavBox> obstacles;
        glm::vec3 target;
        // The mesh edge nearest the target: 0.4 m of clearance, and half a cell more around an obstacle.
        glm::vec3 nearestReachable;
    } cases[] = {
        {"inside a small obstacle",
         {ground(-10, 10, -5, 5)},
         {block(4, 6, -1, 1)},
         {4.5f, 0, 0},
         {3.5f, 0, 0}},
        {"inside an obstacle wider than the search box",
         {ground(-10, 10, -5, 5)},
         {block(2, 8, -6, 3)},
         {4, 0, -1},
         {1.5f, 0, -1}},
        {"on an island", {ground(-10, 0, -5, 5), ground(3, 6, -2, 2)}, {}, {4.5f, 0, 0}, {-0.4f, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = NavMesh::build(c.walkable, c.obstacles);
        ASSERT_TRUE(mesh) << mesh.error();
        const glm::vec3 start{-6, 0, 0};

        // The same end point is expected from the mesh's own search and, further down, from an
        // agent in a crowd.
        const std::vector<glm::vec3> path = mesh->findPath(start, c.target);
        ASSERT_FALSE(path.empty());
        EXPECT_LT(planarDistance(path.back(), c.nearestReachable), 0.2f)
            << path.back().x << ", " << path.back().z;

        NavCrowd crowd(*mesh, 1);
        const AgentId agent = crowd.add(start, {});
        crowd.setDestination(agent, c.target);
        run(crowd, 10);
        EXPECT_FALSE(crowd.pathPending(agent));
        // Arrival is judged by the reachable end, not the point asked for: in the first case the
        // agent stops about 1 m short of the target and still counts as arrived within 0.2 m.
        EXPECT_TRUE(crowd.hasArrived(agent, 0.2f));
        EXPECT_LT(planarDistance(crowd.position(agent), c.nearestReachable), 0.2f)
            << crowd.position(agent).x << ", " << crowd.position(agent).z;
        EXPECT_LT(glm::length(crowd.velocity(agent)), 0.05f);
    }
}

TEST(NavCrowdTest, SwitchedOffAgentStandsFastAmongOthersAndResumesWhenOn) {
    auto mesh = NavMesh::build(std::vector{ground(-10, 10, -3, 3)}, {});
    ASSERT_TRUE(mesh) << mesh.error();
    NavCrowd crowd(*mesh, 4);
    const glm::vec3 target{8, 0, 0};
    const AgentId stopper = crowd.add({-8, 0, 0}, {});
    crowd.setDestination(stopper, target);
    run(crowd, 1);

    crowd.setEnabled(stopper, false);
    const glm::vec3 standing = crowd.position(stopper);
    EXPECT_GT(standing.x, -6.0f) << "it was walking";
    // Exactly zero, and with no update in between: switching off stops the agent at once.
    EXPECT_EQ(glm::length(crowd.velocity(stopper)), 0.0f);
    // It keeps its unfinished destination, which is why it can walk on later without being given a
    // new one.
    EXPECT_FALSE(crowd.hasArrived(stopper, 0.2f));

    // Others walk into the place where it stands, or even appear half on top of it.
    const AgentId walker = crowd.add(standing - glm::vec3{3, 0, 0}, {});
    crowd.setDestination(walker, standing);
    // Placed one radius away, 0.3 m, where two agents side by side need 0.6 m between their
    // centres.
    const AgentId overlapping = crowd.add(standing + glm::vec3{0, 0, kRadius}, {});
    run(crowd, 4, [&] {
        // Compared exactly, since even a slight push from the other two would be wrong.
        EXPECT_EQ(crowd.position(stopper), standing) << "nobody moves or pushes a switched-off agent";
        return !testing::Test::HasFailure();
    });
    // Two radii make 0.6 m, and the factor 0.9 allows a slight overlap, so the centres must be
    // more than 0.54 m apart.
    EXPECT_GT(planarDistance(crowd.position(walker), standing), 0.9f * 2 * kRadius);
    EXPECT_GT(planarDistance(crowd.position(overlapping), standing), 0.9f * 2 * kRadius) << "it made room";

    crowd.setEnabled(stopper, true);
    run(crowd, 6);
    EXPECT_TRUE(crowd.hasArrived(stopper, 0.2f));
    EXPECT_LT(planarDistance(crowd.position(stopper), target), 0.2f);
}

TEST(NavCrowdTest, FiftyAgentsPassOneGapWithoutWalkingThroughEachOther) {
    // A wall at x = 0 with a 3 m gap; fifty agents 1.2 m apart on the left, each sent to its own place on the
    // right, 1.6 m apart so that the last ones can pass between those already standing. Those nearest the
    // gap walk farthest.
    const std::vector<NavBox> walls = {block(-0.2f, 0.2f, -9, -1.5f), block(-0.2f, 0.2f, 1.5f, 9)};
    auto mesh = NavMesh::build(std::vector{ground(-14, 20, -8, 8)}, walls);
    ASSERT_TRUE(mesh) << mesh.error();
    NavCrowd crowd(*mesh, 50);
    std::vector<AgentId> agents;
    std::vector<glm::vec3> targets;
    for (int column = 0; column < 10; ++column) {
        for (int row = 0; row < 5; ++row) {
            // Rows 0 to 4 become -2 to 2, which centres the block on the gap. Column 0 starts at x
            // = -2 and goes to 18.5, while column 9 starts at -12.8 and goes to 4.1, so the first
            // ones through clear the way for the rest.
            const float x = static_cast<float>(column), z = static_cast<float>(row - 2);
            agents.push_back(crowd.add({-2.0f - 1.2f * x, 0, 1.2f * z}, {}));
            targets.push_back({18.5f - 1.6f * x, 0, 1.6f * z});
            crowd.setDestination(agents.back(), targets.back());
        }
    }
    float closest = std::numeric_limits<float>::max();
    run(crowd, 60, [&] {
        bool allArrived = true;
        for (size_t i = 0; i < agents.size(); ++i) {
            const glm::vec3 p = crowd.position(agents[i]);
            // Starting at i + 1 takes each pair once, 1225 pairs a step. The smallest distance is
            // kept over the whole walk, so a brief pass through another agent is caught too.
            for (size_t j = i + 1; j < agents.size(); ++j)
                closest = std::min(closest, planarDistance(p, crowd.position(agents[j])));
            for (const NavBox& wall : walls)
                EXPECT_FALSE(inside(wall, p));
            allArrived = allArrived && crowd.hasArrived(agents[i], 0.3f);
        }
        // Returning false ends the run early, either when everyone has arrived or after a failure.
        return !allArrived && !testing::Test::HasFailure();
    });
    // The run can also end because its 60 seconds are over, so arrival is checked again for each
    // agent, along with its distance from its own target.
    for (size_t i = 0; i < agents.size(); ++i) {
        EXPECT_TRUE(crowd.hasArrived(agents[i], 0.3f)) << "agent " << i;
        EXPECT_LT(planarDistance(crowd.position(agents[i]), targets[i]), 0.3f) << "agent " << i;
    }
    EXPECT_GT(closest, 0.9f * 2 * kRadius);
}

TEST(NavCrowdTest, AgentTakesAFreePlaceInAPackedCrowd) {
    // Visitors stand in a 3 x 3 block with its front middle place free; one more walks into that place, with
    // others standing right beyond it.
    for (const float spacing : {1.0f, 1.2f}) {
        SCOPED_TRACE(spacing);
        auto mesh = NavMesh::build(std::vector{ground(-10, 10, -5, 5)}, {});
        ASSERT_TRUE(mesh) << mesh.error();
        NavCrowd crowd(*mesh, 9);
        std::vector<AgentId> standing;
        // Row 0 is the front, at x = 0, facing the newcomer who comes from x = -6. Leaving out its
        // middle place makes eight standing agents, and the newcomer fills the crowd's nine
        // places.
        for (int row = 0; row < 3; ++row) {
            for (int column = -1; column <= 1; ++column) {
                if (row == 0 && column == 0)
                    continue;
                const glm::vec3 place{spacing * static_cast<float>(row), 0,
                                      spacing * static_cast<float>(column)};
                standing.push_back(crowd.add(place, {}));
                // Each is sent to the place it already stands on, so it has a destination and has
                // reached it.
                crowd.setDestination(standing.back(), place);
            }
        }
        const AgentId newcomer = crowd.add({-6, 0, 0.3f}, {});
        crowd.setDestination(newcomer, {0, 0, 0});
        float closest = std::numeric_limits<float>::max();
        run(crowd, 8, [&] {
            // Only the newcomer's distances count here. With 1 m spacing its neighbours' centres
            // are 1 m from the free place, which leaves 0.4 m beyond the 0.6 m that two agents
            // need.
            for (const AgentId other : standing)
                closest = std::min(closest, planarDistance(crowd.position(newcomer), crowd.position(other)));
            return !crowd.hasArrived(newcomer, 0.2f);
        });
        EXPECT_TRUE(crowd.hasArrived(newcomer, 0.2f));
        EXPECT_GT(closest, 0.9f * 2 * kRadius);
    }
}

TEST(NavCrowdTest, TeleportedAgentWalksOnFromItsNewPlace) {
    auto mesh = NavMesh::build(std::vector{ground(-10, 10, -5, 5)}, {});
    ASSERT_TRUE(mesh) << mesh.error();
    NavCrowd crowd(*mesh, 2);
    const glm::vec3 target{8, 0, -2};
    const AgentId agent = crowd.add({-8, 0, -2}, {});
    crowd.setDestination(agent, target);
    run(crowd, 1);

    // While walking: it goes on from the new place, not from the old one.
    const glm::vec3 jump{0, 0, 3};
    // The point given is 0.5 m above the ground. The check that follows measures height as well,
    // so it passes only if the agent has been brought down to the mesh.
    crowd.setPosition(agent, jump + glm::vec3{0, 0.5f, 0});
    EXPECT_LT(glm::distance(crowd.position(agent), jump), 0.05f) << "put on the mesh surface";
    // One step is enough to show a jump back: an agent still following its old path would leave
    // the new place at once.
    crowd.update(kStep);
    EXPECT_LT(planarDistance(crowd.position(agent), jump), 0.1f);
    run(crowd, 5);
    EXPECT_TRUE(crowd.hasArrived(agent, 0.2f));
    EXPECT_LT(planarDistance(crowd.position(agent), target), 0.2f);

    // Pooled: switched off, released at an exit, switched on with a new destination.
    crowd.setEnabled(agent, false);
    const glm::vec3 exit{-9, 0, 4}, next{-9, 0, -4};
    crowd.setPosition(agent, exit);
    // A destination given while the agent is off is kept but not acted on, so the second that
    // follows must not move it.
    crowd.setDestination(agent, next);
    run(crowd, 1);
    EXPECT_LT(planarDistance(crowd.position(agent), exit), 0.01f) << "a switched-off agent stays put";
    crowd.setEnabled(agent, true);
    // No update has run since it was switched on, so its path cannot be there yet and must be
    // reported as pending.
    EXPECT_TRUE(crowd.pathPending(agent));
    run(crowd, 4);
    EXPECT_TRUE(crowd.hasArrived(agent, 0.2f));
    EXPECT_LT(planarDistance(crowd.position(agent), next), 0.2f);
}

TEST(NavCrowdTest, FullCrowdTakesNoMoreAgentsAndReusesFreedSlots) {
    auto mesh = NavMesh::build(std::vector{ground(-5, 5, -5, 5)}, {});
    ASSERT_TRUE(mesh) << mesh.error();
    NavCrowd crowd(*mesh, 1);
    const AgentId first = crowd.add({0, 0, 0}, {});
    ASSERT_NE(first, kNoAgent);
    // The crowd was made for one agent, so a second gets `kNoAgent` and no slot.
    EXPECT_EQ(crowd.add({1, 0, 0}, {}), kNoAgent);
    crowd.remove(first);
    const AgentId again = crowd.add({2, 0, 2}, {});
    ASSERT_NE(again, kNoAgent);
    // The reused slot must hold the new agent's place, not the one left behind by the removed
    // agent.
    EXPECT_LT(planarDistance(crowd.position(again), {2, 0, 2}), 0.01f);
    EXPECT_TRUE(crowd.hasArrived(again, 0.1f)) << "an agent without a destination is where it should be";
}

} // namespace
} // namespace tz
