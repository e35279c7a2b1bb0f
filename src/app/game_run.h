#pragma once
// A run of the game: the splash scene, then the frames, headless or in a window, or frame-time figures.
#include "app/options.h"

namespace tz {

/// Plays the game with the given options; returns the exit status.
int runGame(const Options& options);

} // namespace tz
