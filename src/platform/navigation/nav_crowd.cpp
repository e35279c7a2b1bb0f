#include "navigation/nav_crowd.h"

#include "navigation/agent_grid.h"
#include "navigation/library_owned.h"
#include "navigation/nav_corridor.h"

#include <DetourCommon.h>
#include <DetourLocalBoundary.h>
#include <DetourNavMeshQuery.h>
#include <DetourObstacleAvoidance.h>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

// The crowd is built from Detour's parts (path corridor, local boundary, velocity sampling) and steps as
// Detour's own crowd does. What a crowd of visitors showed to be worth saving: the corners of an agent's path
// are found again only when its corridor or its place has changed enough for them to change; velocity
// sampling runs only when the way ahead meets someone; an agent alone keeps to the path searched for it.

namespace tz {
namespace {

constexpr float kSameDestination = 0.01f;              // [Units: m]
constexpr glm::vec3 kOnMeshSearch{0.05f, 0.5f, 0.05f}; // finds the polygon under a point already on the mesh
constexpr float kCalmRadius = 8;                       // "near the goal" within [Units: agent radii]
constexpr float kHorizon = 2.5f;                       // how far ahead velocity sampling looks [Units: s]
constexpr float kNearGoalHorizon = 0.5f;               // and near the goal [Units: s]
constexpr float kAtGoal = 0.05f;       // an agent this near the end of its path is there [Units: m]
constexpr float kStandingSpeed = 0.1f; // and slower than this stands [Units: m/s]
constexpr int kSeparationRounds = 2;

// Others and edges within this range are steered around. Detour's demo looks 12 radii out; 8 leave fewer
// agents of a dense crowd beyond the ones looked at around each one, and cost less. [Units: agent radii]
constexpr float kQueryRange = 8;
constexpr float kSeparationWeight = 2;
constexpr int kMaxNeighbours = 6; // the nearest others steered around and pushed away from
constexpr int kCollisionRounds = 4;
constexpr float kCollisionResolve = 0.7f; // share of an overlap resolved per round
constexpr int kMaxCorners = 4;            // of the straight path ahead: two steer, the last tells the goal
constexpr int kMaxEdges = 8; // of the mesh near an agent, as many as Detour's local boundary keeps

constexpr int kMaxPath = 256;          // polygons of a corridor
constexpr int kSearchNodes = 4096;     // of a path search, which ends short of a goal beyond them
constexpr int kSearchesPerUpdate = 8;  // path searches of one update; more wait for the next ones
constexpr float kOptimizeEvery = 0.5f; // each walker's path is shortened locally this often [Units: s]
constexpr float kCornersMoveOn = 2.0f; // corners are found again after a walk this long [Units: m]

float planarDistance(glm::vec3 a, glm::vec3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz); // not std::hypot: no coordinate of a level comes near overflowing
}

glm::vec3 planar(glm::vec3 v) {
    return {v.x, 0, v.z};
}

enum class Target {
    None,      // nowhere to go: stands, though others may push it
    Requested, // a path search waits for its turn; meanwhile the old corridor is followed
    Valid,     // walks its corridor
    Failed,    // no path found: stands where its corridor ends
};

struct Agent {
    bool active = false;
    bool enabled = true;
    bool hasDestination = false;
    bool parked = false;   // standing at its destination, out of the steering until it moves on
    bool nearGoal = false; // steered around others with a short look ahead
    AgentParams params;
    glm::vec3 destination{0.0f};

    Target target = Target::None;
    dtPolyRef targetRef = 0;
    glm::vec3 targetPos{0.0f};

    NavCorridor corridor;
    dtLocalBoundary boundary; // edges of the mesh near the agent, found when others come near
    float sinceOptimized = 0; // [Units: s]

    glm::vec3 pos{0.0f};
    glm::vec3 vel{0.0f};  // [Units: m/s]
    glm::vec3 dvel{0.0f}; // wanted velocity, along its path
    glm::vec3 nvel{0.0f}; // wanted velocity, steered around others
    glm::vec3 disp{0.0f}; // of a round of collision resolution [Units: m]
    float desiredSpeed = 0;

    // The straight path ahead, as found from `cornersFrom` while on polygon `cornersPoly`.
    std::array<float, 3 * kMaxCorners> cornerVerts{};
    std::array<unsigned char, kMaxCorners> cornerFlags{};
    std::array<dtPolyRef, kMaxCorners> cornerPolys{};
    int cornerCount = 0;
    bool cornersStale = true; // the corridor changed
    dtPolyRef cornersPoly = 0;
    glm::vec3 cornersFrom{0.0f};

    std::array<int, kMaxNeighbours> neighbours{};
    int neighbourCount = 0;

    float queryRange() const { return params.radius * kQueryRange; }
    glm::vec3 corner(int i) const {
        return {cornerVerts[3 * i], cornerVerts[3 * i + 1], cornerVerts[3 * i + 2]};
    }
    /// Steered, moved and pushed by the crowd: on the mesh, switched on, not parked.
    bool walks() const { return active && enabled && !parked && corridor.getFirstPoly() != 0; }
};

dtObstacleAvoidanceParams avoidanceParams(float horizon) {
    dtObstacleAvoidanceParams p{};
    p.velBias = 0.4f;
    p.weightDesVel = 2.0f;
    p.weightCurVel = 0.75f;
    p.weightSide = 0.75f;
    p.weightToi = 2.5f;
    p.horizTime = horizon;
    p.gridSize = 33;
    // 5 directions on 2 rings, refined once (Detour's default samples 7 directions and refines five times, at
    // several times the cost, with little to show for it among visitors).
    p.adaptiveDivs = 5;
    p.adaptiveRings = 2;
    p.adaptiveDepth = 1;
    return p;
}

} // namespace

struct NavCrowd::Impl {
    const NavMesh* mesh = nullptr;
    Owned<dtNavMeshQuery, dtFreeNavMeshQuery> query;
    Owned<dtObstacleAvoidanceQuery, dtFreeObstacleAvoidanceQuery> avoidance;
    dtQueryFilter filter;
    dtObstacleAvoidanceParams walking = avoidanceParams(kHorizon);
    dtObstacleAvoidanceParams nearGoal = avoidanceParams(kNearGoalHorizon);
    std::vector<Agent> agents;     // by agent id
    std::vector<dtPolyRef> path;   // of a path search, or a corridor's before its topology pass
    std::vector<AgentId> present;  // the active agents' ids, ascending: the update's passes skip free slots
    std::vector<AgentId> walkers;  // of this update, those that walk at its start
    int nextSearch = 0;            // where the round of path searches starts
    AgentGrid grid;                // every agent, by where it stands
    std::vector<glm::vec2> pushes; // by agent id

    explicit Impl(int maxAgents) : grid(maxAgents) {}

    int count() const { return static_cast<int>(agents.size()); }
    bool live(AgentId id) const { return id >= 0 && id < count() && agents[id].active; }
    Agent& agent(AgentId id) {
        assert(live(id) && "not an agent of this crowd");
        return agents[id];
    }
    const Agent& agent(AgentId id) const {
        assert(live(id) && "not an agent of this crowd");
        return agents[id];
    }

    /// The polygon under `point`, a point on the mesh; it may shift by a hair onto that polygon.
    dtPolyRef polygonAt(glm::vec3& point) const {
        dtPolyRef ref = 0;
        query->findNearestPoly(&point.x, &kOnMeshSearch.x, &filter, &ref, &point.x);
        return ref;
    }

    /// The mesh point nearest to the destination and its polygon, found once per destination.
    void findGoal(Agent& a) const {
        a.targetPos = mesh->closestPoint(a.destination);
        a.targetRef = polygonAt(a.targetPos);
    }

    void requestMove(Agent& a) {
        unpark(a);
        // Off the mesh an agent has no path to search from.
        a.target = a.targetRef && a.corridor.getFirstPoly() ? Target::Requested : Target::Failed;
    }

    /// An agent standing at the end of its path is parked: the crowd neither steers nor moves it, while the
    /// others still steer around it and the separation moves them, not it (a visitor waits at a cage for
    /// seconds, and steering is the dearest part of a crowded frame). A new destination, a new place or
    /// switching it on again ends the parking.
    static void park(Agent& a) {
        a.parked = true;
        a.dvel = a.nvel = a.vel = glm::vec3(0.0f);
    }
    static void unpark(Agent& a) {
        a.parked = false;
        a.cornersStale = true;
    }

    /// Finds the paths asked for, a few per update, taking turns.
    void findPaths() {
        int searches = 0;
        for (int k = 0; k < count() && searches < kSearchesPerUpdate; ++k) {
            const AgentId id = (nextSearch + k) % count();
            Agent& a = agents[id];
            if (a.target != Target::Requested || !a.walks())
                continue;
            ++searches;
            nextSearch = id + 1;
            findPath(a);
        }
    }

    void findPath(Agent& a) {
        int length = 0;
        const dtStatus status = query->findPath(a.corridor.getFirstPoly(), a.targetRef, &a.pos.x,
                                                &a.targetPos.x, &filter, path.data(), &length, kMaxPath);
        glm::vec3 end = a.targetPos;
        // An unreachable goal: the path ends at the reachable point nearest to it.
        const bool found =
            dtStatusSucceed(status) && length > 0 &&
            (path[length - 1] == a.targetRef ||
             dtStatusSucceed(query->closestPointOnPoly(path[length - 1], &a.targetPos.x, &end.x, nullptr)));
        if (!found) {
            a.target = Target::Failed;
            return;
        }
        a.corridor.setCorridor(&end.x, path.data(), length);
        a.boundary.reset();
        a.cornersStale = true;
        a.target = Target::Valid;
    }

    /// Steered or pushed aside by others, an agent's corridor may take a detour: of those that had others
    /// near for a while, the one that waited longest has its path shortened locally, one per update. Alone,
    /// an agent keeps to the path searched for it.
    void optimizeTopology(float dt) {
        Agent* due = nullptr;
        for (const AgentId id : walkers) {
            Agent& a = agents[id];
            if (a.target != Target::Valid || a.neighbourCount == 0)
                continue;
            a.sinceOptimized += dt;
            if (a.sinceOptimized >= kOptimizeEvery && (!due || a.sinceOptimized > due->sinceOptimized))
                due = &a;
        }
        if (!due)
            return;
        // Most of the time the path was the shortest already: its corners still hold.
        const dtPolyRef* polygons = due->corridor.getPath();
        const int length = due->corridor.getPathCount();
        std::copy(polygons, polygons + length, path.begin());
        due->corridor.optimizePathTopology(*query, filter);
        due->cornersStale |= due->corridor.getPathCount() != length ||
                             !std::equal(path.begin(), path.begin() + length, due->corridor.getPath());
        due->sinceOptimized = 0;
    }

    /// The nearest others within each walker's query range, any agent but a walker itself.
    void findNeighbours() {
        placeOnGrid();
        std::array<float, kMaxNeighbours> distances{};
        for (const AgentId id : walkers) {
            Agent& a = agents[id];
            a.neighbourCount = 0;
            const float range = a.queryRange();
            grid.forEachNear(a.pos.x, a.pos.z, range, [&](int otherId) {
                const Agent& other = agents[otherId];
                if (otherId == id ||
                    std::abs(a.pos.y - other.pos.y) >= (a.params.height + other.params.height) / 2)
                    return;
                const glm::vec3 apart = planar(a.pos - other.pos);
                const float distance = glm::dot(apart, apart);
                if (distance > range * range)
                    return;
                // Kept nearest first.
                int at = a.neighbourCount;
                while (at > 0 && distances[at - 1] > distance)
                    --at;
                if (at >= kMaxNeighbours)
                    return;
                const int last = std::min(a.neighbourCount, kMaxNeighbours - 1);
                for (int k = last; k > at; --k) {
                    a.neighbours[k] = a.neighbours[k - 1];
                    distances[k] = distances[k - 1];
                }
                a.neighbours[at] = otherId;
                distances[at] = distance;
                a.neighbourCount = std::min(a.neighbourCount + 1, kMaxNeighbours);
            });
        }
    }

    void placeOnGrid() {
        grid.clear();
        for (const AgentId id : present)
            grid.add(id, agents[id].pos.x, agents[id].pos.z);
    }

    /// The corners of the straight path ahead change only when the corridor does, when the agent nears the
    /// first corner or after it has walked on a while; otherwise those found before still hold. Finding them
    /// walks the whole corridor up to the fourth corner, the dearest part of a crowd's update.
    static void findCorners(Agent& a, const dtNavMeshQuery& query) {
        const bool turnAhead = a.cornerCount > 0 && !(a.cornerFlags[0] & DT_STRAIGHTPATH_END);
        const bool stale = a.cornersStale || a.corridor.getFirstPoly() != a.cornersPoly ||
                           planarDistance(a.pos, a.cornersFrom) > kCornersMoveOn ||
                           (turnAhead && planarDistance(a.pos, a.corner(0)) < a.params.radius);
        if (!stale)
            return;
        a.cornerCount = a.corridor.findCorners(a.cornerVerts.data(), a.cornerFlags.data(),
                                               a.cornerPolys.data(), kMaxCorners, query);
        a.cornersStale = false;
        a.cornersPoly = a.corridor.getFirstPoly();
        a.cornersFrom = a.pos;
    }

    /// Toward the first corner, bending early toward the second one.
    static glm::vec3 steerDirection(const Agent& a) {
        if (a.cornerCount == 0)
            return glm::vec3(0.0f);
        const glm::vec3 toFirst = planar(a.corner(0) - a.pos);
        glm::vec3 toSecond = planar(a.corner(std::min(1, a.cornerCount - 1)) - a.pos);
        const float first = glm::length(toFirst), second = glm::length(toSecond);
        if (second > 0.001f)
            toSecond /= second;
        const glm::vec3 direction = toFirst - toSecond * first * 0.5f;
        const float length = glm::length(direction);
        return length > 1e-6f ? direction / length : glm::vec3(0.0f);
    }

    /// The wanted velocity: along the path at full speed, slowing within two radii of its end, and away from
    /// the others near.
    void steer(Agent& a) {
        if (a.target == Target::None) {
            a.desiredSpeed = 0;
            a.dvel = glm::vec3(0.0f);
            return;
        }
        findCorners(a, *query);
        const float slowDown = a.params.radius * 2;
        const int last = a.cornerCount - 1;
        const float toGoal = last >= 0 && (a.cornerFlags[last] & DT_STRAIGHTPATH_END)
                                 ? std::min(planarDistance(a.pos, a.corner(last)), slowDown)
                                 : slowDown;
        a.desiredSpeed = a.params.speed;
        glm::vec3 dvel = steerDirection(a) * a.desiredSpeed * (toGoal / slowDown);

        const float range = a.queryRange();
        glm::vec3 away(0.0f);
        float weights = 0;
        for (int j = 0; j < a.neighbourCount; ++j) {
            const glm::vec3 apart = planar(a.pos - agents[a.neighbours[j]].pos);
            const float distance = glm::length(apart);
            if (distance * distance < 0.00001f || distance > range)
                continue;
            const float ratio = distance / range;
            away += apart * (kSeparationWeight * (1.0f - ratio * ratio) / distance);
            weights += 1.0f;
        }
        if (weights > 0.0001f) {
            dvel += away / weights;
            const float speed = glm::dot(dvel, dvel), desired = a.desiredSpeed * a.desiredSpeed;
            if (speed > desired)
                dvel *= desired / speed;
        }
        a.dvel = dvel;
    }

    /// True when walking on at the wanted velocity meets none of the others near within `horizon`, each
    /// taking its share of the avoiding as velocity sampling expects of it. [Units: s]
    bool clearAhead(const Agent& a, float horizon) const {
        for (int j = 0; j < a.neighbourCount; ++j) {
            const Agent& other = agents[a.neighbours[j]];
            const glm::vec3 closing = planar(a.dvel * 2.0f - a.vel - other.vel);
            const glm::vec3 apart = planar(other.pos - a.pos);
            const float reach = a.params.radius + other.params.radius;
            const float speed = glm::dot(closing, closing);
            if (speed < 0.0001f)
                continue; // keeping their distance
            // When along `closing` the two circles touch: t = (b -+ sqrt(b^2 - speed * c)) / speed.
            const float b = glm::dot(closing, apart), c = glm::dot(apart, apart) - reach * reach;
            const float d = b * b - speed * c;
            if (d < 0)
                continue; // they pass each other
            const float root = std::sqrt(d);
            const float enter = (b - root) / speed, leave = (b + root) / speed;
            if (leave > 0 && enter < horizon)
                return false; // touching now or within the horizon
        }
        return true;
    }

    /// The wanted velocity bent around the others near and the mesh edges ahead. An agent whose way is clear
    /// keeps to its path, which stays on the mesh by itself.
    void avoid(Agent& a) {
        const dtObstacleAvoidanceParams& params = a.nearGoal ? nearGoal : walking;
        if (clearAhead(a, params.horizTime)) {
            a.nvel = a.dvel;
            return;
        }
        const float range = a.queryRange();
        if (planarDistance(a.pos, {a.boundary.getCenter()[0], 0, a.boundary.getCenter()[2]}) > range * 0.25f)
            a.boundary.update(a.corridor.getFirstPoly(), &a.pos.x, range, query.get(), &filter);
        avoidance->reset();
        for (int j = 0; j < a.neighbourCount; ++j) {
            const Agent& other = agents[a.neighbours[j]];
            avoidance->addCircle(&other.pos.x, other.params.radius, &other.vel.x, &other.dvel.x);
        }
        for (int j = 0; j < a.boundary.getSegmentCount(); ++j) {
            const float* s = a.boundary.getSegment(j);
            if (dtTriArea2D(&a.pos.x, s, s + 3) >= 0.0f) // edges the agent faces, not those behind it
                avoidance->addSegment(s, s + 3);
        }
        avoidance->sampleVelocityAdaptive(&a.pos.x, a.params.radius, a.desiredSpeed, &a.vel.x, &a.dvel.x,
                                          &a.nvel.x, &params);
    }

    /// Toward the steered velocity, as fast as the agent's acceleration allows.
    static void integrate(Agent& a, float dt) {
        glm::vec3 change = a.nvel - a.vel;
        const float size = glm::length(change), most = a.params.acceleration * dt;
        if (size > most)
            change *= most / size;
        a.vel += change;
        if (glm::length(a.vel) > 0.0001f)
            a.pos += a.vel * dt;
        else
            a.vel = glm::vec3(0.0f);
    }

    /// Walkers overlapping their neighbours step apart, a share of the overlap per round. A round that
    /// moves nobody leaves the next ones nothing to do.
    void resolveCollisions() {
        for (int round = 0; round < kCollisionRounds; ++round) {
            bool moved = false;
            for (const AgentId id : walkers) {
                Agent& a = agents[id];
                a.disp = glm::vec3(0.0f);
                float weights = 0;
                for (int j = 0; j < a.neighbourCount; ++j) {
                    const AgentId otherId = a.neighbours[j];
                    const Agent& other = agents[otherId];
                    glm::vec3 apart = planar(a.pos - other.pos);
                    const float reach = a.params.radius + other.params.radius;
                    const float distance = glm::length(apart);
                    if (distance > reach)
                        continue;
                    float share = 0.01f;
                    if (distance < 0.0001f) // on the very same spot: apart sideways, each to another side
                        apart = id > otherId ? glm::vec3{-a.dvel.z, 0, a.dvel.x}
                                             : glm::vec3{a.dvel.z, 0, -a.dvel.x};
                    else
                        share = (reach - distance) * 0.5f * kCollisionResolve / distance;
                    a.disp += apart * share;
                    weights += 1.0f;
                }
                if (weights > 0.0001f)
                    a.disp /= weights;
                moved |= a.disp != glm::vec3(0.0f);
            }
            if (!moved)
                return;
            for (const AgentId id : walkers)
                agents[id].pos += agents[id].disp;
        }
    }

    /// Keeps each walker on the mesh, sliding along its edges, its corridor following.
    void moveOnMesh(Agent& a) {
        const glm::vec3 was{a.corridor.getPos()[0], a.corridor.getPos()[1], a.corridor.getPos()[2]};
        if (a.pos == was)
            return; // it stood still: it is where the corridor has it
        a.corridor.movePosition(&a.pos.x, *query, filter);
        a.pos = {a.corridor.getPos()[0], a.corridor.getPos()[1], a.corridor.getPos()[2]};
        if (a.target == Target::None) // without a path the corridor is the polygon the agent stands on
            a.corridor.reset(a.corridor.getFirstPoly(), &a.pos.x);
    }

    /// Velocity sampling looks a few seconds ahead, foresees a collision with anyone standing beyond the
    /// goal and stalls short of it, or short of an edge; near the end of its path an agent looks ahead for a
    /// moment only. An agent standing at the end of its path is parked.
    void calmNearGoals() {
        for (const AgentId id : walkers) {
            Agent& a = agents[id];
            if (a.target != Target::Valid)
                continue;
            const int last = a.cornerCount - 1;
            a.nearGoal = last >= 0 && (a.cornerFlags[last] & DT_STRAIGHTPATH_END) &&
                         planarDistance(a.pos, a.corner(last)) < a.params.radius * kCalmRadius;
            const glm::vec3 end{a.corridor.getTarget()[0], 0, a.corridor.getTarget()[2]};
            if (a.nearGoal && planarDistance(a.pos, end) < kAtGoal &&
                glm::dot(a.vel, a.vel) < kStandingSpeed * kStandingSpeed)
                park(a);
        }
    }

    /// Pushes apart agents that still overlap: the collision rounds look at each walker's nearest few only,
    /// which in a dense crowd may miss one; this looks at every pair within reach. A walking agent gives way;
    /// a switched-off one does not move.
    void separate() {
        for (int round = 0; round < kSeparationRounds; ++round) {
            placeOnGrid();
            for (const AgentId id : present)
                pushes[id] = glm::vec2(0.0f);
            bool pushed = false;
            for (const AgentId id : walkers) {
                const Agent& a = agents[id];
                grid.forEachNear(a.pos.x, a.pos.z, 2 * NavCrowd::kMaxAgentRadius, [&](int other) {
                    const bool pairOfWalkers = agents[other].walks();
                    if (other != id && (!pairOfWalkers || other > id)) // each pair once
                        pushed |= pushApart(id, a, other, agents[other]);
                });
            }
            if (!pushed)
                return;
            for (const AgentId id : present) {
                if (pushes[id] == glm::vec2(0.0f))
                    continue;
                Agent& a = agents[id];
                a.pos += glm::vec3{pushes[id].x, 0, pushes[id].y};
                moveOnMesh(a);
            }
        }
    }

    /// Adds the pushes that part walker `i` and agent `j` if they overlap; true if they do.
    bool pushApart(AgentId i, const Agent& a, AgentId j, const Agent& b) {
        const bool bMoves = b.walks();
        if (std::abs(a.pos.y - b.pos.y) >= (a.params.height + b.params.height) / 2)
            return false; // stacked
        const glm::vec2 apart{a.pos.x - b.pos.x, a.pos.z - b.pos.z};
        const float distance = glm::length(apart);
        const float overlap = a.params.radius + b.params.radius - distance;
        if (overlap <= 0)
            return false;
        // Agents on the very same spot part along x.
        const glm::vec2 away = distance > 1e-4f ? apart / distance : glm::vec2{1, 0};
        const float share = bMoves ? 0.5f : 1.0f;
        pushes[i] += away * overlap * share;
        if (bMoves)
            pushes[j] -= away * overlap * share;
        return true;
    }

    /// Puts the agent at rest at the mesh point nearest to `position`, with a fresh corridor.
    void place(Agent& a, glm::vec3 position) {
        const std::optional<glm::vec3> near = mesh->nearestPoint(position);
        glm::vec3 at = near.value_or(position);
        const dtPolyRef ref = near ? polygonAt(at) : 0;
        a.corridor.reset(ref, &at.x);
        a.boundary.reset();
        a.sinceOptimized = 0;
        a.neighbourCount = 0;
        a.cornerCount = 0;
        a.cornersStale = true;
        a.disp = a.dvel = a.nvel = a.vel = glm::vec3(0.0f);
        a.pos = at;
        a.parked = false;
        if (a.enabled && a.hasDestination)
            requestMove(a);
        else
            a.target = Target::None;
    }

    void update(float dt) {
        findPaths();
        walkers.clear();
        for (const AgentId id : present)
            if (agents[id].walks())
                walkers.push_back(id);
        findNeighbours();
        optimizeTopology(dt);
        for (const AgentId id : walkers)
            steer(agents[id]);
        for (const AgentId id : walkers)
            avoid(agents[id]);
        for (const AgentId id : walkers)
            integrate(agents[id], dt);
        resolveCollisions();
        for (const AgentId id : walkers)
            moveOnMesh(agents[id]);
        separate();
        calmNearGoals();
    }
};

NavCrowd::NavCrowd(const NavMesh& mesh, int maxAgents) : impl_(std::make_unique<Impl>(maxAgents)) {
    assert(maxAgents > 0 && "a crowd holds at least one agent");
    Impl& c = *impl_;
    c.mesh = &mesh;
    c.query.reset(dtAllocNavMeshQuery());
    c.avoidance.reset(dtAllocObstacleAvoidanceQuery());
    [[maybe_unused]] const bool ready = c.query &&
                                        dtStatusSucceed(c.query->init(mesh.detourMesh(), kSearchNodes)) &&
                                        c.avoidance && c.avoidance->init(kMaxNeighbours, kMaxEdges);
    assert(ready && "out of memory for the crowd");
    c.agents = std::vector<Agent>(static_cast<std::size_t>(maxAgents));
    for (Agent& a : c.agents)
        a.corridor.init(kMaxPath);
    c.path.resize(kMaxPath);
    c.present.reserve(maxAgents);
    c.walkers.reserve(maxAgents);
    c.pushes.resize(maxAgents);
}

NavCrowd::NavCrowd(NavCrowd&&) noexcept = default;
NavCrowd& NavCrowd::operator=(NavCrowd&&) noexcept = default;
NavCrowd::~NavCrowd() = default;

AgentId NavCrowd::add(glm::vec3 position, const AgentParams& params) {
    assert(params.radius > 0 && params.radius <= kMaxAgentRadius && "agent radius out of range");
    assert(params.height > 0 && params.speed >= 0 && params.acceleration >= 0 && "agent params out of range");
    const auto free =
        std::find_if(impl_->agents.begin(), impl_->agents.end(), [](const Agent& a) { return !a.active; });
    if (free == impl_->agents.end())
        return kNoAgent;
    Agent& a = *free;
    a.active = true;
    a.enabled = true;
    a.hasDestination = false;
    a.nearGoal = false;
    a.params = params;
    impl_->place(a, position);
    const auto id = static_cast<AgentId>(free - impl_->agents.begin());
    std::vector<AgentId>& present = impl_->present;
    present.insert(std::lower_bound(present.begin(), present.end(), id), id);
    return id;
}

void NavCrowd::remove(AgentId id) {
    impl_->agent(id).active = false;
    std::erase(impl_->present, id);
}

void NavCrowd::setDestination(AgentId id, glm::vec3 target) {
    Agent& a = impl_->agent(id);
    if (a.hasDestination && a.target != Target::Failed &&
        glm::distance(a.destination, target) < kSameDestination)
        return;
    a.hasDestination = true;
    a.destination = target;
    impl_->findGoal(a);
    if (a.enabled)
        impl_->requestMove(a);
}

void NavCrowd::setSpeed(AgentId id, float speed) {
    assert(speed >= 0 && "negative speed");
    impl_->agent(id).params.speed = speed;
}

void NavCrowd::setEnabled(AgentId id, bool enabled) {
    Agent& a = impl_->agent(id);
    if (a.enabled == enabled)
        return;
    a.enabled = enabled;
    a.parked = false;
    if (enabled) {
        if (a.hasDestination)
            impl_->requestMove(a);
        return;
    }
    // Switched off, the crowd neither steers, moves nor pushes the agent, yet others still avoid it.
    a.target = Target::None;
    a.dvel = a.nvel = a.vel = glm::vec3(0.0f);
}

void NavCrowd::setPosition(AgentId id, glm::vec3 position) {
    impl_->place(impl_->agent(id), position);
}

glm::vec3 NavCrowd::position(AgentId id) const {
    return impl_->agent(id).pos;
}

glm::vec3 NavCrowd::velocity(AgentId id) const {
    return impl_->agent(id).vel;
}

bool NavCrowd::pathPending(AgentId id) const {
    return impl_->agent(id).target == Target::Requested;
}

bool NavCrowd::hasArrived(AgentId id, float radius) const {
    if (pathPending(id))
        return false;
    const Agent& a = impl_->agent(id);
    const float* end = a.corridor.getTarget();
    return std::hypot(end[0] - a.pos.x, end[2] - a.pos.z) <= radius;
}

void NavCrowd::update(float dt) {
    assert(dt >= 0 && "negative time step");
    impl_->update(dt);
}

} // namespace tz
