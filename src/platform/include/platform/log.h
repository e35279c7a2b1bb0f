#pragma once
// The game's console log: plain messages, one per line, on standard output. The program's own messages
// (errors, warnings, notices) go to standard error through `notice` and never mix with the game's log.
#include <string_view>

namespace tz {

/// Writes one line of the game's console log. With timestamps on, the line starts with the level time: the
/// seconds since the shown scene started, the clock that snapshots call "time".
void logLine(std::string_view message);

/// Writes one line of the program's own output on standard error.
void notice(std::string_view message);

/// Turns the level-time prefix `[   12.350] ` on or off (the `--timestamps` option). Default off.
void setLogTimestamps(bool on);

/// The level time that the next log line is stamped with; each scene frame sets its own. [Units: s]
void setLogClock(double seconds);

} // namespace tz
