/*
 * Ties the keeper's two upgrades, walking speed and bag capacity, to one panel that opens and
 * closes with the trigger volume. Each upgrade is described by an offer assembled on demand from
 * its storage keys, step, prices and widgets, and shared functions fill or buy whichever offer
 * they are handed. Levels and values are read back from the preferences on entry, so the panel
 * shows what is stored rather than what an earlier visit left behind. The area reacts to the
 * keeper only once the stored tutorial flag is 1.
 */
#include "player/PlayerShopUpdate.h"

#include "economy/ShopPanel.h"
#include "frame/OptionalRefs.h"
#include "frame/StoredKeys.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/prefs.h"
#include "platform/type_builder.h"
#include "tutorial/TutorialManager.h"

#include <charconv>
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

bool tutorialDone() {
    return prefs().getInt(keys::TutorialDone.name, keys::TutorialDone.fallback) == 1;
}

/// The shortest text that reads back as `value`: "3" for 3.0, "2.5" for 2.5.
std::string shortest(float value) {
    // The shortest form of a float fits easily in 32 characters, so the conversion cannot run out
    // of room. to_chars writes no terminating zero, which is why the string ends at the returned
    // pointer.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

} // namespace

UpgradeOffer PlayerShopUpdate::speedOffer() {
    // The speed factor as a purchase reads and writes it: a whole number.
    return {keys::PlayerSpeedUpdate_Level.name,
            keys::PlayerCurrentSpeed.name,
            static_cast<int>(keys::PlayerCurrentSpeed.fallback),
            kSpeedStep,
            speedUpgradeLevelPrice,
            speedUpgradeLevel,
            currentSpeedText.get(),
            currentSpeedPrice.get(),
            speedBuyButton.get(),
            currentSpeedIncreaseTextObject.get()};
}

UpgradeOffer PlayerShopUpdate::poopOffer() {
    return {keys::PlayerPoopUpdate_Level.name,
            keys::MaxDungCollect.name,
            keys::MaxDungCollect.fallback,
            kPoopStep,
            poopUpgradeLevelPrice,
            poopUpgradeLevel,
            currentPoopText.get(),
            currentPoopPrice.get(),
            poopBuyButton.get(),
            currentPoopIncreaseTextObject.get()};
}

void PlayerShopUpdate::triggerEnter(GameObject& other) {
    if (!tutorialDone() || other.tag != "Player")
        return;
    // isComplete is not the stored flag: when the tutorial was finished in this run it stays false
    // until this first visit. stopTutorial() also cancels the pending hint, so walking in 10 s
    // after the finish means the arrow due at 15 s never appears.
    if (TutorialManager::_instance && !TutorialManager::isComplete)
        TutorialManager::_instance->stopTutorial();

    // Each offer's price line is written, with its colour, by refreshOffer.
    const UpgradeOffer speed = speedOffer();
    // Read as a float, unlike in a purchase, so a stored 2.5 is shown as "2.5" and not cut to 2.
    setText(currentSpeedText,
            shortest(prefs().getFloat(keys::PlayerCurrentSpeed.name, keys::PlayerCurrentSpeed.fallback)));
    // levelField refers to speedUpgradeLevel, so assigning through the const offer updates the
    // component's own field.
    speed.levelField = speed.storedLevel();
    refreshOffer(speed);

    const UpgradeOffer bag = poopOffer();
    setText(currentPoopText, std::to_string(bag.storedValue()));
    bag.levelField = bag.storedLevel();
    openPanel(shopPanel.get(), shopPanelBg.get());
    refreshOffer(bag);
}

void PlayerShopUpdate::triggerExit(GameObject& other) {
    if (tutorialDone() && other.tag == "Player")
        closeBtnClick();
}

void PlayerShopUpdate::buySpeedUpgradeButtonClick() {
    // The offer being bought goes first and the other one second; swapping them would buy the
    // wrong upgrade.
    buyOffer(speedOffer(), poopOffer());
}

void PlayerShopUpdate::buyPoopUpgradeButtonClick() {
    buyOffer(poopOffer(), speedOffer());
}

void PlayerShopUpdate::closeBtnClick() {
    closePanel(shopPanel.get(), shopPanelBg.get());
}

} // namespace tz
