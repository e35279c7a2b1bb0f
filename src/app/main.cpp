// tidyzoo: plays the game in a window or headless, and offers the prefs and inspect tools.
#include "app/game_run.h"
#include "app/options.h"
#include "app/tool_commands.h"

int main(int argc, char** argv) {
    const tz::ParsedOptions parsed = tz::parseOptions(argc, argv);
    if (!parsed.options)
        return parsed.exitStatus;
    const tz::Options& options = *parsed.options;
    switch (options.command) {
    case tz::Options::Command::Prefs:
        return tz::runPrefsCommand(options);
    case tz::Options::Command::Inspect:
        return tz::runInspectCommand(options);
    case tz::Options::Command::Play:
        break;
    }
    return tz::runGame(options);
}
