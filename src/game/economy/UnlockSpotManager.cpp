#include "economy/UnlockSpotManager.h"

#include "economy/CoinManager.h"
#include "economy/UnlockPrice.h"
#include "frame/GameManager.h"
#include "frame/StoredKeys.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/type_builder.h"
#include "zoo/ZooCageController.h"

#include <string>

namespace tz {

TZ_REGISTER_TYPE(UnlockSpotManager, TZ_FIELD(priceText) TZ_FIELD(objToUnlock) TZ_FIELD(priceCoins)
                                        TZ_FIELD(totalCoins) TZ_METHOD(TestFunction))

namespace {

constexpr const char* kDrainCall = "TestFunction";

int balance() {
    return prefs().getInt(keys::TotalCoins.name, keys::TotalCoins.fallback);
}

} // namespace

void UnlockSpotManager::started() {
    const int flag = prefs().getInt(unlock::boughtKey(*gameObject()), 0);
    if (flag == 1)
        gameObject()->setActive(false);
    else if (flag == 0)
        gameObject()->setActive(true);
    priceCoins = prefs().getInt(unlock::remainingPriceKey(*gameObject()), priceCoins);
    if (priceText)
        priceText->text = std::to_string(priceCoins);
}

void UnlockSpotManager::triggerEnter(GameObject& other) {
    if (other.tag == "Player")
        UnlockFromTotalCoins(true);
}

void UnlockSpotManager::triggerExit(GameObject& other) {
    if (other.tag == "Player")
        UnlockFromTotalCoins(false);
}

void UnlockSpotManager::UnlockFromTotalCoins(bool isRun) {
    totalCoins = balance();
    if (totalCoins > 0 && isRun) {
        // Standing on the spot with a second volume keeps the one draining call going.
        if (!isInvoking(kDrainCall))
            invokeRepeating(kDrainCall, unlock::kFirstStep, unlock::kStepPeriod);
        return;
    }
    cancelInvoke(kDrainCall);
}

void UnlockSpotManager::TestFunction() {
    GameObject& self = *gameObject();
    if (priceCoins <= 0) {
        // Bought one step after the price reached 0.
        playSound(Sound::Purchase);
        priceCoins = 0;
        prefs().setInt(unlock::remainingPriceKey(self), 0);
        prefs().setInt(unlock::boughtKey(self), 1);
        if (objToUnlock) {
            // The flag goes first: a cage set up by its activation reads its animals from it.
            prefs().setInt(unlock::boughtKey(*objToUnlock), 1);
            objToUnlock->setActive(true);
            if (ZooCageController* cage = objToUnlock->getComponent<ZooCageController>())
                cage->setZooData();
        }
        cancelInvoke(kDrainCall);
        self.scene().destroy(&self);
        return;
    }

    const int coins = balance();
    if (coins < unlock::kStepCoins) {
        // No step on credit: draining stops with the remaining price kept for the next visit.
        prefs().setInt(unlock::remainingPriceKey(self), priceCoins);
        cancelInvoke(kDrainCall);
        return;
    }
    // A price that is no multiple of 5 is overpaid by up to 4 coins on its last step.
    playSound(Sound::PriceStep);
    prefs().setInt(unlock::remainingPriceKey(self), priceCoins - unlock::kStepCoins);
    priceCoins = prefs().getInt(unlock::remainingPriceKey(self), 0);
    if (priceText)
        priceText->text = std::to_string(priceCoins);
    CoinManager::payUnshown(unlock::kStepCoins);
    totalCoins = balance();
    if (GameManager::_instance && GameManager::_instance->totalCoinstxt)
        GameManager::_instance->totalCoinstxt->text = std::to_string(balance());
}

} // namespace tz
