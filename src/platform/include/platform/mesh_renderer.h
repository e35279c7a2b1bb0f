#pragma once
// Draws a primitive mesh (box, cylinder, sphere, capsule, cone, plane) in a colour on its object. An object
// may carry several, each with its own offset, size and turn in the object's local space, so that one object
// can be drawn as a small figure of primitives. A positive `shadow` puts a soft blob of that radius on the
// ground under the object.
#include "platform/component.h"
#include "platform/render_frame.h"

#include <optional>

namespace tz {

std::optional<MeshKind> parseEnum(std::string_view name, MeshKind*);
std::string_view enumName(MeshKind kind);

class MeshRenderer final : public Component {
    TZ_COMPONENT(MeshRenderer)
  public:
    MeshKind mesh = MeshKind::Box;
    glm::vec4 color{0.8f, 0.8f, 0.8f, 1.0f};
    /// Placement of the mesh in the object's local space. [Units: local units, degrees]
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
    glm::vec3 rotation{0.0f};
    /// Radius of the blob shadow; 0 casts none. [Units: world units]
    float shadow = 0.0f;
    /// Body part for procedural poses: the renderer bobs, swings or tilts parts by the object's animation.
    std::string part;
};

} // namespace tz
