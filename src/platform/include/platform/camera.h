#pragma once
// The camera: a perspective view from its object along the object's forward (+Z) axis. The world is
// left-handed like the level files assume: looking along +Z with +Y up, +X is to the right. Screen points
// are pixels with the origin at the bottom left, and a depth: the distance in front of the camera.
#include "platform/component.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace tz {

class Scene;

class Camera final : public Component {
    TZ_COMPONENT(Camera)
  public:
    /// Vertical field of view. [Units: degrees] [Limit: 1 .. 179]
    float fieldOfView = 50.0f;
    /// [Units: world units] [Limit: 0 < nearClip < farClip]
    float nearClip = 0.3f;
    float farClip = 400.0f;
    /// The colour of the sky behind everything.
    glm::vec4 background{0.55f, 0.8f, 0.95f, 1.0f};

    glm::mat4 view() const;
    glm::mat4 projection(float aspect) const;
    /// (pixel x, pixel y, depth) of a world point on the current screen.
    glm::vec3 worldToScreenPoint(glm::vec3 world) const;
    /// The world point at `depth` in front of the camera under a screen point.
    glm::vec3 screenToWorldPoint(glm::vec3 screenPoint) const;

    /// The scene's main camera: of the enabled cameras on active objects, the first to become so; or none.
    static Camera* main(const Scene& scene);

  protected:
    void liveChanged(bool live) override;
};

} // namespace tz
