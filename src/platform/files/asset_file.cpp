/*
 * Reads a whole file through SDL into a string, one buffer at a time. Opened in binary mode, the
 * bytes arrive unaltered; an empty file yields an empty string.
 */
#include "files/asset_file.h"

#include <SDL_rwops.h>

namespace tz {

Result<std::string> readAssetFile(const std::filesystem::path& file) {
    const std::string name = file.string();
    SDL_RWops* stream = SDL_RWFromFile(name.c_str(), "rb");
    if (stream == nullptr)
        return Error{name + ": cannot open the file"};
    std::string content;
    char buffer[16384];
    std::size_t count = 0;
    while ((count = SDL_RWread(stream, buffer, 1, sizeof(buffer))) > 0)
        content.append(buffer, count);
    SDL_RWclose(stream);
    return content;
}

} // namespace tz
