#pragma once
// Plays a scenario script into a run: before each frame it applies the input the script asks for at that
// game time (or frame), through the input feed, and carries out its tool commands (snapshot, prefs,
// screenshot, quit).
#include "app/scenario_script.h"
#include "platform/engine.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tz {

class SceneManager;
class KeeperSteering;

class ScenarioPlayer final : public FrameInput {
  public:
    explicit ScenarioPlayer(ScenarioScript script);
    ~ScenarioPlayer() override;

    /// The run ends when the script has been played out (no --seconds).
    bool endsWithScript = true;

    /// Applies the script up to game time `now` (the time before the frame that is about to run); false
    /// when the script has quit, or has been played out and the run ends with it.
    bool beforeFrame(double now) override;
    /// Releases what was pressed for one frame.
    void afterFrame() override;
    /// Every command has been carried out.
    bool finished() const;
    bool quitRequested() const { return quit_; }

  private:
    /// Starts the command; false when it occupies the coming frames (a wait, a hold, a walk).
    bool start(const ScenarioCommand& cmd, double now);
    void play(double now);

    ScenarioScript script_;
    size_t next_ = 0;
    double busyUntil_ = 0.0;
    /// Frames run before the coming one, for `at`.
    std::int64_t frames_ = 0;
    bool holdingStick_ = false;
    /// Where a tap lets the pointer go after its frame, when the pointer went down.
    std::optional<glm::vec2> releasePointer_;
    std::vector<std::string> releaseKeys_;
    std::unique_ptr<KeeperSteering> walk_;
    bool quit_ = false;
};

} // namespace tz
