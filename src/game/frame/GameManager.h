#pragma once
// The main level's manager: resets and shows the coin total when the level starts and switches the visitor
// controller on 3 seconds later, so that no visitor logic runs in the level's first 3 seconds.
#include "platform/component.h"
#include "platform/text_label.h"

namespace tz {

class GameManager final : public Behaviour {
    TZ_COMPONENT(GameManager)
  public:
    /// The level's manager; each new one replaces it.
    static inline Ref<GameManager> _instance;

    /// The coin total on the screen. Set by the level.
    Ref<TextLabel> totalCoinstxt;
    /// The object that carries the visitor pool; inactive in the level until switched on here.
    Ref<GameObject> customerController;

    void created() override;
    void started() override;
    /// Reached by the delayed call of this name, 3 s after the level starts.
    void CustomerControllerScrpt();
};

} // namespace tz
