#pragma once
// The game's console log: plain messages, one per line, on standard output. The program's own messages
// (errors, warnings, notices) go to standard error through `notice` and never mix with the game's log.
#include <string_view>

namespace tz {

/// Writes one line of the game's console log. With timestamps on, the line starts with the game time.
void logLine(std::string_view message);

/// Writes one line of the program's own output on standard error.
void notice(std::string_view message);

/// Turns the game-time prefix `[   12.350] ` on or off (the `--timestamps` option). Default off.
void setLogTimestamps(bool on);

/// The game time that the next log line is stamped with. [Units: s]
void setLogClock(double seconds);

} // namespace tz
