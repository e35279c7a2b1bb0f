#pragma once
// The keeper's own upgrade shop, on an area of the zoo (with its trigger volume): walking speed and bag
// capacity, each bought twice at most. Walking in opens the panel with both offers, leaving closes it. The
// results are stored ("PlayerCurrentSpeed", "MaxDungCollect"), which the character controller and the dung
// collection read as they go, so a purchase takes effect at once.
#include "economy/UpgradeOffer.h"
#include "platform/button.h"
#include "platform/component.h"
#include "platform/text_label.h"

#include <vector>

namespace tz {

class PlayerShopUpdate final : public Behaviour {
    TZ_COMPONENT(PlayerShopUpdate)
  public:
    /// The panel and its frame, which grows in and shrinks out.
    Ref<GameObject> shopPanel;
    Ref<GameObject> shopPanelBg;
    /// The keeper's current speed factor.
    Ref<TextLabel> currentSpeedText;
    /// An element of the speed offer, hidden in its Max state.
    Ref<GameObject> currentSpeedIncreaseTextObject;
    /// The speed offer's next price, or "Max"; green when affordable, red when not.
    Ref<TextLabel> currentSpeedPrice;
    /// The speed upgrade's price from each level. [Units: coins] [Limit: 3 entries at least, checked at load]
    std::vector<int> speedUpgradeLevelPrice;
    /// The speed level read when the offer was last filled.
    int speedUpgradeLevel = 0;
    Ref<Button> speedBuyButton;
    /// The bag capacity. [Units: dung pieces]
    Ref<TextLabel> currentPoopText;
    /// An element of the bag offer, hidden in its Max state.
    Ref<GameObject> currentPoopIncreaseTextObject;
    /// The bag offer's next price, or "Max"; green when affordable, red when not.
    Ref<TextLabel> currentPoopPrice;
    /// The bag upgrade's price from each level. [Units: coins] [Limit: 3 entries at least, checked at load]
    std::vector<int> poopUpgradeLevelPrice;
    /// The bag level read when the offer was last filled.
    int poopUpgradeLevel = 0;
    Ref<Button> poopBuyButton;

    /// What each speed upgrade adds to the speed factor, and each bag upgrade to the capacity.
    static constexpr int kSpeedStep = 1;
    static constexpr int kPoopStep = 5;

    void triggerEnter(GameObject& other) override;
    void triggerExit(GameObject& other) override;

    /// The buy buttons' actions: the next upgrade, when the balance covers it and the offer is not at Max.
    void buySpeedUpgradeButtonClick();
    void buyPoopUpgradeButtonClick();
    /// Closes the panel; also run when the keeper leaves the area.
    void closeBtnClick();

  private:
    UpgradeOffer speedOffer();
    UpgradeOffer poopOffer();
};

} // namespace tz
