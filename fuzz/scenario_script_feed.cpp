// The scenario-script parser under fuzzing: any text gives commands the player can run, or one message
// naming the file and a line of it.
#include "feeds.h"

#include "app/scenario_script.h"
#include "platform/input.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace tz::fuzz {
namespace {

/// The line a message "fuzz.txt:N: fault" names, when it is shaped so.
std::optional<int> lineOf(std::string_view message, std::string_view label) {
    // The size test comes before the index, so a message that is only the label is turned away
    // without reading past its end.
    if (!message.starts_with(label) || message.size() <= label.size() || message[label.size()] != ':')
        return std::nullopt;
    const char* digits = message.data() + label.size() + 1;
    const char* end = message.data() + message.size();
    int line = 0;
    const auto [after, ec] = std::from_chars(digits, end, line);
    // At least three characters must follow the number: the colon, the space and one character of
    // the fault. In "fuzz.txt:12: x" the remainder is ": x", exactly three. Testing the length
    // first also keeps the two-character view inside the message. A minus sign still parses, so
    // the caller checks the range.
    if (ec != std::errc() || end - after < 3 || std::string_view(after, 2) != ": ")
        return std::nullopt;
    return line;
}

/// What is wrong with a parsed command that the scenario player would trip over, if anything.
Breach commandFault(const ScenarioCommand& command) {
    using Kind = ScenarioCommand::Kind;
    // For the kinds that take a point this is the only rule on their numbers, so it has to run
    // before the switch.
    if (!std::isfinite(command.a) || !std::isfinite(command.b) || !std::isfinite(command.c))
        return "a number that is not finite";
    // Each axis is tested by itself, so the diagonal (1, 1) passes although its length is about
    // 1.41.
    const bool aimed = std::abs(command.a) <= 1 && std::abs(command.b) <= 1; // a joystick's direction
    switch (command.kind) {
    case Kind::Wait:
        return command.a >= 0 && command.a <= 1e6f ? Breach() : "a wait out of its range";
    case Kind::Stick:
        return aimed && command.c >= 0 && command.c <= 1e6f ? Breach() : "a stick out of its range";
    case Kind::Joystick:
        return aimed ? Breach() : "a joystick direction out of its range";
    case Kind::Resize:
        return command.a >= 0 && command.b >= 0 ? Breach() : "a negative screen size";
    case Kind::Key:
    case Kind::KeyDown:
    case Kind::KeyUp:
        return isGameKey(command.text) ? Breach() : "a key the game does not read";
    case Kind::WalkToObject:
    case Kind::Click:
    case Kind::Snapshot:
    case Kind::Screenshot:
        return command.text.empty() ? "a command without its name" : Breach();
    case Kind::WalkToPoint:
    case Kind::Tap:
    case Kind::PointerDown:
    case Kind::PointerMove:
    case Kind::PointerUp:
    case Kind::Prefs:
    case Kind::Quit:
        return std::nullopt;
    }
    // The switch has no default, so only a value outside the listed kinds gets here.
    return "an unknown kind of command";
}

} // namespace

Breach feedScenarioScript(Input input) {
    const std::string label = "fuzz.txt";
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    auto script = parseScenarioScript(text, label);
    if (!script) {
        const std::optional<int> line = lineOf(script.error(), label);
        if (!line || *line < 1 || *line > lines)
            return "a fault that does not name the file and a line of it: '" + script.error() + "'";
        return std::nullopt;
    }
    int previous = 0;
    for (const ScenarioCommand& command : script->commands) {
        // Lines must strictly rise, so two commands on one line break the rule. Starting from 0
        // also rejects a command that was never given a line.
        if (command.line <= previous || command.line > lines)
            return "a command on line " + std::to_string(command.line) + ", out of order or past the end";
        previous = command.line;
        if (Breach fault = commandFault(command))
            return *fault + " on line " + std::to_string(command.line);
    }
    return std::nullopt;
}

} // namespace tz::fuzz
