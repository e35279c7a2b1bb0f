#pragma once
// The value of one world coin. Every time the coin's object is enabled it is worth 10 again.
#include "platform/component.h"

namespace tz {

class Moeny final : public Behaviour {
    TZ_COMPONENT(Moeny)
  public:
    /// The coin's value in coins.
    int money = 10;

    void onEnabled() override { money = 10; }
};

} // namespace tz
