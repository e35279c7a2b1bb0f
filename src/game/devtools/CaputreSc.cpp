#include "devtools/CaputreSc.h"

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/type_builder.h"

#include <string>

namespace tz {

TZ_REGISTER_TYPE(CaputreSc, TZ_FIELD(i))

void CaputreSc::tick() {
    // The frame the key goes down only: holding it takes no more pictures.
    if (!input().keyPressed("space"))
        return;
    const std::filesystem::path& folder = dataFolder();
    logLine("....." + folder.string());
    // The name holds only digits besides its fixed parts, so the picture stays inside the data folder.
    const std::string name = "img_" + std::to_string(i) + "_" + std::to_string(screen().height) + ".jpg";
    requestScreenshot((folder / name).string());
    ++i;
}

} // namespace tz
