#pragma once
// A cage's upgrade shop, on the shop area in front of the cage (with its trigger volume). The keeper walking
// in opens a panel with the cage's level, its animal count, what a visitor pays there and the next price;
// each purchase adds an animal to the cage. After the second the shop shows "Max" and, once its panel has
// closed, the shop area is switched off for good. Everything shown is read from the cage's stored keys
// ("<cage name>_Level", "<cage name>_TotalNo") each time; the shop keeps no state of its own.
#include "platform/button.h"
#include "platform/component.h"
#include "platform/text_label.h"

#include <string>
#include <vector>

namespace tz {

class ZooCageController;

class ZooShopManager final : public Behaviour {
    TZ_COMPONENT(ZooShopManager)
  public:
    /// The panel, shown while the shop is open, and its frame, which grows in and shrinks out.
    Ref<GameObject> shopPanel;
    Ref<GameObject> shopPanelBg;
    /// "Level " and the level plus 1, or "Max".
    Ref<TextLabel> title;
    /// Elements of the panel hidden in the Max state.
    Ref<GameObject> fixedAnimalNo;
    Ref<GameObject> fixedCoinNo;
    /// The cage's animal count.
    Ref<TextLabel> currentTotalAnimal;
    /// What a visitor pays at the cage at the current level: level × 10 + 10. [Units: coins]
    Ref<TextLabel> currentPrice;
    /// The cage this shop upgrades; its object's name makes the stored keys.
    Ref<ZooCageController> zooCageController;
    /// The level read when the panel was last filled.
    int upgradeLevel = 0;
    /// The price of the upgrade from each level. [Units: coins] [Limit: 3 entries at least, checked at load]
    std::vector<int> upgradeLevelPrice;
    Ref<Button> buyButton;
    /// The next price on the button, or "Max"; green when affordable, red when not.
    Ref<TextLabel> buttonPrice;

    void created() override;
    void triggerEnter(GameObject& other) override;
    void triggerExit(GameObject& other) override;

    /// The buy button's action: the next upgrade, when the balance covers it and the cage is not at Max.
    void buyButtonClick();
    /// The panel's close action, also run when the keeper leaves the area.
    void closeBtnClick();

  private:
    /// Whether the cage exists and its bought flag (under its name) is 1.
    bool cageBought() const;
    int storedLevel() const;
    /// Writes the level, the animal count, the visitor's payment and the title from the stored keys.
    void fillPanel();
    /// The button line by affordability, and the Max state at the top level.
    void refreshButton();
    std::string key(const char* suffix) const;
};

} // namespace tz
