// The option parser under fuzzing: any command line gives options a run can start from, or an exit status
// with the message already written.
#include "feeds.h"

#include "app/options.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace tz::fuzz {
namespace {

/// What in parsed options a run could not start from, if anything.
Breach optionsFault(const Options& o) {
    if (o.width < 16 || o.width > 8192 || o.height < 16 || o.height > 8192)
        return "a screen size out of 16 to 8192";
    if (o.seconds && !(*o.seconds > 0 && *o.seconds <= 1e6))
        return "a run time out of (0, 1000000] s";
    if (o.benchFrames && (*o.benchFrames < 1 || *o.benchFrames > 100000))
        return "a frame count out of 1 to 100000";
    if ((o.script && o.script->empty()) || (o.level && o.level->empty()) || o.dataDir.empty())
        return "an empty file or folder name";
    if (o.command == Options::Command::Prefs && o.prefsAction != "list" && o.prefsAction != "get" &&
        o.prefsAction != "set" && o.prefsAction != "wipe")
        return "an unknown prefs action '" + o.prefsAction + "'";
    return std::nullopt;
}

} // namespace

Breach feedOptions(Input input) {
    // A real argv cannot hold a NUL, so NUL is where one argument ends and the next begins; an empty input is
    // the program's name alone.
    std::vector<std::string> arguments{"tidyzoo"};
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    for (std::size_t start = 0; !text.empty() && start <= text.size();) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        arguments.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const ParsedOptions parsed = parseOptions(static_cast<int>(argv.size() - 1), argv.data());
    if (!parsed.options)
        return parsed.exitStatus == 0 || parsed.exitStatus == 2
                   ? Breach()
                   : "exit status " + std::to_string(parsed.exitStatus) + ", neither 0 (help) nor 2";
    if (parsed.exitStatus != 0)
        return "options to run with, and exit status " + std::to_string(parsed.exitStatus);
    return optionsFault(*parsed.options);
}

} // namespace tz::fuzz
