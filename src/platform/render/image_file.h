#pragma once
// Screenshots to disk: PNG or JPEG, by the file's extension.
#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/result.h"

namespace tz {

/// Writes RGBA8 pixels, top row first (`width` × `height` × 4 bytes), to `path`: ".png" (lossless, with
/// alpha) or ".jpg"/".jpeg" (quality 90, alpha dropped), the extension in any case. Fails for another
/// extension or when the file cannot be written. The folder must exist.
[[nodiscard]] Result<bool> writeImage(const std::filesystem::path& path, int width, int height,
                                      std::span<const std::uint8_t> rgba);

} // namespace tz
