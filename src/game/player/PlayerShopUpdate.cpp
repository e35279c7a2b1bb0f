#include "player/PlayerShopUpdate.h"

#include "economy/CoinManager.h"
#include "economy/ShopPanel.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/prefs.h"
#include "platform/type_builder.h"
#include "tutorial/TutorialManager.h"

#include <charconv>
#include <optional>
#include <string>

namespace tz {

TZ_REGISTER_TYPE(PlayerShopUpdate,
                 TZ_FIELD(shopPanel) TZ_FIELD(shopPanelBg) TZ_FIELD(currentSpeedText)
                     TZ_FIELD(currentSpeedIncreaseTextObject) TZ_FIELD(currentSpeedPrice)
                         TZ_FIELD(speedUpgradeLevelPrice) TZ_MIN_ENTRIES(kUpgradePriceCount)
                             TZ_FIELD(speedUpgradeLevel) TZ_FIELD(speedBuyButton) TZ_FIELD(currentPoopText)
                                 TZ_FIELD(currentPoopIncreaseTextObject) TZ_FIELD(currentPoopPrice)
                                     TZ_FIELD(poopUpgradeLevelPrice) TZ_MIN_ENTRIES(kUpgradePriceCount)
                                         TZ_FIELD(poopUpgradeLevel) TZ_FIELD(poopBuyButton)
                                             TZ_METHOD(buySpeedUpgradeButtonClick)
                                                 TZ_METHOD(buyPoopUpgradeButtonClick)
                                                     TZ_METHOD(closeBtnClick))

namespace {

/// The speed factor as a purchase reads and writes it: a whole number.
constexpr keys::IntKey kWholeSpeed{keys::PlayerCurrentSpeed.name,
                                   static_cast<int>(keys::PlayerCurrentSpeed.fallback)};

bool tutorialDone() {
    return prefs().getInt(keys::TutorialDone.name, keys::TutorialDone.fallback) == 1;
}

int stored(keys::IntKey key) {
    return prefs().getInt(key.name, key.fallback);
}

void setText(const Ref<TextLabel>& label, std::string text) {
    if (label)
        label->text = std::move(text);
}

/// The shortest text that reads back as `value`: "3" for 3.0, "2.5" for 2.5.
std::string shortest(float value) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

} // namespace

PlayerShopUpdate::Offer PlayerShopUpdate::speedOffer() {
    return {keys::PlayerSpeedUpdate_Level,
            kWholeSpeed,
            kSpeedStep,
            speedUpgradeLevelPrice,
            speedUpgradeLevel,
            currentSpeedText,
            currentSpeedPrice,
            speedBuyButton,
            currentSpeedIncreaseTextObject};
}

PlayerShopUpdate::Offer PlayerShopUpdate::poopOffer() {
    return {keys::PlayerPoopUpdate_Level,
            keys::MaxDungCollect,
            kPoopStep,
            poopUpgradeLevelPrice,
            poopUpgradeLevel,
            currentPoopText,
            currentPoopPrice,
            poopBuyButton,
            currentPoopIncreaseTextObject};
}

void PlayerShopUpdate::refresh(const Offer& offer) {
    showUpgrade(offer.priceLabel.get(), offer.button.get(), offer.prices, offer.levelField);
    if (stored(offer.level) >= kMaxUpgradeLevel && offer.element)
        offer.element->setActive(false);
}

void PlayerShopUpdate::triggerEnter(GameObject& other) {
    if (!tutorialDone() || other.tag != "Player")
        return;
    if (TutorialManager::_instance && !TutorialManager::isComplete)
        TutorialManager::_instance->stopTutorial();

    // Each offer's price line is written, with its colour, by refresh.
    const Offer speed = speedOffer();
    setText(currentSpeedText,
            shortest(prefs().getFloat(keys::PlayerCurrentSpeed.name, keys::PlayerCurrentSpeed.fallback)));
    speed.levelField = stored(speed.level);
    refresh(speed);

    const Offer bag = poopOffer();
    setText(currentPoopText, std::to_string(stored(bag.value)));
    bag.levelField = stored(bag.level);
    openPanel(shopPanel.get(), shopPanelBg.get());
    refresh(bag);
}

void PlayerShopUpdate::triggerExit(GameObject& other) {
    if (tutorialDone() && other.tag == "Player")
        closeBtnClick();
}

void PlayerShopUpdate::buy(const Offer& bought, const Offer& other) {
    const std::optional<int> price = upgradePrice(bought.prices, bought.levelField);
    if (!price || !affordable(*price))
        return;
    if (stored(bought.level) + 1 <= kMaxUpgradeLevel) {
        playSound(Sound::Purchase);
        prefs().setInt(bought.level.name, stored(bought.level) + 1);
        prefs().setInt(bought.value.name, stored(bought.value) + bought.step);
        if (CoinManager::_instance)
            CoinManager::_instance->deductCoin(-*price); // the price of the level before this purchase
        bought.levelField = stored(bought.level);
        setText(bought.valueLabel, std::to_string(stored(bought.value)));
    }
    // The balance has changed for both offers.
    refresh(bought);
    refresh(other);
}

void PlayerShopUpdate::buySpeedUpgradeButtonClick() {
    buy(speedOffer(), poopOffer());
}

void PlayerShopUpdate::buyPoopUpgradeButtonClick() {
    buy(poopOffer(), speedOffer());
}

void PlayerShopUpdate::closeBtnClick() {
    closePanel(shopPanel.get(), shopPanelBg.get());
}

} // namespace tz
