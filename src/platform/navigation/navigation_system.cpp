/*
 * Turns the scene's boxes into a navmesh once, then moves the agents' objects with a crowd on it.
 * The first fixedStep or mesh() call triggers the build; agents attached earlier wait in a list
 * and get their crowd slots at its end. Each step first carries objects moved by other code into
 * the crowd, then advances the crowd when enough time has gathered, then writes positions back.
 * The placement version stored on each agent tells the two directions apart.
 */
#include "navigation/navigation_system.h"

#include "platform/character_controller.h"
#include "platform/collider.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/nav_agent.h"
#include "platform/nav_surface.h"
#include "platform/rigidbody.h"

#include <algorithm>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace tz {

NavigationSystem::NavigationSystem(Scene& scene) : scene_(scene) {}
NavigationSystem::~NavigationSystem() {
    // The crowd refers to the mesh: it goes first.
    crowd_.reset();
    mesh_.reset();
}

namespace {

// The offset takes the signed scale, so a mirrored object mirrors its box's place, while the
// extents take its absolute value: size 4 at scale -2 gives a half extent of 4. Only yaw reaches
// the box; pitch and roll still swing its center.
NavBox boxOf(const GameObject& o, glm::vec3 center, glm::vec3 size) {
    const glm::vec3 scale = glm::abs(o.lossyScale());
    NavBox b;
    b.center = o.position() + o.rotation() * (center * o.lossyScale());
    b.halfExtents = glm::abs(size * scale) * 0.5f;
    b.yawDegrees = o.eulerAngles().y;
    return b;
}

// Parents count too: a collider on a child of a moving body moves with it and must not be cut into
// the static mesh.
bool hasBody(const GameObject& o) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (p->getComponent<Rigidbody>() || p->getComponent<CharacterController>())
            return true;
    return false;
}

} // namespace

void NavigationSystem::build() {
    // Set before anything can fail, so a failed build is not retried every step.
    built_ = true;
    std::vector<NavBox> walkable, obstacles;
    scene_.forEachObject([&](GameObject* o) {
        if (!o->activeInHierarchy())
            return;
        bool surface = false;
        for (const auto& c : o->components()) {
            if (auto* s = dynamic_cast<NavSurface*>(c.get()); s && s->enabled()) {
                walkable.push_back(boxOf(*o, s->center, s->size));
                surface = true;
            }
        }
        // A surface's own collider is the ground itself; as an obstacle it would clear the mesh
        // that the surface adds.
        if (surface || hasBody(*o))
            return;
        for (const auto& c : o->components()) {
            auto* box = dynamic_cast<BoxCollider*>(c.get());
            if (box && box->enabled() && !box->isTrigger)
                obstacles.push_back(boxOf(*o, box->center, box->size));
        }
    });
    if (walkable.empty()) {
        buildError_ = "the level marks no walkable surface (NavSurface)";
        return;
    }
    NavBuildSettings settings;
    const LevelSettings& level = scene_.settings;
    settings.agentRadius = level.agentRadius.value_or(settings.agentRadius);
    settings.agentHeight = level.agentHeight.value_or(settings.agentHeight);
    settings.cellSize = level.cellSize.value_or(settings.cellSize);
    const int maxAgents = level.maxAgents.value_or(kDefaultMaxAgents);
    auto mesh = NavMesh::build(walkable, obstacles, settings);
    if (!mesh) {
        buildError_ = mesh.error();
        notice("navmesh of " + scene_.name() + ": " + buildError_);
        return;
    }
    // The crowd keeps a reference to the mesh, so the mesh must first be in its final place inside
    // the optional.
    mesh_.emplace(std::move(*mesh));
    crowd_.emplace(*mesh_, maxAgents);
    for (NavAgent* a : agents_)
        place(*a);
}

const NavMesh* NavigationSystem::mesh() {
    if (!built_)
        build();
    return mesh_ ? &*mesh_ : nullptr;
}

// Does nothing without a crowd or for an agent that has a slot, so both build and attach can call
// it. When the crowd gives no slot, the agent stays listed with -1 and fixedStep passes over it.
void NavigationSystem::place(NavAgent& agent) {
    if (!crowd_ || agent.agent_ >= 0)
        return;
    AgentParams p;
    p.radius = std::clamp(agent.radius, 0.05f, NavCrowd::kMaxAgentRadius);
    p.height = agent.height;
    p.speed = agent.speed;
    p.acceleration = agent.acceleration;
    agent.agent_ = crowd_->add(agent.gameObject()->position(), p);
    if (agent.agent_ < 0)
        return;
    agent.lastSynced_ = crowd_->position(agent.agent_);
    agent.gameObject()->setPosition(agent.lastSynced_);
    // Read after setPosition, or this move would look like a teleport by game code in the next
    // step.
    agent.syncedPlacement_ = agent.gameObject()->placementVersion();
    if (agent.hasDestination_)
        crowd_->setDestination(agent.agent_, agent.destination_);
}

void NavigationSystem::attach(NavAgent& agent) {
    if (agent.agent_ >= 0) {
        if (crowd_)
            crowd_->setEnabled(agent.agent_, true);
        return;
    }
    if (std::find(agents_.begin(), agents_.end(), &agent) == agents_.end())
        agents_.push_back(&agent);
    place(agent);
}

// Clears the slot and the destination, so a later attach starts afresh. The list holds plain
// pointers, so an agent must be detached before it is destroyed.
void NavigationSystem::detach(NavAgent& agent) {
    if (agent.agent_ >= 0 && crowd_)
        crowd_->remove(agent.agent_);
    agent.agent_ = -1;
    agent.hasDestination_ = false;
    std::erase(agents_, &agent);
}

void NavigationSystem::fixedStep(float dt) {
    if (!built_)
        build();
    if (!crowd_)
        return;
    // Game code may have placed an agent's object: the agent follows (a teleport) before the crowd moves, and
    // the object then goes where the crowd put the agent, on the mesh. An object placed by nobody since the
    // crowd placed it is where it was.
    for (NavAgent* a : agents_) {
        const GameObject& o = *a->gameObject();
        if (a->agent_ < 0 || o.placementVersion() == a->syncedPlacement_)
            continue;
        const glm::vec3 placed = o.position();
        // Shifts of up to a millimetre are not passed to the crowd.
        if (glm::distance(placed, a->lastSynced_) > 1e-3f) {
            crowd_->setPosition(a->agent_, placed);
            a->lastSynced_ = placed;
        }
    }
    sinceCrowdStep_ += dt;
    // At 60 Hz the first frame gathers 0.0167 s and glides, the second reaches 0.0333 s and steps.
    // A long frame of 0.05 s makes one update of 0.05 s, not several.
    const bool crowdSteps = sinceCrowdStep_ + kCrowdStepTolerance >= kCrowdStep;
    if (crowdSteps) {
        crowd_->update(sinceCrowdStep_);
        sinceCrowdStep_ = 0;
    }
    for (NavAgent* a : agents_) {
        if (a->agent_ < 0)
            continue;
        GameObject& o = *a->gameObject();
        glm::vec3 v = crowd_->velocity(a->agent_);
        // Between crowd steps an agent glides on at its velocity; the next step starts from the crowd's own
        // position, so a glide never drifts.
        const glm::vec3 now = crowd_->position(a->agent_) + v * sinceCrowdStep_;
        // An agent standing still leaves its object's placement (and what depends on it) untouched.
        if (now != a->lastSynced_) {
            a->lastSynced_ = now;
            o.setPosition(now);
        }
        v.y = 0;
        if (crowdSteps && glm::length(v) > 0.1f)
            o.lookAlong(v);
        // Taken after both the move and the turn, so that neither counts as a placement by game
        // code.
        a->syncedPlacement_ = o.placementVersion();
    }
}

} // namespace tz
