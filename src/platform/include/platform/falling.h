#pragma once
// Lets a prop that game code places in the air drop onto the ground and settle, with a small bounce: the
// coins a visitor pays appear at its head and land at its feet. Cheaper and steadier than a physics body for
// things that only ever fall straight down onto flat ground and lie there.
#include "platform/component.h"

namespace tz {

class Falling final : public Behaviour {
    TZ_COMPONENT(Falling)
  public:
    /// Height of the ground it lands on. [Units: world units]
    float groundHeight = 0.0f;
    /// [Units: world units/s²] [Limit: > 0]
    float gravity = 9.81f;
    /// Share of the landing speed it bounces back up with. [Limit: 0 .. 1]
    float bounce = 0.3f;

    void onEnabled() override { speed_ = 0.0f; }
    /// A step of the fall, or coming to rest: a resting prop leaves the ticks until code places it or what
    /// holds it (`restUntilPlaced`), since a pile holds many coins.
    void tick() override;

  private:
    float speed_ = 0.0f; ///< upward, negative while falling
};

} // namespace tz
