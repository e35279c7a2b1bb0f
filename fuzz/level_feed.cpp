// The level loader under fuzzing: any text gives a scene or one message that starts with the file's name.
#include "feeds.h"

#include "level/level_file.h"
#include "platform/scene.h"

#include <string_view>

namespace tz::fuzz {

Breach feedLevel(Input input) {
    const std::string label = "fuzz.json";
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    const auto faultNamesTheFile = [&](const std::string& message) -> Breach {
        if (message.starts_with(label + ": ") && message.size() > label.size() + 2)
            return std::nullopt;
        return "a fault that does not name the file: '" + message + "'";
    };
    auto document = parseLevelText(text, label);
    if (!document)
        return faultNamesTheFile(document.error());
    auto scene = buildLevel(*document, "fuzz");
    if (!scene)
        return faultNamesTheFile(scene.error());
    // What a script's `snapshot` writes of the built scene: every field read back and put into text.
    if (snapshotScene(**scene).dump().empty())
        return "an empty snapshot";
    return std::nullopt;
}

} // namespace tz::fuzz
