#pragma once
// The built-in player with a script that watches it: the script only waits and observes (pictures,
// snapshots, stored settings) while the bot plays, so that a bot's run can be shown and checked. The script
// goes first each frame: its end ends the run.
#include "platform/engine.h"

#include <optional>
#include <string>

namespace tz {

class BotPlayer;
class ScenarioPlayer;
struct ScenarioScript;

class WatchedBot final : public FrameInput {
  public:
    WatchedBot(BotPlayer& bot, ScenarioPlayer& script) : bot_(bot), script_(script) {}
    bool beforeFrame(double now) override;
    void afterFrame() override;

  private:
    BotPlayer& bot_;
    ScenarioPlayer& script_;
};

/// The first command of `script` that would press, steer or click (a bot's script may only watch); none
/// when every command watches. The message names the file, the line and the command.
std::optional<std::string> firstDrivingCommand(const ScenarioScript& script);

} // namespace tz
