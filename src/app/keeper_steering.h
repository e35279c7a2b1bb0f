#pragma once
// Walks the keeper to a place the way a player would: it steers the joystick along a navmesh path. Used by
// the scenario command `walk_to` and by the built-in player.
#include "app/scenario_script.h"
#include "platform/result.h"

#include <glm/vec3.hpp>
#include <memory>
#include <vector>

namespace tz {

class Scene;
class GameObject;

class KeeperSteering {
  public:
    enum class State { Walking, Arrived, GaveUp };
    /// Starts a walk to the object or point of a `walk_to` command.
    [[nodiscard]] static Result<std::unique_ptr<KeeperSteering>>
    start(Scene& scene, const ScenarioCommand& cmd, double now);
    /// Sets the joystick for the coming frame. Gives up after 60 s of game time with a message.
    State steer(Scene& scene, double now);

    /// Give-up time of one walk. [Units: s]
    static constexpr double kPatience = 60.0;

  private:
    KeeperSteering() = default;
    std::string what_;
    glm::vec3 goal_{0.0f};
    std::vector<glm::vec3> path_;
    size_t corner_ = 0;
    double startedAt_ = 0.0;
    double plannedAt_ = 0.0;
};

} // namespace tz
