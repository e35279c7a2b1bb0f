#pragma once
// The guide line: a line on the ground, at height 0.1, from the keeper to a target.
#include "platform/component.h"
#include "platform/line_renderer.h"

namespace tz {

class ArrowManager final : public Behaviour {
    TZ_COMPONENT(ArrowManager)
  public:
    Ref<LineRenderer> lineRenderer;
    Ref<GameObject> character;
    Ref<GameObject> target;

    void tick() override;
};

} // namespace tz
