#pragma once
// A line drawn between two world points (the guide line on the ground).
#include "platform/component.h"

#include <array>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace tz {

class LineRenderer final : public Component {
    TZ_COMPONENT(LineRenderer)
  public:
    glm::vec3 start{0.0f};
    glm::vec3 end{0.0f};
    /// [Units: world units]
    float width = 0.25f;
    glm::vec4 color{1.0f, 0.9f, 0.2f, 1.0f};

    void setPosition(int index, glm::vec3 point) { (index == 0 ? start : end) = point; }
    glm::vec3 position(int index) const { return index == 0 ? start : end; }
};

} // namespace tz
