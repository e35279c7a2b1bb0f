/*
 * Keeps its object centred on the screen and scaled so that the whole reference resolution fits.
 * tick() compares the screen size, the reference and the placement version with those of the last
 * fit, and fits again when one differs.
 */
#include "platform/canvas.h"

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/type_builder.h"

#include <algorithm>

namespace tz {

TZ_REGISTER_TYPE(Canvas, TZ_FIELD(referenceResolution))

float Canvas::scaleFactor() const {
    const ScreenSize s = screen();
    // The smaller ratio wins: 1600 by 900 against 800 by 600 gives 2 and 1.5, so 1.5.
    return std::min(s.width / referenceResolution.x, s.height / referenceResolution.y);
}

void Canvas::fit() {
    const ScreenSize s = screen();
    const float k = scaleFactor();
    gameObject()->setPosition({s.width * 0.5f, s.height * 0.5f, 0.0f});
    // Upright on the screen also under a turned parent (a shop's panel inside a cage that faces the path).
    gameObject()->setRotation(glm::quat(1, 0, 0, 0));
    gameObject()->setLocalScale({k, k, 1.0f});
    fittedWidth_ = s.width;
    fittedHeight_ = s.height;
    fittedReference_ = referenceResolution;
    // Read after the setters above, so that the fit's own moves don't trigger another one.
    fittedPlacement_ = gameObject()->placementVersion();
}

void Canvas::tick() {
    const ScreenSize s = screen();
    if (s.width != fittedWidth_ || s.height != fittedHeight_ || referenceResolution != fittedReference_ ||
        gameObject()->placementVersion() != fittedPlacement_)
        fit();
}

glm::vec2 Canvas::screenToLocal(glm::vec2 screenPoint) const {
    const ScreenSize s = screen();
    return (screenPoint - glm::vec2(s.width * 0.5f, s.height * 0.5f)) / scaleFactor();
}

} // namespace tz
