#pragma once
// The window run's sound. Headless runs, the frame figures and tests keep the engine's silent audio.
#include "app/options.h"

namespace tz {

class Engine;

/// Opens the sound device and installs it in `engine`, unless `--mute` was given. Without a device (none
/// there, or the sound system failing) the run plays on in silence after one message saying why.
void startSound(Engine& engine, const Options& options);

} // namespace tz
