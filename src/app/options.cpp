/*
 * Turns the command line into an Options or an exit status. The parser library only sorts the
 * words into text variables and flags; parseOptions then converts and checks the values one by
 * one, and the first wrong one ends it with a message and status 2. The order of these checks
 * matters, as some of them look at options that earlier ones have already filled in.
 */
#include "app/options.h"
#include "files/data_folder.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <iostream>
#include <string_view>
#include <tuple>
#include <utility>

namespace tz {

// The one place that names the database, so that whoever needs the path of a data folder's
// settings gets the same file.
std::filesystem::path settingsFile(const std::filesystem::path& dataDir) {
    return dataDir / "settings.db";
}

namespace {

/// The whole text as a number of type T, nothing before or after it.
template <typename T> std::optional<T> wholeNumber(std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Text that is empty, out of range for T or only partly a number is refused: "12x" stops at
    // the x, so ptr falls short of the end. A leading space or plus sign is refused too, as
    // from_chars skips neither.
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

/// WxH (or WXH) in pixels, each side 16 to 8192.
std::optional<std::pair<int, int>> screenSize(std::string_view text) {
    // Splits at the first x: "540x960" gives 540 and 960. In "540x960x2" the second part is
    // "960x2", which is not a whole number, so the text is refused.
    const size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos)
        return std::nullopt;
    const std::optional<int> w = wholeNumber<int>(text.substr(0, x));
    const std::optional<int> h = wholeNumber<int>(text.substr(x + 1));
    // A side that could not be read counts as not fitting, so both pointers to a value below are
    // good once this has passed.
    const auto fits = [](std::optional<int> side) { return side && *side >= 16 && *side <= 8192; };
    if (!fits(w) || !fits(h))
        return std::nullopt;
    return std::pair{*w, *h};
}

} // namespace

// The options are returned only when everything was accepted; on help or an error the caller finds
// none and exits with the status.
ParsedOptions parseOptions(int argc, char** argv) {
    Options o;
    CLI::App app{"Tidy Zoo: keep the zoo clean, collect the visitors' coins, grow the zoo.", "tidyzoo"};
    app.set_help_flag("-h,--help", "Show this help and exit");

    // Values are taken as text and read here, so that each wrong one gets a message that says what it takes.
    std::string seconds, seed, dataDir, level, script, record, size, benchFrames, frameTimes, frameTimesEvery;
    app.add_flag("--headless", o.headless, "No window: fixed steps of 1/60 s, as fast as possible");
    // The option handles are kept because count() tells an option that was not given from one
    // given with an empty value, which the text alone cannot.
    CLI::Option* secondsOption =
        app.add_option("--seconds", seconds, "Stop after S seconds of game time (above 0, at most 1000000)")
            ->type_name("S");
    CLI::Option* scriptOption =
        app.add_option("--script", script, "Scenario script that drives the input")->type_name("FILE");
    CLI::Option* recordOption =
        app.add_option("--record", record, "Write the run as a scenario script that plays it again")
            ->type_name("FILE");
    app.add_flag("--bot", o.bot, "A built-in player plays the game by itself");
    CLI::Option* seedOption =
        app.add_option("--seed", seed, "Seed of the random generator, 0 to 2^64-1 (default: from the clock)")
            ->type_name("N");
    CLI::Option* dataDirOption =
        app.add_option("--data-dir", dataDir, "Where stored settings and screenshots live")->type_name("DIR");
    CLI::Option* levelOption =
        app.add_option("--level", level, "Load FILE as the main level in place of level2")->type_name("FILE");
    app.add_flag("--timestamps", o.timestamps, "Prefix each console line with the game time");
    CLI::Option* sizeOption =
        app.add_option("--size", size, "Screen size in pixels, 16 to 8192 each (default 540x960)")
            ->type_name("WxH");
    CLI::Option* benchOption =
        app.add_option("--bench-frames", benchFrames,
                       "Render N frames of the level (1 to 100000) and print frame-time figures")
            ->type_name("N");

    app.add_flag("--mute", o.mute, "No sound at all (the stored setting Sound 0 does the same)");
    CLI::Option* frameTimesOption =
        app.add_option("--frame-times", frameTimes,
                       "A headless run writes its frame cost (logic, physics, navigation) to FILE as CSV")
            ->type_name("FILE");
    CLI::Option* frameTimesEveryOption =
        app.add_option(
               "--frame-times-every", frameTimesEvery,
               "Seconds of level time per line of --frame-times (above 0, at most 1000000; default 60)")
            ->type_name("S");
    app.add_flag("--gles", o.gles,
                 "Headless pictures and frame figures on OpenGL ES 3.0, as a phone draws them, in place of "
                 "desktop OpenGL");
    app.add_flag("--check-invariants", o.checkInvariants,
                 "Check the game's invariants every game second and stop at the first one broken");

    CLI::App* prefs = app.add_subcommand("prefs", "Show or change the stored settings");
    // A word outside this list, or none at all, is a parse error and ends in the handler below
    // with status 2. How many arguments each action takes is not checked here.
    prefs->add_option("action", o.prefsAction, "list | get KEY | set KEY int|float VALUE | wipe")
        ->required()
        ->check(CLI::IsMember({"list", "get", "set", "wipe"}));
    prefs->add_option("arguments", o.prefsArguments, "KEY, or KEY int|float VALUE");
    // Fills the same variable as the main --data-dir, so the folder may be named before or after
    // the word prefs. The two handles are counted together below.
    CLI::Option* prefsDataDirOption =
        prefs->add_option("--data-dir", dataDir, "Where the stored settings live")->type_name("DIR");

    CLI::App* inspect = app.add_subcommand("inspect", "Print the level's scene tree");
    // Shares its variable with the main --level in the same way.
    CLI::Option* inspectLevelOption =
        inspect->add_option("--level", level, "The level file (default: the built-in level2)")
            ->type_name("FILE");
    inspect->add_flag("--json", o.json, "As JSON, in the snapshot format");
    // At most one subcommand; with none the command stays at its default, Play.
    app.require_subcommand(0, 1);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        std::cout << app.help();
        return {std::nullopt, 0};
    } catch (const CLI::ParseError& e) {
        std::cerr << "tidyzoo: " << e.what() << "\n"
                  << "Run 'tidyzoo --help' for the options.\n";
        return {std::nullopt, 2};
    }

    if (prefs->parsed())
        o.command = Options::Command::Prefs;
    if (inspect->parsed())
        o.command = Options::Command::Inspect;
    // Prints the message and returns the failed outcome, so that a check can end parsing with a
    // single return.
    const auto wrong = [](const char* option, const char* expected, const std::string& given) {
        std::cerr << "tidyzoo: " << option << ": expected " << expected << ", got '" << given << "'\n";
        return ParsedOptions{std::nullopt, 2};
    };
    const auto misplaced = [](const char* option, const char* where) {
        std::cerr << "tidyzoo: " << option << ": " << where << "\n";
        return ParsedOptions{std::nullopt, 2};
    };
    // A run must end: no more than 1000000 s (11.6 days) of game time.
    if (secondsOption->count()) {
        // from_chars also reads "nan" and "inf". The comparisons are written negated so that a
        // NaN, for which every comparison is false, is refused; infinity fails the upper bound.
        o.seconds = wholeNumber<double>(seconds);
        if (!o.seconds || !(*o.seconds > 0.0) || !(*o.seconds <= 1e6))
            return wrong("--seconds", "a number of seconds above 0 and at most 1000000", seconds);
    }
    if (seedOption->count()) {
        // For an unsigned type from_chars takes no minus sign, so "-1" is refused instead of
        // wrapping round, and 18446744073709551616 is out of range.
        o.seed = wholeNumber<std::uint64_t>(seed);
        if (!o.seed)
            return wrong("--seed", "a whole number from 0 to 18446744073709551615", seed);
    }
    if (benchOption->count()) {
        // Read before --frame-times and --record, whose checks below ask whether a benchmark was
        // requested.
        o.benchFrames = wholeNumber<int>(benchFrames);
        if (!o.benchFrames || *o.benchFrames < 1 || *o.benchFrames > 100000)
            return wrong("--bench-frames", "a whole number of frames from 1 to 100000", benchFrames);
    }
    if (sizeOption->count()) {
        const auto wh = screenSize(size);
        if (!wh)
            return wrong("--size", "WxH in pixels (16 to 8192 each)", size);
        // The size has defaults, so a separate flag records that it was chosen; 540x960 given by
        // hand would otherwise look like no choice.
        std::tie(o.width, o.height) = *wh;
        o.sizeGiven = true;
    }
    // The split of a frame's cost is measured on fixed steps as fast as they run: not in the window, whose
    // frames wait for the display, nor in the rendered frames of --bench-frames.
    if (frameTimesOption->count()) {
        if (frameTimes.empty())
            return wrong("--frame-times", "a file to write the frame times to", frameTimes);
        if (!o.headless || o.benchFrames)
            return misplaced("--frame-times", "only for a --headless run, and not with --bench-frames");
        o.frameTimes = frameTimes;
    }
    if (frameTimesEveryOption->count()) {
        // The same bounds as --seconds, again negated against NaN.
        const std::optional<double> every = wholeNumber<double>(frameTimesEvery);
        if (!every || !(*every > 0.0) || !(*every <= 1e6))
            return wrong("--frame-times-every", "a number of seconds above 0 and at most 1000000",
                         frameTimesEvery);
        // Depends on the block above having stored the file. A bad number is reported first, even
        // when --frame-times is missing too.
        if (!o.frameTimes)
            return misplaced("--frame-times-every", "needs --frame-times FILE");
        o.frameTimesEvery = *every;
    }
    // An empty name would be taken for none: no script, the built-in level, the default data folder.
    if (scriptOption->count()) {
        if (script.empty())
            return wrong("--script", "a scenario script", script);
        o.script = script;
    }
    if (recordOption->count()) {
        if (record.empty())
            return wrong("--record", "a file to write the recording into", record);
        // Tested before the path is stored, so no accepted Options has a recording together with
        // the bot or a benchmark.
        if (o.bot || o.benchFrames) {
            // The bot draws on the game's random numbers, which a replay without it would not draw.
            std::cerr << "tidyzoo: --record " << record << ": "
                      << (o.bot
                              ? "a --bot run cannot be recorded: the bot draws on the game's random numbers, "
                                "which a replay without it would not"
                              : "--bench-frames plays nothing to record")
                      << "\n";
            return ParsedOptions{std::nullopt, 2};
        }
        o.record = record;
    }
    // Either spelling counts, since both write to the same text.
    if (levelOption->count() || inspectLevelOption->count()) {
        if (level.empty())
            return wrong("--level", "a level file", level);
        o.level = level;
    }
    // The default goes in first and a folder from the command line replaces it, so dataDir is set
    // for all three commands.
    o.dataDir = defaultDataDir();
    if (dataDirOption->count() || prefsDataDirOption->count()) {
        if (dataDir.empty())
            return wrong("--data-dir", "a folder", dataDir);
        o.dataDir = dataDir;
    }
    return {std::move(o), 0};
}

} // namespace tz
