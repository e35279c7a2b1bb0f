#pragma once
// The panel that hires helper keepers, one per level: three slots, one per helper and its pair of cages. A
// slot stays locked until a cage of its pair is bought, shows its price (green and on when affordable, red
// and off when not) and, once its helper is hired, an upgrade button. Buying a slot hires its helper where
// the keeper stands. Every refresh rebuilds the slots from the stored progress.
#include "platform/button.h"
#include "platform/component.h"
#include "platform/text_label.h"

#include <string>

namespace tz {

class HelperScript;

class HelperHireUIManager final : public Behaviour {
    TZ_COMPONENT(HelperHireUIManager)
  public:
    /// The panel: set by the first one created.
    static inline Ref<HelperHireUIManager> _instance;

    /// The panel that the close action hides.
    Ref<GameObject> shopBg;

    Ref<HelperScript> helperScript_1;
    Ref<GameObject> helperScript_1_UpgradeBtn;
    /// The names of slot 1's pair of cages: the keys of their bought flags.
    std::string zooCageName_1;
    std::string zooCageName_2;
    /// Shown over slot 1 while neither cage of its pair is bought; it takes the taps meant for the slot.
    Ref<GameObject> helperScript_1_lockBtn;
    /// [Units: coins]
    int price = 0;
    Ref<TextLabel> priceHelperText;
    Ref<Button> priceBtn;

    Ref<HelperScript> helperScript_2;
    Ref<GameObject> helperScript_2_UpgradeBtn;
    std::string zooCageName_3;
    std::string zooCageName_4;
    Ref<GameObject> helperScript_2_lockBtn;
    int price_1 = 0;
    Ref<TextLabel> priceHelperText_1;
    Ref<Button> priceBtn_1;

    Ref<HelperScript> helperScript_3;
    Ref<GameObject> helperScript_3_UpgradeBtn;
    std::string zooCageName_5;
    std::string zooCageName_6;
    Ref<GameObject> helperScript_3_lockBtn;
    int price_2 = 0;
    Ref<TextLabel> priceHelperText_2;
    Ref<Button> priceBtn_2;

    void created() override;
    void started() override;

    /// Rebuilds the three slots: upgrade buttons of hired helpers, locks, prices and their colours.
    void setHelperManager();
    /// A slot's buy button (slot 1, 2 or 3): hires its helper at the keeper's position.
    void buyBtnClick(int zooNo);
    /// The close button: shrinks `shopPanelBg`, then hides the panel and gives the frame its full size back.
    void closeBtnClick(GameObject* shopPanelBg);

  private:
    /// One slot's fields.
    struct Slot {
        Ref<HelperScript>& helper;
        Ref<GameObject>& upgradeButton;
        const std::string& firstCage;
        const std::string& secondCage;
        Ref<GameObject>& lock;
        int price;
        Ref<TextLabel>& priceLabel;
        Ref<Button>& buyButton;
    };
    Slot slot(int zooNo);
};

} // namespace tz
