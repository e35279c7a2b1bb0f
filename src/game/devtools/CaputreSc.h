#pragma once
// A developer's aid placed in the level: each press of the space key saves a picture of the screen into the
// data folder as img_<number>_<screen height>.jpg. Numbers count from 0 in every run, so a later run's
// pictures overwrite an earlier run's of the same screen height.
#include "platform/component.h"

namespace tz {

class CaputreSc final : public Behaviour {
    TZ_COMPONENT(CaputreSc)
  public:
    /// The number of the next picture; not stored.
    int i = 0;

    void tick() override;
};

} // namespace tz
