#pragma once
// A run of the game: the services, the splash scene, and the frame loop, headless or in a window.
#include "app/options.h"

namespace tz {

/// Plays the game with the given options; returns the exit status.
int runGame(const Options& options);

/// The folder of the shipped scenes: $TIDYZOO_ASSETS/scenes if set, else the source tree's assets/scenes.
std::filesystem::path scenesFolder();

} // namespace tz
