#pragma once
// A script's start (a recording's first lines: seed, screen size, stored settings) against the run it
// starts: what the options and the data folder say must agree with it. It stands in for an option that is
// not given and fills a store that is empty; anything that says otherwise stops the run with a message
// before it changes a thing, for a replay from another start would not be the recorded run.
#include "app/options.h"
#include "app/scenario_script.h"
#include "platform/prefs.h"
#include "platform/result.h"

#include <cstdint>
#include <filesystem>

namespace tz {

/// The options with the script's seed and screen size in place of their defaults; a fault when --seed or
/// --size says otherwise.
[[nodiscard]] Result<Options> withScriptStart(Options options, const ScenarioScript& script);

/// Makes `store` (the settings of the folder `dataDir`) what the script's start says: its settings are
/// written into an empty store, and a store that holds exactly them is left as it is. A store that holds
/// anything else is left as it is too, with a fault that names the folder and the first difference.
[[nodiscard]] Result<bool> startStore(Prefs& store, const ScenarioScript& script,
                                      const std::filesystem::path& dataDir);

/// The start of a run as a recording writes it: the seed, the screen size and every stored setting. A
/// fault when a key cannot be one word of a script.
[[nodiscard]] Result<ScenarioStart> startOfRun(std::uint64_t seed, ScreenSize size, const Prefs& store);

} // namespace tz
