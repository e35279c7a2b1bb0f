#include "app/resident_size.h"

#include <fstream>
#include <unistd.h>

namespace tz {

std::uint64_t residentBytes() {
    // statm: the program's size, then its resident part, both in pages.
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    if (!(statm >> size >> resident))
        return 0;
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? resident * static_cast<std::uint64_t>(page) : 0;
}

} // namespace tz
