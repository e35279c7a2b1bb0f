/*
 * Joins a script and the built-in player into one frame input, and finds the first script command
 * that would compete with that player for control.
 */
#include "app/watched_bot.h"

#include "app/bot_player.h"
#include "app/scenario_player.h"
#include "app/scenario_script.h"

#include <string>

namespace tz {

// When the script returns false, && skips the bot for that frame; a false from either one is
// passed on.
bool WatchedBot::beforeFrame(double now) {
    return script_.beforeFrame(now) && bot_.beforeFrame(now);
}

void WatchedBot::afterFrame() {
    script_.afterFrame();
    bot_.afterFrame();
}

std::optional<std::string> firstDrivingCommand(const ScenarioScript& script) {
    using Kind = ScenarioCommand::Kind;
    for (const ScenarioCommand& c : script.commands) {
        // Every kind is listed without a default, so that compilers which check enum switches can
        // point here when a kind is added.
        switch (c.kind) {
        case Kind::Wait:
        case Kind::Prefs:
        case Kind::Snapshot:
        case Kind::Screenshot:
        case Kind::Quit:
            continue;
        case Kind::WalkToObject:
        case Kind::WalkToPoint:
        case Kind::Stick:
        case Kind::Tap:
        case Kind::Key:
        case Kind::Click:
        case Kind::PointerDown:
        case Kind::PointerMove:
        case Kind::PointerUp:
        case Kind::KeyDown:
        case Kind::KeyUp:
        case Kind::Joystick:
        case Kind::Resize:
            return script.label + ":" + std::to_string(c.line) +
                   ": with --bot a script only watches (wait, prefs, snapshot, screenshot, quit); the bot "
                   "drives the keeper";
        }
    }
    // Also the result for a script without commands.
    return std::nullopt;
}

} // namespace tz
