#pragma once
// The program's command line: options of a game run and the `prefs` and `inspect` subcommands.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tz {

struct Options {
    enum class Command { Play, Prefs, Inspect } command = Command::Play;

    // --- a game run
    // ------------------------------------------------------------------------------------------
    bool headless = false;
    std::optional<double> seconds;
    std::optional<std::filesystem::path> script;
    /// Where the run is recorded as a script that plays it again.
    std::optional<std::filesystem::path> record;
    bool bot = false;
    std::optional<std::uint64_t> seed;
    std::filesystem::path dataDir;
    std::optional<std::filesystem::path> level;
    bool timestamps = false;
    int width = 540;
    int height = 960;
    bool sizeGiven = false; ///< --size was on the command line
    std::optional<int> benchFrames;
    bool mute = false;
    /// Where a headless run writes its frame cost, one line per `frameTimesEvery` seconds of level time.
    std::optional<std::filesystem::path> frameTimes;
    double frameTimesEvery = 60.0; ///< [Units: s]
    bool gles = false;
    /// Stop at the first broken invariant of the run (soak runs; `InvariantChecker`).
    bool checkInvariants = false;

    // --- tidyzoo prefs list | get KEY | set KEY int|float VALUE | wipe
    // ----------------------------------------
    std::string prefsAction;
    std::vector<std::string> prefsArguments;

    // --- tidyzoo inspect [--level FILE] [--json]
    // --------------------------------------------------------------
    bool json = false;
};

/// The outcome of reading the command line: options to run with, or an exit status (help shown: 0,
/// a wrong option: 2, with the message already on standard error).
struct ParsedOptions {
    std::optional<Options> options;
    int exitStatus = 0;
};

ParsedOptions parseOptions(int argc, char** argv);

/// The settings database inside a data folder.
std::filesystem::path settingsFile(const std::filesystem::path& dataDir);

} // namespace tz
