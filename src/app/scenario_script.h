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
#include "platform/result.h"

#include <filesystem>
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
        Quit
    };
    Kind kind;
    int line = 0;
    std::string text;          ///< object name, key name or file
    float a = 0, b = 0, c = 0; ///< numbers, in the order the command takes them
};

struct ScenarioScript {
    std::string label; ///< file name for messages
    std::vector<ScenarioCommand> commands;
};

/// Reads a script. Every fault names the file and line; a script with a fault runs nothing.
[[nodiscard]] Result<ScenarioScript> readScenarioScript(const std::filesystem::path& file);
[[nodiscard]] Result<ScenarioScript> parseScenarioScript(std::string_view text, std::string label);

} // namespace tz
