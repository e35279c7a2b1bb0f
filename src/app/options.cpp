#include "app/options.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>

namespace tz {

std::filesystem::path defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "tidyzoo";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "tidyzoo";
    return "tidyzoo-data";
}

std::filesystem::path settingsFile(const std::filesystem::path& dataDir) {
    return dataDir / "settings.db";
}

ParsedOptions parseOptions(int argc, char** argv) {
    Options o;
    CLI::App app{"Tidy Zoo: keep the zoo clean, collect the visitors' coins, grow the zoo.", "tidyzoo"};
    app.set_help_flag("-h,--help", "Show this help and exit");

    std::string dataDir, level, script, size;
    app.add_flag("--headless", o.headless, "No window: fixed steps of 1/60 s, as fast as possible");
    app.add_option("--seconds", o.seconds, "Stop after S seconds of game time")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--script", script, "Scenario script that drives the input");
    app.add_flag("--bot", o.bot, "A built-in player plays the game by itself");
    app.add_option("--seed", o.seed, "Seed of the random generator (default: from the clock)");
    app.add_option("--data-dir", dataDir, "Where stored settings and screenshots live");
    app.add_option("--level", level, "Load FILE as the main level in place of level2");
    app.add_flag("--timestamps", o.timestamps, "Prefix each console line with the game time");
    app.add_option("--size", size, "Screen size in pixels, WxH (default 540x960)");
    app.add_option("--bench-frames", o.benchFrames,
                   "Render N frames of the level and print frame-time figures")
        ->check(CLI::PositiveNumber);

    CLI::App* prefs = app.add_subcommand("prefs", "Show or change the stored settings");
    prefs->add_option("action", o.prefsAction, "list | get KEY | set KEY int|float VALUE | wipe")
        ->required()
        ->check(CLI::IsMember({"list", "get", "set", "wipe"}));
    prefs->add_option("arguments", o.prefsArguments, "KEY, or KEY int|float VALUE");
    prefs->add_option("--data-dir", dataDir, "Where the stored settings live");

    CLI::App* inspect = app.add_subcommand("inspect", "Print the level's scene tree");
    inspect->add_option("--level", level, "The level file (default: the built-in level2)");
    inspect->add_flag("--json", o.json, "As JSON, in the snapshot format");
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
    o.dataDir = dataDir.empty() ? defaultDataDir() : std::filesystem::path(dataDir);
    if (!level.empty())
        o.level = level;
    if (!script.empty())
        o.script = script;
    if (!size.empty()) {
        int w = 0, h = 0;
        char x = 0, extra = 0;
        if (std::sscanf(size.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') ||
            w < 16 || h < 16 || w > 8192 || h > 8192) {
            std::cerr << "tidyzoo: --size: expected WxH in pixels (16 to 8192 each), got '" << size << "'\n";
            return {std::nullopt, 2};
        }
        o.width = w;
        o.height = h;
    }
    return {std::move(o), 0};
}

} // namespace tz
