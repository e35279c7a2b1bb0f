#pragma once
// The program's tool subcommands: `tidyzoo prefs ...` and `tidyzoo inspect ...`.
#include "app/options.h"

namespace tz {

/// list | get KEY | set KEY int|float VALUE | wipe, on the settings of `--data-dir`. Returns the exit status.
int runPrefsCommand(const Options& options);

/// Prints the level's scene tree (names, tags, positions, components), as text or as JSON.
int runInspectCommand(const Options& options);

} // namespace tz
