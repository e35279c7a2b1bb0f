/*
 * Sells and shows upgrade lines whose level and value are kept in prefs. buyOffer tries one step
 * through sellStep, then refreshes both lines even when nothing sold. levelField picks the price
 * while the stored level enforces the cap.
 */
#include "economy/UpgradeOffer.h"

#include "economy/CoinManager.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/prefs.h"

#include <optional>

namespace tz {

int UpgradeOffer::storedLevel() const {
    return prefs().getInt(levelKey, 0);
}

int UpgradeOffer::storedValue() const {
    return prefs().getInt(valueKey, valueFallback);
}

void refreshOffer(const UpgradeOffer& offer) {
    showUpgrade(offer.priceLabel, offer.button, offer.prices, offer.levelField);
    if (offer.storedLevel() >= kMaxUpgradeLevel && offer.element)
        offer.element->setActive(false);
}

namespace {

bool sellStep(const UpgradeOffer& offer) {
    const std::optional<int> price = upgradePrice(offer.prices, offer.levelField);
    // At stored level 1 the step to 2 passes; at 2 it is refused, although index 2 holds a price.
    if (!price || !affordable(*price) || offer.storedLevel() + 1 > kMaxUpgradeLevel)
        return false;
    playSound(Sound::Purchase);
    prefs().setInt(offer.levelKey, offer.storedLevel() + 1);
    prefs().setInt(offer.valueKey, offer.storedValue() + offer.step);
    if (CoinManager::_instance)
        CoinManager::_instance->deductCoin(-*price); // the price of the level before this purchase
    // levelField is a reference, so this updates the shop's own field through the const offer
    // before buyOffer refreshes the line.
    offer.levelField = offer.storedLevel();
    if (offer.valueLabel)
        offer.valueLabel->text = std::to_string(offer.storedValue());
    return true;
}

} // namespace

bool buyOffer(const UpgradeOffer& bought, const UpgradeOffer& other) {
    const bool sold = sellStep(bought);
    refreshOffer(bought);
    refreshOffer(other);
    return sold;
}

} // namespace tz
