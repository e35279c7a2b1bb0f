#pragma once
// The floating joystick's base, on the screen canvas: wherever the pointer goes down, the joystick is
// placed under it. Turning the drag into the keeper's steering input is the platform's.
#include "platform/canvas.h"
#include "platform/component.h"
#include "platform/image.h"

namespace tz {

class MoveController final : public Behaviour {
    TZ_COMPONENT(MoveController)
  public:
    Ref<Canvas> parentCanvas;
    Ref<Image> joyStrickObj;

    void tick() override;
    /// Places the joystick at the current pointer position.
    void SetStickOnTouchPos();
};

} // namespace tz
