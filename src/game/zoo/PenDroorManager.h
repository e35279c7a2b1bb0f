#pragma once
// A pen gate, on the gate's trigger volume: the leaf swings open when the keeper or a helper keeper walks up
// and closes when they walk away. The gate keeps no count of who is inside: any leaving closes it, even
// with someone still in the volume.
#include "platform/component.h"

namespace tz {

class PenDroorManager final : public Behaviour {
    TZ_COMPONENT(PenDroorManager)
  public:
    /// The leaf that turns, about its own position.
    Ref<GameObject> gate;
    /// The open leaf's world rotation about the vertical axis; closed is 0. [Units: degrees]
    int angle = 0;

    void triggerEnter(GameObject& other) override;
    void triggerExit(GameObject& other) override;

  private:
    void swingTo(float degrees);
};

} // namespace tz
