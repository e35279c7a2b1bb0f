#include "navigation/nav_crowd.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

namespace tz {
namespace {

constexpr float kSameDestination = 0.01f;              // [Units: m]
constexpr glm::vec3 kOnMeshSearch{0.05f, 0.5f, 0.05f}; // finds the polygon under a point already on the mesh
constexpr float kCalmRadius = 8;                       // "near the goal" within [Units: agent radii]
constexpr float kNearGoalHorizon = 0.5f;               // how far ahead near the goal [Units: s]
constexpr unsigned char kWalkingAvoidance = 0;         // Detour's velocity sampling settings by index
constexpr unsigned char kNearGoalAvoidance = 1;
constexpr int kSeparationRounds = 2;
constexpr int kSeparationNodes = 64; // search nodes of the query that keeps agents on the mesh
// Steering of every agent. Without DT_CROWD_OPTIMIZE_VIS: its ray cast per agent and update costs an eighth
// of an update, while the corridor's own string pulling and the topology pass keep paths short.
constexpr unsigned char kSteering =
    DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION | DT_CROWD_OPTIMIZE_TOPO;
constexpr float kAtGoal = 0.05f;       // an agent this near the end of its path is there [Units: m]
constexpr float kStandingSpeed = 0.1f; // and slower than this stands [Units: m/s]

struct CrowdFreer {
    void operator()(dtCrowd* crowd) const { dtFreeCrowd(crowd); }
};
struct QueryFreer {
    void operator()(dtNavMeshQuery* query) const { dtFreeNavMeshQuery(query); }
};

/// The bucket of grid cell (x, z) among `count` buckets, a power of two.
int bucketOf(int x, int z, int count) {
    const auto hash = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(z) * 19349663u;
    return static_cast<int>(hash & static_cast<unsigned>(count - 1));
}

dtCrowdAgentParams detourParams(const AgentParams& params) {
    assert(params.radius > 0 && params.radius <= NavCrowd::kMaxAgentRadius && "agent radius out of range");
    assert(params.height > 0 && params.speed >= 0 && params.acceleration >= 0 && "agent params out of range");
    dtCrowdAgentParams out{};
    out.radius = params.radius;
    out.height = params.height;
    out.maxSpeed = params.speed;
    out.maxAcceleration = params.acceleration;
    // Others and edges within this range are steered around. Detour's demo looks 12 radii out; 8 leave
    // fewer agents of a dense crowd beyond the 32 that Detour looks at around each one, and cost less.
    out.collisionQueryRange = params.radius * 8;
    out.separationWeight = 2;
    out.updateFlags = kSteering;
    return out;
}

void setZero(float* v) {
    dtVset(v, 0, 0, 0);
}

/// What the game knows of an agent beyond Detour's own state.
struct AgentSlot {
    bool enabled = true;
    bool hasDestination = false;
    bool parked = false; // standing at its destination, out of Detour's walking state until it moves on
    glm::vec3 destination{0.0f};
};

} // namespace

struct NavCrowd::Impl {
    const NavMesh* mesh = nullptr;
    std::unique_ptr<dtCrowd, CrowdFreer> crowd;
    std::unique_ptr<dtNavMeshQuery, QueryFreer> query; // keeps agents pushed apart on the mesh
    std::vector<AgentSlot> slots;                      // by agent id
    // Buckets of agents by grid cell for `separate`: first agent per bucket, next agent of the same bucket.
    std::vector<int> bucketFirst;
    std::vector<int> bucketNext;
    std::vector<glm::vec2> pushes; // by agent id

    bool live(AgentId id) const {
        return id >= 0 && id < static_cast<int>(slots.size()) && crowd->getAgent(id)->active;
    }
    const dtCrowdAgent& agent(AgentId id) const {
        assert(live(id) && "not an agent of this crowd");
        return *crowd->getAgent(id);
    }
    dtCrowdAgent& editableAgent(AgentId id) {
        assert(live(id) && "not an agent of this crowd");
        return *crowd->getEditableAgent(id);
    }

    /// The polygon under `point`, a point on the mesh; it may shift by a hair onto that polygon.
    dtPolyRef polygonAt(glm::vec3& point) const {
        dtPolyRef ref = 0;
        crowd->getNavMeshQuery()->findNearestPoly(&point.x, &kOnMeshSearch.x, crowd->getFilter(0), &ref,
                                                  &point.x);
        return ref;
    }

    void requestMove(AgentId id) {
        unpark(id);
        glm::vec3 goal = mesh->closestPoint(slots[id].destination);
        crowd->requestMoveTarget(id, polygonAt(goal), &goal.x);
        setSteering(id, kWalkingAvoidance, kSteering);
    }

    /// An agent standing at the end of its path is parked: out of Detour's walking state, Detour neither
    /// steers nor moves it, while the others still steer around it and the separation moves them, not it (a
    /// visitor waits at a cage for seconds, and steering is the dearest part of a crowded frame). A new
    /// destination, a new place or switching it on again ends the parking.
    void park(AgentId id) {
        dtCrowdAgent& a = *crowd->getEditableAgent(id);
        slots[id].parked = true;
        setZero(a.dvel);
        setZero(a.nvel);
        setZero(a.vel);
        a.state = DT_CROWDAGENT_STATE_INVALID;
    }
    void unpark(AgentId id) {
        if (!slots[id].parked)
            return;
        slots[id].parked = false;
        dtCrowdAgent& a = *crowd->getEditableAgent(id);
        a.state = a.corridor.getFirstPoly() ? DT_CROWDAGENT_STATE_WALKING : DT_CROWDAGENT_STATE_INVALID;
    }

    /// Velocity sampling looks a few seconds ahead, foresees a collision with anyone standing beyond the
    /// goal and stalls short of it, or short of an edge; near the end of its path an agent looks ahead for a
    /// moment only. An agent standing at the end of its path is parked.
    void calmNearGoals() {
        for (AgentId id = 0; id < static_cast<int>(slots.size()); ++id) {
            const dtCrowdAgent& a = *crowd->getAgent(id);
            if (!a.active || slots[id].parked || a.state != DT_CROWDAGENT_STATE_WALKING ||
                a.targetState != DT_CROWDAGENT_TARGET_VALID)
                continue;
            const int last = a.ncorners - 1;
            const bool nearGoal = last >= 0 && (a.cornerFlags[last] & DT_STRAIGHTPATH_END) &&
                                  dtVdist2D(a.npos, &a.cornerVerts[3 * last]) < a.params.radius * kCalmRadius;
            const bool standing = nearGoal && dtVdist2D(a.npos, a.corridor.getTarget()) < kAtGoal &&
                                  dtVlenSqr(a.vel) < kStandingSpeed * kStandingSpeed;
            if (standing)
                park(id);
            else
                setSteering(id, nearGoal ? kNearGoalAvoidance : kWalkingAvoidance, kSteering);
        }
    }

    void setSteering(AgentId id, unsigned char avoidance, unsigned char flags) {
        const dtCrowdAgent& a = *crowd->getAgent(id);
        if (a.params.obstacleAvoidanceType == avoidance && a.params.updateFlags == flags)
            return;
        dtCrowdAgentParams params = a.params;
        params.obstacleAvoidanceType = avoidance;
        params.updateFlags = flags;
        crowd->updateAgentParameters(id, &params);
    }

    /// Pushes apart agents that still overlap after Detour's update. Detour resolves overlaps only among
    /// the first 32 agents that it finds near each one, which in a dense crowd may miss the nearest; this
    /// looks at every pair within reach. A walking agent gives way; a switched-off one does not move.
    void separate() {
        const int count = static_cast<int>(slots.size());
        const int buckets = static_cast<int>(bucketFirst.size());
        const auto cellOf = [](float coordinate) {
            return static_cast<int>(std::floor(coordinate / (2 * NavCrowd::kMaxAgentRadius)));
        };
        for (int round = 0; round < kSeparationRounds; ++round) {
            std::fill(bucketFirst.begin(), bucketFirst.end(), -1);
            for (AgentId id = 0; id < count; ++id) {
                const dtCrowdAgent& a = *crowd->getAgent(id);
                pushes[id] = glm::vec2(0.0f);
                if (!a.active)
                    continue;
                int& first = bucketFirst[bucketOf(cellOf(a.npos[0]), cellOf(a.npos[2]), buckets)];
                bucketNext[id] = first;
                first = id;
            }
            bool pushed = false;
            for (AgentId id = 0; id < count; ++id) {
                const dtCrowdAgent& a = *crowd->getAgent(id);
                if (!a.active)
                    continue;
                const int cx = cellOf(a.npos[0]), cz = cellOf(a.npos[2]);
                for (int dz = -1; dz <= 1; ++dz) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        for (int other = bucketFirst[bucketOf(cx + dx, cz + dz, buckets)]; other >= 0;
                             other = bucketNext[other]) {
                            if (other <= id)
                                continue; // each pair once
                            pushed |= pushApart(id, a, other, *crowd->getAgent(other));
                        }
                    }
                }
            }
            if (!pushed)
                return;
            for (AgentId id = 0; id < count; ++id) {
                if (pushes[id] == glm::vec2(0.0f))
                    continue;
                dtCrowdAgent& a = *crowd->getEditableAgent(id);
                const float target[3] = {a.npos[0] + pushes[id].x, a.npos[1], a.npos[2] + pushes[id].y};
                a.corridor.movePosition(target, query.get(), crowd->getFilter(0));
                dtVcopy(a.npos, a.corridor.getPos());
            }
        }
    }

    /// Adds the pushes that part agents `i` and `j` if they overlap; true if they do.
    bool pushApart(AgentId i, const dtCrowdAgent& a, AgentId j, const dtCrowdAgent& b) {
        const bool aMoves = a.state == DT_CROWDAGENT_STATE_WALKING,
                   bMoves = b.state == DT_CROWDAGENT_STATE_WALKING;
        if (!aMoves && !bMoves)
            return false;
        if (std::abs(a.npos[1] - b.npos[1]) >= (a.params.height + b.params.height) / 2)
            return false; // stacked
        const glm::vec2 apart{a.npos[0] - b.npos[0], a.npos[2] - b.npos[2]};
        const float distance = glm::length(apart);
        const float overlap = a.params.radius + b.params.radius - distance;
        if (overlap <= 0)
            return false;
        // Agents on the very same spot part along x.
        const glm::vec2 away = distance > 1e-4f ? apart / distance : glm::vec2{1, 0};
        const float share = aMoves && bMoves ? 0.5f : 1.0f;
        if (aMoves)
            pushes[i] += away * overlap * share;
        if (bMoves)
            pushes[j] -= away * overlap * share;
        return true;
    }

    /// Puts the agent at rest at the mesh point nearest to `position`, with a fresh corridor.
    void place(AgentId id, glm::vec3 position) {
        dtCrowdAgent& a = editableAgent(id);
        const std::optional<glm::vec3> near = mesh->nearestPoint(position);
        glm::vec3 at = near.value_or(position);
        const dtPolyRef ref = near ? polygonAt(at) : 0;
        a.corridor.reset(ref, &at.x);
        a.boundary.reset();
        a.partial = false;
        a.topologyOptTime = 0;
        a.targetReplanTime = 0;
        a.nneis = 0;
        a.ncorners = 0;
        setZero(a.disp);
        setZero(a.dvel);
        setZero(a.nvel);
        setZero(a.vel);
        dtVcopy(a.npos, &at.x);
        // Detour moves only walking agents: a switched-off agent is kept out of that state.
        AgentSlot& slot = slots[id];
        slot.parked = false;
        a.state = ref && slot.enabled ? DT_CROWDAGENT_STATE_WALKING : DT_CROWDAGENT_STATE_INVALID;
        if (slot.enabled && slot.hasDestination)
            requestMove(id);
        else
            crowd->resetMoveTarget(id);
    }
};

NavCrowd::NavCrowd(const NavMesh& mesh, int maxAgents) : impl_(std::make_unique<Impl>()) {
    assert(maxAgents > 0 && "a crowd holds at least one agent");
    impl_->mesh = &mesh;
    impl_->crowd.reset(dtAllocCrowd());
    [[maybe_unused]] const bool ready =
        impl_->crowd && impl_->crowd->init(maxAgents, kMaxAgentRadius, mesh.detourMesh());
    assert(ready && "out of memory for the crowd");
    // Velocity sampling: 5 directions on 2 rings, refined once (Detour's default samples 7 directions and
    // refines five times, at several times the cost, with little to show for it among visitors).
    dtObstacleAvoidanceParams avoidance = *impl_->crowd->getObstacleAvoidanceParams(kWalkingAvoidance);
    avoidance.adaptiveDivs = 5;
    avoidance.adaptiveRings = 2;
    avoidance.adaptiveDepth = 1;
    impl_->crowd->setObstacleAvoidanceParams(kWalkingAvoidance, &avoidance);
    avoidance.horizTime = kNearGoalHorizon;
    impl_->crowd->setObstacleAvoidanceParams(kNearGoalAvoidance, &avoidance);
    impl_->query.reset(dtAllocNavMeshQuery());
    [[maybe_unused]] const bool queryReady =
        impl_->query && dtStatusSucceed(impl_->query->init(mesh.detourMesh(), kSeparationNodes));
    assert(queryReady && "out of memory for the crowd");
    impl_->slots.resize(maxAgents);
    impl_->bucketFirst.resize(dtNextPow2(static_cast<unsigned>(2 * maxAgents)));
    impl_->bucketNext.resize(maxAgents);
    impl_->pushes.resize(maxAgents);
}

NavCrowd::NavCrowd(NavCrowd&&) noexcept = default;
NavCrowd& NavCrowd::operator=(NavCrowd&&) noexcept = default;
NavCrowd::~NavCrowd() = default;

AgentId NavCrowd::add(glm::vec3 position, const AgentParams& params) {
    const dtCrowdAgentParams detour = detourParams(params);
    const AgentId id = impl_->crowd->addAgent(&position.x, &detour);
    if (id < 0)
        return kNoAgent;
    impl_->slots[id] = {};
    impl_->place(id, position);
    return id;
}

void NavCrowd::remove(AgentId id) {
    assert(impl_->live(id) && "not an agent of this crowd");
    impl_->crowd->removeAgent(id);
    impl_->slots[id] = {};
}

void NavCrowd::setDestination(AgentId id, glm::vec3 target) {
    const bool failed = impl_->agent(id).targetState == DT_CROWDAGENT_TARGET_FAILED;
    AgentSlot& slot = impl_->slots[id];
    if (slot.hasDestination && !failed && glm::distance(slot.destination, target) < kSameDestination)
        return;
    slot.hasDestination = true;
    slot.destination = target;
    if (slot.enabled)
        impl_->requestMove(id);
}

void NavCrowd::setSpeed(AgentId id, float speed) {
    assert(speed >= 0 && "negative speed");
    dtCrowdAgentParams params = impl_->agent(id).params;
    params.maxSpeed = speed;
    impl_->crowd->updateAgentParameters(id, &params);
}

void NavCrowd::setEnabled(AgentId id, bool enabled) {
    dtCrowdAgent& a = impl_->editableAgent(id);
    AgentSlot& slot = impl_->slots[id];
    if (slot.enabled == enabled)
        return;
    slot.enabled = enabled;
    slot.parked = false;
    if (enabled) {
        a.state = a.corridor.getFirstPoly() ? DT_CROWDAGENT_STATE_WALKING : DT_CROWDAGENT_STATE_INVALID;
        if (slot.hasDestination)
            impl_->requestMove(id);
        return;
    }
    // Out of the walking state Detour neither steers, moves nor pushes the agent, yet others still avoid it.
    impl_->crowd->resetMoveTarget(id);
    setZero(a.dvel);
    setZero(a.nvel);
    setZero(a.vel);
    a.state = DT_CROWDAGENT_STATE_INVALID;
}

void NavCrowd::setPosition(AgentId id, glm::vec3 position) {
    impl_->place(id, position);
}

glm::vec3 NavCrowd::position(AgentId id) const {
    const float* p = impl_->agent(id).npos;
    return {p[0], p[1], p[2]};
}

glm::vec3 NavCrowd::velocity(AgentId id) const {
    const float* v = impl_->agent(id).vel;
    return {v[0], v[1], v[2]};
}

bool NavCrowd::pathPending(AgentId id) const {
    const dtCrowdAgent& a = impl_->agent(id);
    const bool searching = a.targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
                           a.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                           a.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
    // Detour replans in the background while the agent walks its current path; that is not pending.
    return searching && !a.targetReplan;
}

bool NavCrowd::hasArrived(AgentId id, float radius) const {
    if (pathPending(id))
        return false;
    const dtCrowdAgent& a = impl_->agent(id);
    const float* end = a.corridor.getTarget();
    return std::hypot(end[0] - a.npos[0], end[2] - a.npos[2]) <= radius;
}

void NavCrowd::update(float dt) {
    assert(dt >= 0 && "negative time step");
    impl_->crowd->update(dt, nullptr);
    impl_->separate();
    impl_->calmNearGoals();
}

} // namespace tz
