/*
 * Builds both upgrade lines as UpgradeOffer values on demand and hands them to shared functions
 * that draw and sell them. speedOffer and poopOffer bundle a line's stored keys, defaults, prices
 * and widgets, so refreshing and buying work from the same description. The panel is refilled on
 * enabling and on the keeper's entry, and nothing is drawn or sold while helper is unset.
 */
#include "helpers/HelperShopUpgrade.h"

#include "economy/ShopPanel.h"
#include "frame/StoredKeys.h"
#include "helpers/HelperScript.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/prefs.h"
#include "platform/type_builder.h"

#include <string>

namespace tz {

TZ_REGISTER_TYPE(HelperShopUpgrade,
                 TZ_REQUIRED_FIELD(helper) TZ_FIELD(shopPanel) TZ_FIELD(shopPanelBg)
                     TZ_FIELD(currentSpeedText) TZ_FIELD(currentSpeedIncreaseTextObject)
                         TZ_FIELD(currentSpeedPrice) TZ_FIELD(speedUpgradeLevelPrice)
                             TZ_MIN_ENTRIES(kUpgradePriceCount) TZ_FIELD(speedUpgradeLevel)
                                 TZ_FIELD(speedBuyButton) TZ_FIELD(currentPoopText)
                                     TZ_FIELD(currentPoopIncreaseTextObject) TZ_FIELD(currentPoopPrice)
                                         TZ_FIELD(poopUpgradeLevelPrice) TZ_MIN_ENTRIES(kUpgradePriceCount)
                                             TZ_FIELD(poopUpgradeLevel) TZ_FIELD(poopBuyButton)
                                                 TZ_METHOD(buySpeedUpgradeButtonClick)
                                                     TZ_METHOD(buyPoopUpgradeButtonClick)
                                                         TZ_METHOD(closeBtnClick))

namespace {

/// A fresh helper's speed and capacity, as the helper itself reads them.
constexpr int kDefaultSpeed = 4;
constexpr int kDefaultCapacity = 5;

bool actsFor(const GameObject& other) {
    return prefs().getInt(keys::TutorialDone.name, keys::TutorialDone.fallback) == 1 && other.tag == "Player";
}

} // namespace

// The helper object's name prefixes both keys, so one named Helper1 keeps its level under
// Helper1_SpeedUpdate_Level; renaming the object would detach it from its saved upgrades. The
// empty name only avoids dereferencing an unset helper, and the callers return before that case
// arises.
UpgradeOffer HelperShopUpgrade::speedOffer() {
    const std::string name = helper ? helper->gameObject()->name : std::string();
    return {name + "_SpeedUpdate_Level",
            name + "_CurrentSpeed",
            kDefaultSpeed,
            kSpeedStep,
            speedUpgradeLevelPrice,
            speedUpgradeLevel,
            currentSpeedText.get(),
            currentSpeedPrice.get(),
            speedBuyButton.get(),
            currentSpeedIncreaseTextObject.get()};
}

// Capacity starts at 5 and grows by kPoopStep, so two steps take it from 5 to 10 and then 15.
UpgradeOffer HelperShopUpgrade::poopOffer() {
    const std::string name = helper ? helper->gameObject()->name : std::string();
    return {name + "_PoopUpdate_Level", name + "_MaxDung",
            kDefaultCapacity,           kPoopStep,
            poopUpgradeLevelPrice,      poopUpgradeLevel,
            currentPoopText.get(),      currentPoopPrice.get(),
            poopBuyButton.get(),        currentPoopIncreaseTextObject.get()};
}

void HelperShopUpgrade::refreshPanel() {
    if (!helper)
        return;
    for (const UpgradeOffer& line : {speedOffer(), poopOffer()}) {
        if (line.valueLabel)
            line.valueLabel->text = std::to_string(line.storedValue());
        // The write goes through the offer to this component's own level member, although the
        // offer itself is a const temporary.
        line.levelField = line.storedLevel();
        refreshOffer(line);
    }
}

void HelperShopUpgrade::onEnabled() {
    refreshPanel();
}

void HelperShopUpgrade::triggerEnter(GameObject& other) {
    if (actsFor(other))
        refreshPanel();
}

void HelperShopUpgrade::triggerExit(GameObject& other) {
    if (actsFor(other))
        closeBtnClick();
}

void HelperShopUpgrade::buySpeedUpgradeButtonClick() {
    if (!helper)
        return;
    // The line being bought goes first and the other second, so swapping them would sell the wrong
    // upgrade. Only a purchase that went through re-applies the speed.
    if (buyOffer(speedOffer(), poopOffer()))
        helper->setSpeed();
}

void HelperShopUpgrade::buyPoopUpgradeButtonClick() {
    if (!helper)
        return;
    buyOffer(poopOffer(), speedOffer());
}

void HelperShopUpgrade::closeBtnClick() {
    closePanel(shopPanel.get(), shopPanelBg.get());
}

} // namespace tz
