/*
 * Reconciles the start a script records with the run's options and its settings store, and in the
 * other direction captures a run's start for a recording. A recorded seed or size fills in an
 * option, and recorded settings fill an empty store. Where the command line or a filled store says
 * otherwise, the result is an error that names the script's line.
 */
#include "app/script_start.h"

#include "app/tool_commands.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>

namespace tz {
namespace {

std::string where(const ScenarioScript& script, int line) {
    return script.label + ":" + std::to_string(line) + ": ";
}

bool sameValue(const PrefEntry& a, const PrefEntry& b) {
    // An int 1 and a float 1 differ. Floats are compared by their bits, so 0.0 and -0.0 differ
    // while a NaN equals its own copy.
    if (a.kind != b.kind)
        return false;
    return a.kind == PrefKind::Int
               ? a.intValue == b.intValue
               : std::bit_cast<std::uint32_t>(a.floatValue) == std::bit_cast<std::uint32_t>(b.floatValue);
}

/// How `stored` differs from `recorded`, both sorted by key, at the first key where they do; empty when they
/// are the same.
std::string firstDifference(const std::vector<PrefEntry>& stored, const std::vector<PrefEntry>& recorded) {
    const auto shown = [](const PrefEntry& e) {
        const std::string line = prefsLine(e);
        // Drops the key, which the messages already name. Without a tab, find gives npos, and npos
        // + 1 wraps to 0, which keeps the whole line.
        std::string value = line.substr(line.find('\t') + 1);
        std::replace(value.begin(), value.end(), '\t', ' ');
        return value;
    };
    auto s = stored.begin();
    auto r = recorded.begin();
    // Walks both lists in step, which relies on their order: with a, c stored and a, b recorded,
    // the second pair shows that b is missing from the store.
    for (; s != stored.end() && r != recorded.end(); ++s, ++r) {
        if (s->key < r->key)
            return s->key + " is stored (" + shown(*s) + "), the recording has none";
        if (r->key < s->key)
            return r->key + " is not stored, the recording has " + shown(*r);
        if (!sameValue(*s, *r))
            return s->key + " is stored as " + shown(*s) + ", the recording has " + shown(*r);
    }
    if (s != stored.end())
        return s->key + " is stored (" + shown(*s) + "), the recording has none";
    if (r != recorded.end())
        return r->key + " is not stored, the recording has " + shown(*r);
    return "";
}

} // namespace

Result<Options> withScriptStart(Options options, const ScenarioScript& script) {
    const ScenarioStart& start = script.start;
    if (start.seed) {
        // A --seed equal to the script's passes; only a different one is refused.
        if (options.seed && *options.seed != *start.seed)
            return Error{where(script, start.seedLine) + "the script starts from seed " +
                         std::to_string(*start.seed) + ", --seed says " + std::to_string(*options.seed) +
                         " (leave --seed out to play it)"};
        options.seed = start.seed;
    }
    if (start.size) {
        const ScreenSize s = *start.size;
        // Without --size, width and height hold no choice of the user's, so the script's size
        // replaces them silently.
        if (options.sizeGiven && (options.width != s.width || options.height != s.height))
            return Error{where(script, start.sizeLine) + "the script starts on a " + std::to_string(s.width) +
                         "x" + std::to_string(s.height) + " screen, --size says " +
                         std::to_string(options.width) + "x" + std::to_string(options.height) +
                         " (leave --size out to play it)"};
        options.width = s.width;
        options.height = s.height;
    }
    return options;
}

Result<bool> startStore(Prefs& store, const ScenarioScript& script, const std::filesystem::path& dataDir) {
    if (!script.start.settings)
        return true;
    const std::vector<PrefEntry>& recorded = *script.start.settings;
    const std::vector<PrefEntry> stored = store.entries();
    // Only an empty store is filled. After a run that changed a setting, the same folder no longer
    // matches and a second play is refused. With `settings 0`, an empty store passes and any
    // stored key is an error.
    if (stored.empty()) {
        for (const PrefEntry& e : recorded) {
            if (e.kind == PrefKind::Int)
                store.setInt(e.key, e.intValue);
            else
                store.setFloat(e.key, e.floatValue);
        }
        store.flush();
        return true;
    }
    if (const std::string difference = firstDifference(stored, recorded); !difference.empty())
        return Error{where(script, script.start.settingsLine) +
                     "the script starts from other stored settings "
                     "than the data folder " +
                     dataDir.string() + " holds: " + difference +
                     "; play it with --data-dir of an empty folder (or of one that holds its settings)"};
    return true;
}

Result<ScenarioStart> startOfRun(std::uint64_t seed, ScreenSize size, const Prefs& store) {
    ScenarioStart start;
    start.seed = seed;
    start.size = size;
    start.settings = store.entries();
    // Such keys would not read back: the parser cuts a line at # and splits it at white space. An
    // empty key would leave `setting int 5`, three words where four are required.
    for (const PrefEntry& e : *start.settings)
        if (e.key.empty() || e.key.find_first_of(" \t\v\f\r\n#") != std::string::npos)
            return Error{"the stored setting '" + e.key +
                         "' cannot be recorded: a script's key is one word, without spaces or #"};
    return start;
}

} // namespace tz
