#pragma once
// Follows the keeper at the offset the level places the camera at, unless the tutorial has taken the camera
// over. It moves in the late tick, after every move of the frame; it never turns the camera.
#include "platform/component.h"

#include <glm/vec3.hpp>

namespace tz {

class CameraController final : public Behaviour {
    TZ_COMPONENT(CameraController)
  public:
    Ref<GameObject> player;
    /// Camera position minus keeper position, taken when started.
    glm::vec3 offset{0.0f};
    /// While true the camera follows the keeper.
    static inline bool isControll = true;

    void started() override;
    void lateTick() override;
};

} // namespace tz
