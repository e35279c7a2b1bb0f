#pragma once
// Reading the files the game ships with (its scenes, the UI font) and the ones it is pointed at (a level
// file), through SDL's file access: on a phone a relative name is an asset packed in the app, which is no
// file on disk; elsewhere every name is a file.
#include <filesystem>
#include <string>

#include "platform/result.h"

namespace tz {

/// The whole content of `file`; fails with a message naming the file when it cannot be opened.
[[nodiscard]] Result<std::string> readAssetFile(const std::filesystem::path& file);

} // namespace tz
