#pragma once
// What the fuzz programs feed and the fuzz regression test replays: each entry point takes one input's bytes,
// puts them through the program's own reading of that kind of input, and says which rule the outcome broke.
// A clean result and a clean error (one message naming the input, the place and the fault) both keep the
// rules; crashes, hangs and leaks are caught by the sanitizers and libFuzzer around the call.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tz::fuzz {

/// The rule an input broke, in words; none when the outcome was clean.
using Breach = std::optional<std::string>;
using Input = std::span<const std::uint8_t>;

/// The text of a level file, parsed and built into a scene, which is then written as a snapshot.
Breach feedLevel(Input input);
/// The text of a scenario script, parsed.
Breach feedScenarioScript(Input input);
/// A command line: the input's NUL-separated parts are the arguments after the program's name.
Breach feedOptions(Input input);
/// The bytes of a settings file, opened as the game opens it, every key read, then one written and read back.
Breach feedSettingsFile(Input input);

} // namespace tz::fuzz
