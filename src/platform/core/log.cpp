/*
 * Writes log lines to standard output, flushed one by one and optionally stamped with a clock set
 * from outside, and notices to standard error, without a stamp.
 */
#include "platform/log.h"

#include <cstdio>

namespace tz {
namespace {
bool timestamps = false;
double clockSeconds = 0.0;
} // namespace

void logLine(std::string_view message) {
    if (timestamps)
        std::printf("[%9.3f] ", clockSeconds);
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void notice(std::string_view message) {
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
}

void setLogTimestamps(bool on) {
    timestamps = on;
}
void setLogClock(double seconds) {
    clockSeconds = seconds;
}

} // namespace tz
