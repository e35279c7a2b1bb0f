#include "render/image_file.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <string>

// The implementation comes with the system's libstb.
#include <stb/stb_image_write.h>

namespace tz {

Result<bool> writeImage(const std::filesystem::path& path, int width, int height,
                        std::span<const std::uint8_t> rgba) {
    assert(width > 0 && height > 0 && rgba.size() == static_cast<std::size_t>(width) * height * 4);
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string file = path.string();
    int written = 0;
    if (extension == ".png") {
        written = stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4);
    } else if (extension == ".jpg" || extension == ".jpeg") {
        written = stbi_write_jpg(file.c_str(), width, height, 4, rgba.data(), 90);
    } else {
        return Error{"image '" + file + "': unknown image type '" + extension +
                     "' (use .png, .jpg or .jpeg)"};
    }
    if (written == 0)
        return Error{"image '" + file + "' could not be written"};
    return true;
}

} // namespace tz
