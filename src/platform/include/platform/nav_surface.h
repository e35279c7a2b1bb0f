#pragma once
// Marks a walkable surface for the navmesh: a box (in the object's local space) whose top face is walked on,
// such as the ground or a path. Static solid box colliders on other objects are obstacles that the navmesh
// leaves out (fences, bins, walls).
#include "platform/component.h"

#include <glm/vec3.hpp>

namespace tz {

class NavSurface final : public Component {
    TZ_COMPONENT(NavSurface)
  public:
    /// [Units: local units]
    glm::vec3 center{0.0f};
    glm::vec3 size{10.0f, 0.1f, 10.0f};
};

} // namespace tz
