#pragma once
// An unlock spot: a simpler sibling of the unlock tile, with its price written in the world. While the keeper
// stands on it, 5 coins drain from the stored balance every 0.05 s (straight from the stored "TotalCoins",
// not through the coin wallet, whose counter catches up at its next change); once paid it opens the object
// it guards and removes itself from the level. Its progress lives under keys made from the spot's object
// name: the name alone is the bought flag, "<name>_currPrice" the remaining price.
#include "platform/component.h"
#include "platform/text_label.h"

namespace tz {

class UnlockSpotManager final : public Behaviour {
    TZ_COMPONENT(UnlockSpotManager)
  public:
    /// Shows the remaining price (a world-space label).
    Ref<TextLabel> priceText;
    /// What the spot opens; its own bought flag is stored under its name.
    Ref<GameObject> objToUnlock;
    /// The level's price at first; from start on, the remaining price. [Units: coins]
    int priceCoins = 0;
    /// The balance as last read. [Units: coins]
    int totalCoins = 0;

    void started() override;
    void triggerEnter(GameObject& other) override;
    void triggerExit(GameObject& other) override;

    /// Starts (true) or stops (false) the draining; it starts only on a positive balance.
    void UnlockFromTotalCoins(bool isRun);

  private:
    /// One draining step (repeating call "TestFunction").
    void TestFunction();
};

} // namespace tz
