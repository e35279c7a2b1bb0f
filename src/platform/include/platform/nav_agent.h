#pragma once
// A navigation agent: walks its object over the level's navmesh towards a destination at its speed, steering
// around other agents, and turns it to face where it walks. Disabling the component stops it where it stands
// and enabling it again resumes the walk; deactivating its object takes it off the mesh, and activating it
// puts it back where the object then stands (a pooled visitor released at an exit point).
#include "platform/component.h"

#include <glm/vec3.hpp>

#include <cstdint>

namespace tz {

class NavAgent final : public Component {
    TZ_COMPONENT(NavAgent)
  public:
    /// Top walking speed. [Units: m/s] [Limit: >= 0]
    float speed = 3.5f;
    /// [Units: m/s²]
    float acceleration = 8.0f;
    /// [Units: m] [Limit: 0 < radius <= 1]
    float radius = 0.3f;
    float height = 1.8f;

    /// Walks to the nearest reachable point of `target`. Setting the same destination again is cheap.
    void setDestination(glm::vec3 target);
    glm::vec3 destination() const { return destination_; }
    bool hasDestination() const { return hasDestination_; }
    /// A path to the destination is still being computed.
    bool pathPending() const;
    glm::vec3 velocity() const;
    void setSpeed(float metresPerSecond);

  protected:
    void liveChanged(bool live) override;

  private:
    friend class NavigationSystem;
    int agent_ = -1;
    glm::vec3 destination_{0.0f};
    bool hasDestination_ = false;
    glm::vec3 lastSynced_{0.0f};
    std::uint64_t syncedPlacement_ = 0; // the object's placement version once the crowd last placed it
};

} // namespace tz
