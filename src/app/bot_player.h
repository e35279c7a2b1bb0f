#pragma once
// The built-in player (`--bot`): it plays the game through the same input as a person, the floating joystick
// steered along navmesh paths and presses on buttons, and reads the scene only to decide. Each decision is
// one line on standard error ("bot: stand on Cage2 (price 1500)"). Its only chance is the engine's random
// generator, so a seed plays the same game every time.
#include "app/bot_errands.h"
#include "platform/engine.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>

namespace tz {

class KeeperSteering;

class BotPlayer final : public FrameInput {
  public:
    BotPlayer();
    ~BotPlayer() override;

    /// Plays the coming frame; the bot never ends a run by itself.
    bool beforeFrame(double now) override;

  private:
    enum class Walk { Walking, Arrived, Stuck };
    /// Steers towards `goal`, unsticking itself when the keeper makes no headway.
    Walk walkTo(Scene& scene, glm::vec3 goal, const std::string& what, double now);
    /// Carries the errand on for one frame; false once it is over.
    bool carryOn(Scene& scene, double now);
    bool clean(Scene& scene, double now);
    bool collectCoins(Scene& scene, double now);
    bool standOnTile(Scene& scene, double now);
    bool buy(Scene& scene, double now);
    /// Walks to the errand's place and stays there while `waiting` holds, for at most `patience` seconds.
    bool goAndWait(Scene& scene, double now, bool waiting, double patience);
    /// Walks to the next piece (dung or coin) of the errand; false when it cannot be got at.
    bool fetch(Scene& scene, GameObject* piece, double now);
    void say(const std::string& line);
    /// Ends the errand and keeps away from its place for a while.
    void giveUp(const std::string& why, double now);

    Errand errand_;
    bool busy_ = false;
    /// When the errand was chosen. [Units: s]
    double startedAt_ = 0.0;
    ErrandMemory memory_;
    std::string lastLine_;

    std::unique_ptr<KeeperSteering> walk_;
    /// The headway check: the closest the keeper came to the goal, and when. [Units: m, s]
    float closest_ = 0.0f;
    double closestAt_ = 0.0;
    int unsticks_ = 0;
    double unstickUntil_ = 0.0;
    glm::vec2 unstickStick_{0.0f};
    /// Pushing straight at the goal, past the end of a path that stops short, until then. [Units: s]
    double pushUntil_ = 0.0;

    /// When the keeper reached the errand's place or piece; below 0 while on the way. [Units: s]
    double arrivedAt_ = -1.0;
    Ref<GameObject> piece_;
    /// A tile's remaining price as last seen, and when it last went down. [Units: coins, s]
    int remaining_ = 0;
    double paidAt_ = 0.0;
};

} // namespace tz
