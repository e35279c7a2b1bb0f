#pragma once
// The program's resident memory, as the kernel counts it (/proc/self/statm).
#include <cstdint>

namespace tz {

/// The resident set size now; 0 where the kernel does not say. [Units: bytes]
std::uint64_t residentBytes();

} // namespace tz
