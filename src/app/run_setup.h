#pragma once
// What a run of the game needs before its first frame: the levels checked, the scenario script read, the
// stored settings opened, the built-in player made, the seed chosen and the services installed. A bad level
// or script stops it here, before anything runs.
#include "app/invariant_checker.h"
#include "app/options.h"

#include <filesystem>
#include <memory>

namespace tz {

class Engine;
class FrameInput;
class ScenarioPlayer;
class BotPlayer;

struct RunSetup {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<ScenarioPlayer> player;    ///< with --script
    std::unique_ptr<BotPlayer> bot;            ///< with --bot
    std::unique_ptr<FrameInput> watchedBot;    ///< with both: the script watches the bot play
    std::unique_ptr<InvariantChecker> checker; ///< with --check-invariants: around the input above
    int failure = 0;                           ///< the exit status when the run cannot start

    /// What the engine calls before each frame: the driving input below, or the checker around it.
    FrameInput* frameInput() const;
    /// The exit status of a run that went to its end, with the checker's last look at it: 1 when it
    /// stopped at a broken invariant, else 0.
    int endStatus() const;
    /// The script, the bot, the bot watched by the script, or nothing: what the checker wraps.
    FrameInput* drivingInput() const;
};

RunSetup prepareRun(const Options& options);

/// The folder of the shipped scenes: $TIDYZOO_ASSETS/scenes if set, else an installed program's
/// PREFIX/share/tidyzoo/assets/scenes, else the source tree's assets/scenes.
std::filesystem::path scenesFolder();

} // namespace tz
