#include "economy/ZooShopManager.h"

#include "economy/CoinManager.h"
#include "economy/ShopPanel.h"
#include "frame/OptionalRefs.h"
#include "frame/StoredKeys.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/prefs.h"
#include "platform/type_builder.h"
#include "player/PlayerManager.h"
#include "zoo/ZooCageController.h"

#include <optional>

namespace tz {

TZ_REGISTER_TYPE(ZooShopManager,
                 TZ_FIELD(shopPanel) TZ_FIELD(shopPanelBg) TZ_FIELD(title) TZ_FIELD(fixedAnimalNo)
                     TZ_FIELD(fixedCoinNo) TZ_FIELD(currentTotalAnimal) TZ_FIELD(currentPrice)
                         TZ_FIELD(zooCageController) TZ_FIELD(upgradeLevel) TZ_FIELD(upgradeLevelPrice)
                             TZ_MIN_ENTRIES(kUpgradePriceCount) TZ_FIELD(buyButton) TZ_FIELD(buttonPrice)
                                 TZ_METHOD(buyButtonClick) TZ_METHOD(closeBtnClick))

namespace {

bool tutorialDone() {
    return prefs().getInt(keys::TutorialDone.name, keys::TutorialDone.fallback) == 1;
}

void hide(const Ref<GameObject>& object) {
    if (object)
        object->setActive(false);
}

} // namespace

std::string ZooShopManager::key(const char* suffix) const {
    return zooCageController->gameObject()->name + suffix;
}

// A shop never sells animals for a cage that is not bought. The level could see to it by its layout (the
// shop area reachable only once the cage is bought), but the behaviour checks the cage's flag itself: a
// shop of a cage not bought neither opens nor sells, whatever the level's layout.
bool ZooShopManager::cageBought() const {
    return zooCageController && prefs().getInt(zooCageController->gameObject()->name, 0) == 1;
}

int ZooShopManager::storedLevel() const {
    return zooCageController ? prefs().getInt(key("_Level"), 0) : 0;
}

void ZooShopManager::created() {
    if (storedLevel() >= kMaxUpgradeLevel)
        gameObject()->setActive(false);
}

void ZooShopManager::fillPanel() {
    upgradeLevel = storedLevel();
    setText(currentPrice, std::to_string(upgradeLevel * 10 + 10));
    setText(currentTotalAnimal, std::to_string(prefs().getInt(key("_TotalNo"), 0) + 1));
    // The button's price is written with its colour by refreshButton, which always follows.
    setText(title, "Level " + std::to_string(upgradeLevel + 1));
}

void ZooShopManager::refreshButton() {
    showUpgrade(buttonPrice.get(), buyButton.get(), upgradeLevelPrice, upgradeLevel);
    if (storedLevel() < kMaxUpgradeLevel)
        return;
    setText(title, "Max");
    hide(fixedAnimalNo);
    hide(fixedCoinNo);
}

void ZooShopManager::triggerEnter(GameObject& other) {
    if (!tutorialDone() || other.tag != "Player")
        return;
    if (const PlayerManager* keeper = other.getComponent<PlayerManager>(); keeper && keeper->zooController)
        return; // the keeper is inside a cage
    if (!cageBought())
        return;
    fillPanel();
    openPanel(shopPanel.get(), shopPanelBg.get());
    refreshButton();
}

void ZooShopManager::triggerExit(GameObject& other) {
    if (tutorialDone() && other.tag == "Player")
        closeBtnClick();
}

void ZooShopManager::buyButtonClick() {
    if (!cageBought())
        return;
    const std::optional<int> price = upgradePrice(upgradeLevelPrice, upgradeLevel);
    if (!price || !affordable(*price))
        return;
    if (storedLevel() + 1 <= kMaxUpgradeLevel) {
        playSound(Sound::Purchase);
        prefs().setInt(key("_TotalNo"), prefs().getInt(key("_TotalNo"), 0) + 1);
        prefs().setInt(key("_Level"), storedLevel() + 1);
        if (CoinManager::_instance)
            CoinManager::_instance->deductCoin(-*price); // the price of the level before this purchase
        fillPanel();
        zooCageController->unlockAnimal();
    }
    refreshButton();
}

void ZooShopManager::closeBtnClick() {
    const Ref<ZooShopManager> self = this;
    closePanel(shopPanel.get(), shopPanelBg.get(), [self] {
        if (self && self->storedLevel() >= kMaxUpgradeLevel)
            self->gameObject()->setActive(false);
    });
}

} // namespace tz
