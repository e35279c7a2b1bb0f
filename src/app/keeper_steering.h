#pragma once
// Walks the keeper to a place the way a player would: it steers the joystick along a navmesh path. Used by
// the scenario command `walk_to` and by the built-in player.
#include "app/scenario_script.h"
#include "platform/result.h"

#include <glm/vec3.hpp>
#include <memory>
#include <string>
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
    /// Starts a walk to a ground point; `what` names it in messages.
    static std::unique_ptr<KeeperSteering> toward(glm::vec3 goal, std::string what, double now);
    /// Sets the joystick for the coming frame. Gives up after 60 s of game time with a message.
    State steer(Scene& scene, double now);

    glm::vec3 goal() const { return goal_; }
    /// Sets the joystick for the coming frame to push the keeper along the ground direction `toward`, at
    /// `strength` (0 to 1).
    static void pushStick(const Scene& scene, glm::vec3 toward, float strength = 1.0f);

    /// The path is planned again this often, in case the keeper was pushed off it. [Units: s]
    static constexpr double kReplan = 1.0;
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
