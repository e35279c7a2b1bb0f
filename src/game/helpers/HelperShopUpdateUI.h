#pragma once
// A zone of the zoo (with its trigger volume) that opens a panel while the keeper stands in it, once the
// tutorial is done: the helper hire panel, or a helper's upgrade panel. Walking in shows the panel at full
// size and refreshes the hire panel's slots; walking out hides it at once.
#include "platform/component.h"

namespace tz {

class HelperShopUpdateUI final : public Behaviour {
    TZ_COMPONENT(HelperShopUpdateUI)
  public:
    /// The panel the zone shows and hides.
    Ref<GameObject> shopPanelBg;

    void triggerEnter(GameObject& other) override;
    void triggerExit(GameObject& other) override;
};

} // namespace tz
