#pragma once
// Scenario scripts: one command a line, `#` starts a comment. They drive a run's input like a player would.
//
//   wait S              let S seconds of game time pass (0 to 1000000)
//   walk_to NAME        steer the keeper along the navmesh to the object NAME (gives up after 60 s)
//   walk_to X Z         ... to the ground point (X, Z)
//   stick DX DZ S       hold the joystick at (DX, DZ) for S seconds
//   tap X Y             press and release the pointer at (X, Y), screen pixels from the top left
//   key NAME            press the key NAME for one frame
//   click NAME          press the button on the object NAME, as a tap on it would
//   prefs               print the stored settings to standard error
//   snapshot FILE       write the live scene as JSON
//   screenshot FILE     write a picture of this frame (PNG or JPEG by the extension)
//   quit                end the run
//
// The input as the window feeds it, one change at a time (what `--record` writes):
//
//   pointer_down X Y    the pointer goes down at (X, Y), pixels from the top left; a button there takes it
//   pointer_move X Y    the pointer moves to (X, Y)
//   pointer_up X Y      the pointer is let go at (X, Y)
//   key_down NAME       the key NAME goes down and stays held
//   key_up NAME         the key NAME is let go
//   joystick DX DZ      the joystick's axis is set to (DX, DZ) and stays there
//   resize W H          the screen becomes W x H pixels
//
// `at FRAME COMMAND` waits until FRAME frames have run, then runs COMMAND. A script may start with the run's
// start: `seed N`, `size W H` and `settings N` followed by its N `setting KEY int|float VALUE` lines (the
// whole store the run starts from).
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tz {

struct ScenarioCommand {
    enum class Kind {
        Wait,
        WalkToObject,
        WalkToPoint,
        Stick,
        Tap,
        Key,
        Click,
        Prefs,
        Snapshot,
        Screenshot,
        Quit,
        PointerDown,
        PointerMove,
        PointerUp,
        KeyDown,
        KeyUp,
        Joystick,
        Resize
    };
    Kind kind;
    int line = 0;
    std::string text;          ///< object name, key name or file
    float a = 0, b = 0, c = 0; ///< numbers, in the order the command takes them
    /// `at FRAME`: the command waits until this many frames have run.
    std::optional<std::int64_t> atFrame;
};

/// How a run starts, as a script's first lines say (a recording's): each part that is there stands for the
/// option or the stored state it names. Lines: where each part was said, for messages.
struct ScenarioStart {
    std::optional<std::uint64_t> seed;
    int seedLine = 0;
    std::optional<ScreenSize> size;
    int sizeLine = 0;
    /// The whole store the run starts from, sorted by key; empty: a store without settings.
    std::optional<std::vector<PrefEntry>> settings;
    int settingsLine = 0;
};

struct ScenarioScript {
    std::string label; ///< file name for messages
    ScenarioStart start;
    std::vector<ScenarioCommand> commands;

    /// Some command waits for its frame (`at`): the script means frames of the fixed step.
    bool countsFrames() const;
};

/// Reads a script. Every fault names the file and line; a script with a fault runs nothing.
[[nodiscard]] Result<ScenarioScript> readScenarioScript(const std::filesystem::path& file);
[[nodiscard]] Result<ScenarioScript> parseScenarioScript(std::string_view text, std::string label);

/// The line that reads back as `cmd`, its `at FRAME` included; every number is written so that it reads
/// back bit for bit.
std::string formatScenarioCommand(const ScenarioCommand& cmd);
/// The lines that read back as `start`, each ending in a line break.
std::string formatScenarioStart(const ScenarioStart& start);

} // namespace tz
