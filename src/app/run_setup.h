#pragma once
// What a run of the game needs before its first frame: the levels checked, the scenario script's player
// made, the recording opened, the stored settings opened (and started as the script says), the built-in
// player made, the invariant checker made, the seed chosen and the services installed. A bad level, a
// recording that cannot be written or a store that is not the script's start stops it here, before anything
// runs.
#include "app/invariant_checker.h"
#include "app/options.h"
#include "app/scenario_script.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace tz {

class Engine;
class FrameInput;
class ScenarioPlayer;
class BotPlayer;
class InputRecorder;

struct RunSetup {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<ScenarioPlayer> player;    ///< with --script
    std::unique_ptr<BotPlayer> bot;            ///< with --bot
    std::unique_ptr<FrameInput> watchedBot;    ///< with both: the script watches the bot play
    std::unique_ptr<InputRecorder> recorder;   ///< with --record
    std::unique_ptr<InvariantChecker> checker; ///< with --check-invariants: around the input above
    /// The window steps the game in the fixed step, as headless runs do: a recording, or a script that
    /// counts frames.
    bool fixedSteps = false;
    int failure = 0; ///< the exit status when the run cannot start

    // Out of line, where the players and the recorder are complete types.
    RunSetup();
    RunSetup(RunSetup&&) noexcept;
    ~RunSetup();

    /// What drives the run's frames: what it plays (`played`), with --record behind the recorder, with
    /// --check-invariants behind the checker.
    FrameInput* frameInput() const;
    /// The run's own input: the script, the bot, the bot watched by the script, or nothing.
    FrameInput* played() const;
    /// The exit status of a run that went to its end, with the checker's last look at it: 1 when it stopped
    /// at a broken invariant or its recording could not be written to the end, else 0.
    int endStatus() const;
};

/// `script`: the run's scenario script, read (with the options' --script).
RunSetup prepareRun(const Options& options, std::optional<ScenarioScript> script);

/// The folder of the shipped scenes: $TIDYZOO_ASSETS/scenes if set, else an installed program's
/// PREFIX/share/tidyzoo/assets/scenes, else the source tree's assets/scenes.
std::filesystem::path scenesFolder();

} // namespace tz
