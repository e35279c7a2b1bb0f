#pragma once
// The on-screen joystick's platform half: while the pointer is held, it shows the joystick's base (where the
// game placed it at the press) and its knob under the finger, and turns the drag into the steering input.
// When the pointer is not held the joystick is hidden and the input is left to other sources (keyboard,
// scripts, the built-in player). Put it on the joystick's base object, on a screen canvas.
#include "platform/component.h"
#include "platform/image.h"

namespace tz {

class FloatingJoystick final : public Behaviour {
    TZ_COMPONENT(FloatingJoystick)
  public:
    /// The knob that follows the finger; a child of the base.
    Ref<Image> knob;
    /// Drag distance for full steering. [Units: canvas units] [Limit: > 0]
    float radius = 140.0f;

    void tick() override;
    /// Whether the joystick is being dragged (and drawn).
    bool dragging() const { return dragging_; }

  private:
    bool dragging_ = false;
};

} // namespace tz
