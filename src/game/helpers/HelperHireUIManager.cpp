/*
 * Drives three hire slots through one code path: slot() maps a number to that slot's separate
 * fields, and the refresh and the purchase work on the result. The refresh derives locks and
 * upgrade buttons from stored flags, so it can be repeated at will. A purchase goes to the slot's
 * HelperScript, which stores the hire, takes the coins and calls the refresh back.
 */
#include "helpers/HelperHireUIManager.h"

#include "economy/ShopPanel.h"
#include "helpers/HelperScript.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/prefs.h"
#include "platform/type_builder.h"
#include "player/PlayerManager.h"

#include <array>

namespace tz {

TZ_REGISTER_TYPE(HelperHireUIManager,
                 TZ_FIELD(shopBg) TZ_FIELD(helperScript_1) TZ_FIELD(helperScript_1_UpgradeBtn)
                     TZ_FIELD(zooCageName_1) TZ_FIELD(zooCageName_2) TZ_FIELD(helperScript_1_lockBtn)
                         TZ_FIELD(price) TZ_FIELD(priceHelperText) TZ_FIELD(priceBtn) TZ_FIELD(helperScript_2)
                             TZ_FIELD(helperScript_2_UpgradeBtn) TZ_FIELD(zooCageName_3)
                                 TZ_FIELD(zooCageName_4) TZ_FIELD(helperScript_2_lockBtn) TZ_FIELD(price_1)
                                     TZ_FIELD(priceHelperText_1) TZ_FIELD(priceBtn_1) TZ_FIELD(helperScript_3)
                                         TZ_FIELD(helperScript_3_UpgradeBtn) TZ_FIELD(zooCageName_5)
                                             TZ_FIELD(zooCageName_6) TZ_FIELD(helperScript_3_lockBtn)
                                                 TZ_FIELD(price_2) TZ_FIELD(priceHelperText_2)
                                                     TZ_FIELD(priceBtn_2) TZ_METHOD(buyBtnClick)
                                                         TZ_METHOD(closeBtnClick))

namespace {

constexpr std::array kSlots = {1, 2, 3};

// A cage's bought flag is stored under its bare name; a missing key counts as not bought.
bool bought(const std::string& cageName) {
    return prefs().getInt(cageName, 0) == 1;
}

} // namespace

// The result refers to this panel's own fields, except for the price, which is copied; use it only
// while the panel exists. Any number other than 1 or 2 yields slot 3, so callers check the range
// first.
HelperHireUIManager::Slot HelperHireUIManager::slot(int zooNo) {
    switch (zooNo) {
    case 1:
        return {
            helperScript_1, helperScript_1_UpgradeBtn, zooCageName_1, zooCageName_2, helperScript_1_lockBtn,
            price,          priceHelperText,           priceBtn};
    case 2:
        return {
            helperScript_2, helperScript_2_UpgradeBtn, zooCageName_3, zooCageName_4, helperScript_2_lockBtn,
            price_1,        priceHelperText_1,         priceBtn_1};
    default:
        return {
            helperScript_3, helperScript_3_UpgradeBtn, zooCageName_5, zooCageName_6, helperScript_3_lockBtn,
            price_2,        priceHelperText_2,         priceBtn_2};
    }
}

void HelperHireUIManager::created() {
    if (!_instance)
        _instance = this;
}

void HelperHireUIManager::started() {
    setHelperManager();
}

// HelperScript::hire calls this after setting the hired flag and charging the price, so the new
// state shows at once.
void HelperHireUIManager::setHelperManager() {
    for (int zooNo : kSlots) {
        const Slot s = slot(zooNo);
        // The hired flag is stored under the helper object's name. The button is only ever
        // switched on here.
        if (s.helper && s.upgradeButton && prefs().getInt(s.helper->gameObject()->name, 0) == 1)
            s.upgradeButton->setActive(true);
    }
    for (int zooNo : kSlots) {
        const Slot s = slot(zooNo);
        // One bought cage is enough to unlock: flags 1 and 0 give false and true, so the lock is
        // hidden.
        if (s.lock)
            s.lock->setActive(!bought(s.firstCage) && !bought(s.secondCage));
    }
    for (int zooNo : kSlots) {
        const Slot s = slot(zooNo);
        showPrice(s.priceLabel.get(), s.buyButton.get(), s.price);
    }
}

void HelperHireUIManager::buyBtnClick(int zooNo) {
    if (zooNo < 1 || zooNo > 3)
        return;
    const Slot s = slot(zooNo);
    // A slot under its lock is not for sale, however the click reached it.
    if (!s.helper || !PlayerManager::_instance || (s.lock && s.lock->activeSelf()))
        return;
    // The helper itself refuses when it is already hired or the price is not affordable, so this
    // call may change nothing.
    s.helper->hireHelperNewPrice(s.price, PlayerManager::_instance->gameObject()->position());
}

void HelperHireUIManager::closeBtnClick(GameObject* shopPanelBg) {
    // The callback runs once the shrink ends, so it keeps a Ref and tests it again before
    // restoring the scale.
    const Ref<GameObject> frame = shopPanelBg;
    closePanel(shopBg.get(), shopPanelBg, [frame] {
        if (frame)
            frame->setLocalScale(glm::vec3(1.0f));
    });
}

} // namespace tz
