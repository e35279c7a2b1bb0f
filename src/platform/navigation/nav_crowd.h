#pragma once
// Navigation agents on a navmesh, steered together so that they avoid walking through each other and through
// obstacles. Everything the crowd needs is allocated when it is made; its steady-state updates allocate
// nothing. Agents are plain ids; the scene moves its objects to their positions.
#include "navigation/nav_mesh.h"

#include <glm/vec3.hpp>

#include <memory>

namespace tz {

/// How an agent is sized and moves.
struct AgentParams {
    float radius = 0.3f;       ///< [Units: m] [Limit: 0 < value <= NavCrowd::kMaxAgentRadius]
    float height = 1.8f;       ///< [Units: m] [Limit: > 0]
    float speed = 3.5f;        ///< Top walking speed. [Units: m/s] [Limit: >= 0]
    float acceleration = 8.0f; ///< [Units: m/s^2] [Limit: >= 0]
};

/// An agent of one crowd: an index into its slots, reused after `remove`.
using AgentId = int;
inline constexpr AgentId kNoAgent = -1;

/// Agents on one mesh. Operations on an id that is not a live agent of this crowd are misuse (asserted).
class NavCrowd {
  public:
    static constexpr float kMaxAgentRadius = 0.5f; ///< [Units: m]

    /// `mesh` must outlive the crowd and stay where it is (not be moved from) meanwhile.
    /// [Limit: maxAgents > 0]
    NavCrowd(const NavMesh& mesh, int maxAgents);
    NavCrowd(NavCrowd&&) noexcept;
    NavCrowd& operator=(NavCrowd&&) noexcept;
    ~NavCrowd();

    /// Adds an agent at the mesh point nearest to `position`, standing, enabled. kNoAgent when the crowd is
    /// full. An agent placed away from the mesh (beyond the default search box) stands still until moved.
    AgentId add(glm::vec3 position, const AgentParams& params);
    void remove(AgentId id);

    /// Walks toward the mesh point nearest to `target`, or the nearest reachable point when `target` cannot
    /// be reached. A target within 1 cm of the current one keeps the current path; no new search starts.
    /// [Units: m]
    void setDestination(AgentId id, glm::vec3 target);
    /// [Units: m/s] [Limit: >= 0]
    void setSpeed(AgentId id, float speed);
    /// Off: the agent stops dead where it stands, nobody pushes it, the others steer around it; its
    /// destination is kept. On: it walks on toward that destination. Default on.
    void setEnabled(AgentId id, bool enabled);
    /// Teleports to the mesh point nearest to `position`, at rest; an agent with a destination walks on
    /// toward it from there. [Units: m]
    void setPosition(AgentId id, glm::vec3 position);

    /// [Units: m]
    glm::vec3 position(AgentId id) const;
    /// About zero while standing, zero while switched off. [Units: m/s]
    glm::vec3 velocity(AgentId id) const;
    /// True from `setDestination` until a path has been found: after the next update, or a few more when
    /// many agents ask at once.
    bool pathPending(AgentId id) const;
    /// True when no path is pending and the agent stands within `radius` (on the ground plane) of the end of
    /// its path: its destination or the nearest reachable point to it. [Units: m] [Limit: >= 0]
    bool hasArrived(AgentId id, float radius) const;

    /// Moves every enabled agent along its path, steering around the others. [Units: s] [Limit: >= 0]
    void update(float dt);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tz
