#pragma once
// A flat UI picture on a canvas: a coloured panel (rectangle, rounded rectangle or circle) or a simple icon.
#include "platform/component.h"

#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace tz {

enum class ImageShape { Rect, RoundedRect, Circle, CoinIcon, DungIcon, HappyFace, SadFace, Arrow };
std::optional<ImageShape> parseEnum(std::string_view name, ImageShape*);
std::string_view enumName(ImageShape shape);

class Image final : public Component {
    TZ_COMPONENT(Image)
  public:
    glm::vec4 color{1.0f};
    /// Width and height. [Units: canvas units on a canvas, world units in world space]
    glm::vec2 size{100.0f, 100.0f};
    ImageShape shape = ImageShape::RoundedRect;
    /// The share of the width drawn, from the left edge: a bar that fills (loading, progress). The shape is
    /// drawn in that narrower box. [Limit: 0 to 1; values outside are clamped]
    float fillAmount = 1.0f;
    /// Drawn at the object's world position facing the camera instead of on a canvas.
    bool worldSpace = false;
};

} // namespace tz
