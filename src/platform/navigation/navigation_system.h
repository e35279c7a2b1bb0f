#pragma once
// The scene's navigation: the navmesh, built when the level has loaded (at the first frame) from the
// walkable surfaces minus the static solid obstacles, and the crowd of agents walking on it. The level's
// "settings.navigation" object sets agentRadius, agentHeight and cellSize. Runs in phase (1) of the frame,
// before physics, so that agents' moves are seen by the physics step of the same frame.
#include "navigation/nav_crowd.h"
#include "navigation/nav_mesh.h"
#include "platform/scene.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tz {

class NavAgent;

class NavigationSystem final : public SceneService {
  public:
    explicit NavigationSystem(Scene& scene);
    ~NavigationSystem() override;

    /// The navmesh, built on first use; none when the scene has nothing walkable (the reason in
    /// `buildError`).
    const NavMesh* mesh();
    const std::string& buildError() const { return buildError_; }

    void attach(NavAgent& agent);
    void detach(NavAgent& agent);
    NavCrowd* crowd() { return crowd_ ? &*crowd_ : nullptr; }

    void fixedStep(float dt) override;
    int stepOrder() const override { return 0; }

    /// Most agents at once, unless the level's "settings.navigation.maxAgents" says otherwise. The crowd's
    /// update walks every slot, so a level asks for what it uses. [Limit: fixed when the crowd is made]
    static constexpr int kDefaultMaxAgents = 128;
    /// The crowd steers at 30 Hz: its update (path corners, velocity sampling) is the dearest part of a frame
    /// full of visitors, and at walking speeds a 60 Hz frame between two steers differs by centimetres.
    /// Agents glide along their velocity in the frames between. [Units: s]
    static constexpr float kCrowdStep = 1.0f / 30.0f;

  private:
    void build();
    void place(NavAgent& agent);

    Scene& scene_;
    bool built_ = false;
    std::optional<NavMesh> mesh_;
    std::optional<NavCrowd> crowd_;
    std::string buildError_;
    std::vector<NavAgent*> agents_;
    float sinceCrowdStep_ = 0;                          // game time since the crowd last stepped [Units: s]
    static constexpr float kCrowdStepTolerance = 1e-4f; // two 60 Hz frames make a step [Units: s]
};

} // namespace tz
