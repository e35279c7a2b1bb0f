#pragma once
// One hired helper's upgrade shop: walking speed and bag capacity, each bought twice at most. It fills its
// panel when it is enabled (it sits on what the level shows to open the shop) and when the keeper walks into
// its zone, sells the upgrades, and shrinks the panel away on close or when the keeper leaves. Upgrades are
// stored per helper and take effect at once: a speed step re-applies the helper's agent speed, and the
// helper reads its capacity at every dung it touches.
#include "economy/UpgradeOffer.h"
#include "platform/button.h"
#include "platform/component.h"
#include "platform/text_label.h"

#include <vector>

namespace tz {

class HelperScript;

class HelperShopUpgrade final : public Behaviour {
    TZ_COMPONENT(HelperShopUpgrade)
  public:
    /// The helper upgraded here; its object's name prefixes the stored keys.
    Ref<HelperScript> helper;
    /// The panel and its frame, which shrinks out.
    Ref<GameObject> shopPanel;
    Ref<GameObject> shopPanelBg;
    /// The helper's current speed. [Units: m/s]
    Ref<TextLabel> currentSpeedText;
    /// An element of the speed line, hidden in its Max state.
    Ref<GameObject> currentSpeedIncreaseTextObject;
    /// The next speed step's price, or "Max"; green when affordable, red when not.
    Ref<TextLabel> currentSpeedPrice;
    /// The speed step's price from each level. [Units: coins] [Limit: 3 entries at least, checked at load]
    std::vector<int> speedUpgradeLevelPrice;
    /// The speed level as last read.
    int speedUpgradeLevel = 0;
    Ref<Button> speedBuyButton;
    /// The helper's bag capacity. [Units: dung pieces]
    Ref<TextLabel> currentPoopText;
    Ref<GameObject> currentPoopIncreaseTextObject;
    Ref<TextLabel> currentPoopPrice;
    /// The bag step's price from each level. [Units: coins] [Limit: 3 entries at least, checked at load]
    std::vector<int> poopUpgradeLevelPrice;
    int poopUpgradeLevel = 0;
    Ref<Button> poopBuyButton;

    /// What each speed step adds to the helper's speed, and each bag step to its capacity.
    static constexpr int kSpeedStep = 1;
    static constexpr int kPoopStep = 5;

    void onEnabled() override;
    void triggerEnter(GameObject& other) override;
    void triggerExit(GameObject& other) override;

    /// The buy buttons' actions: the next step, when the balance covers it and the line is not at Max.
    void buySpeedUpgradeButtonClick();
    void buyPoopUpgradeButtonClick();
    /// Shrinks the panel away; also run when the keeper leaves the zone.
    void closeBtnClick();

  private:
    UpgradeOffer speedOffer();
    UpgradeOffer poopOffer();
    void refreshPanel();
};

} // namespace tz
