#pragma once
// A text label. On a screen canvas it is placed in canvas units (the object's local position, x right and
// y up from the canvas centre, on a portrait reference of 1080 by 1920); with `worldSpace` it floats at the
// object's world position and faces the camera (prices on tiles, payments over visitors).
#include "platform/component.h"
#include "platform/render_frame.h"

#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>

namespace tz {

std::optional<TextAlign> parseEnum(std::string_view name, TextAlign*);
std::string_view enumName(TextAlign align);

class TextLabel final : public Component {
    TZ_COMPONENT(TextLabel)
  public:
    std::string text;
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    /// Letter height. [Units: canvas units on a canvas, world units in world space]
    float fontSize = 48.0f;
    TextAlign align = TextAlign::Center;
    bool worldSpace = false;
};

} // namespace tz
