/*
 * Chooses the data folder from the first source that offers a non-empty path, ending in a relative
 * one. It only builds the path and creates no folder.
 */
#include "files/data_folder.h"

#include <cstdlib>

#include <SDL_system.h>

namespace tz {

std::filesystem::path defaultDataDir() {
#if defined(__ANDROID__)
    if (const char* files = SDL_AndroidGetInternalStoragePath(); files && *files)
        return files;
#endif
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "tidyzoo";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "tidyzoo";
    return "tidyzoo-data";
}

} // namespace tz
