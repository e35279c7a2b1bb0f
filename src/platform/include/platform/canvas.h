#pragma once
// A screen canvas. Its children are placed in canvas units on a portrait reference of 1080 by 1920, x right
// and y up from the screen's centre. The canvas keeps its own object at the screen's centre, scaled so that
// the reference fits the screen: a UI object's world position is therefore its point on the screen in
// pixels (origin at the bottom left), as screen-space coins and the joystick expect.
#include "platform/component.h"

#include <cstdint>
#include <glm/vec2.hpp>

namespace tz {

class Canvas final : public Behaviour {
    TZ_COMPONENT(Canvas)
  public:
    glm::vec2 referenceResolution{1080.0f, 1920.0f};

    void onEnabled() override { fit(); }
    void tick() override;
    /// Pixels per canvas unit on the current screen.
    float scaleFactor() const;
    /// The point of `canvasObject`'s local space under a screen point (pixels, bottom-left origin).
    glm::vec2 screenToLocal(glm::vec2 screenPoint) const;

  private:
    void fit();

    // What the last fit was made for: while the screen, the reference and the placement (its own and its
    // parents') stay as they were, a fit would write the values it wrote then, and touching the transform
    // would only make every object below the canvas find its world placement again.
    int fittedWidth_ = 0, fittedHeight_ = 0; // of the screen [Units: px]
    glm::vec2 fittedReference_{0.0f};
    std::uint64_t fittedPlacement_ = 0;
};

} // namespace tz
