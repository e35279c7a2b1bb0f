#pragma once
// The program's tool subcommands: `tidyzoo prefs ...` and `tidyzoo inspect ...`.
#include "app/options.h"
#include "platform/prefs.h"

#include <string>

namespace tz {

/// list | get KEY | set KEY int|float VALUE | wipe, on the settings of `--data-dir`. Returns the exit status.
int runPrefsCommand(const Options& options);

/// One stored setting as `prefs list` and the scenario command `prefs` show it: KEY<TAB>int|float<TAB>VALUE.
std::string prefsLine(const PrefEntry& entry);

/// Prints the level's scene tree (names, tags, positions, components), as text or as JSON.
int runInspectCommand(const Options& options);

} // namespace tz
