#pragma once
// Turns its object so that its forward axis points at the main camera, with the world's up as its up.
#include "platform/component.h"

namespace tz {

class CamFacingObject final : public Behaviour {
    TZ_COMPONENT(CamFacingObject)
  public:
    void tick() override;
};

} // namespace tz
