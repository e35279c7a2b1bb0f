#pragma once
// Where the player's stored settings and screenshots live when the command line does not say.
#include <filesystem>

namespace tz {

/// On a phone, the app's own files folder (private to it, kept across updates). Elsewhere
/// `$XDG_DATA_HOME/tidyzoo`, else `~/.local/share/tidyzoo`, else `./tidyzoo-data`.
std::filesystem::path defaultDataDir();

} // namespace tz
