#include "economy/TileManager.h"

#include "economy/CoinManager.h"
#include "economy/UnlockPrice.h"
#include "frame/GameManager.h"
#include "frame/OptionalRefs.h"
#include "frame/StoredKeys.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/type_builder.h"
#include "player/PlayerManager.h"
#include "tutorial/TutorialManager.h"
#include "visitors/CustomerManager.h"
#include "zoo/ZooCageController.h"

#include <string>

namespace tz {

TZ_REGISTER_TYPE(TileManager,
                 TZ_FIELD(lockedObject) TZ_FIELD(unlockedObject) TZ_FIELD(collider) TZ_FIELD(zooCage)
                     TZ_FIELD(isActive) TZ_FIELD(PriceVal) TZ_FIELD(PriceValText) TZ_FIELD(cubeList)
                         TZ_FIELD(unlockCubeParticle) TZ_FIELD(ease_Type) TZ_FIELD(zooEntry)
                             TZ_FIELD(zOffsetPlayer) TZ_FIELD(popupAnim) TZ_FIELD(helperColliderObject)
                                 TZ_FIELD(currentCoin) TZ_METHOD(unlockAll) TZ_METHOD(btnClick)
                                     TZ_METHOD(MoneyDecreasement))

namespace {

constexpr const char* kDrainCall = "MoneyDecreasement";
/// Where the cubes' bounce starts: after a purchase, and after a click. [Units: local scale]
constexpr glm::vec3 kBoughtCubeScale{0.75f};
constexpr glm::vec3 kClickedCubeScale{0.9f};
/// How long a cube takes to grow back to full size. [Units: s]
constexpr float kCubeBounce = 0.3f;

int balance() {
    return prefs().getInt(keys::TotalCoins.name, keys::TotalCoins.fallback);
}

int tutorialDone() {
    return prefs().getInt(keys::TutorialDone.name, keys::TutorialDone.fallback);
}

bool tutorialRunning() {
    return tutorialDone() == 0;
}

void enable(const Ref<BoxCollider>& collider, bool enabled) {
    if (collider)
        collider->setEnabled(enabled);
}

/// The start-up label follows the stored balance at every payment.
void refreshStartUpLabel() {
    if (GameManager::_instance && GameManager::_instance->totalCoinstxt)
        GameManager::_instance->totalCoinstxt->text = std::to_string(balance());
}

/// One step of the price taking coins.
void pay(int coins) {
    playSound(Sound::PriceStep);
    if (CoinManager::_instance)
        CoinManager::_instance->deductCoin(-coins);
    refreshStartUpLabel();
}

} // namespace

void TileManager::created() {
    if (!collider) {
        for (const auto& component : gameObject()->components()) {
            auto* box = dynamic_cast<BoxCollider*>(component.get());
            if (box && box->isTrigger) {
                collider = box;
                break;
            }
        }
    }
    popupAnim = lockedObject ? lockedObject->getComponent<NamedAnimation>() : nullptr;
}

void TileManager::started() {
    // A tile is invisible until it is made available; one the tutorial made available before this start
    // stays shown.
    if (!isActive) {
        show(unlockedObject, false);
        show(lockedObject, false);
    }
    if (helperColliderObject && prefs().getInt(helperColliderObject->name, 0) == 1)
        helperColliderObject->setActive(true);
    if (tutorialDone() == 1)
        unlockAll();
}

void TileManager::unlockAll() {
    isActive = true;
    if (!bought()) {
        if (PriceValText)
            PriceValText->text = std::to_string(storedRemainingPrice(PriceVal));
        show(unlockedObject, false);
        show(lockedObject, true);
        enable(collider, true);
        return;
    }
    show(unlockedObject, true);
    if (zooCage)
        zooCage->setZooData();
    show(lockedObject, false);
    enable(collider, false);
    // Each call adds the entry: a tile made available again (at the tutorial's end) lists it once more.
    addZooEntry();
}

void TileManager::triggerEnter(GameObject& other) {
    if (other.tag != "Player" || !isActive || !lockedObject || !lockedObject->activeSelf())
        return;
    if (balance() <= 0) {
        disablePopup();
        logLine("Not Enough Coins");
        return;
    }
    currentCoin = storedRemainingPrice(PriceVal);
    if (popupAnim)
        popupAnim->setEnabled(true);
    // Standing on the tile with a second volume keeps the one draining call going.
    if (!isInvoking(kDrainCall))
        invokeRepeating(kDrainCall, unlock::kFirstStep, unlock::kStepPeriod);
}

void TileManager::triggerExit(GameObject& other) {
    if (other.tag != "Player" || !isActive)
        return;
    disablePopup();
    cancelInvoke(kDrainCall);
}

void TileManager::MoneyDecreasement() {
    const int coins = balance();
    const int remaining = currentCoin;

    if (remaining <= 0) {
        // Nothing left to pay when the step begins: bought without a bounce.
        moveKeeperIfUpgradeTile();
        markBought();
        unlockCage();
        if (CustomerManager::_instance)
            CustomerManager::_instance->setupCharacterAI();
        if (tutorialRunning() && TutorialManager::_instance)
            TutorialManager::_instance->setNextTut();
        addZooEntry();
        cancelInvoke(kDrainCall);
        return;
    }

    if (coins >= unlock::kStepCoins) {
        storeRemainingPrice(remaining - unlock::kStepCoins);
        pay(unlock::kStepCoins);
        if (balance() <= 0 && currentCoin >= 1)
            stopDraining();
        if (currentCoin > 0)
            return;
        // The last step takes a whole 5: a price that is no multiple of 5 is overpaid by up to 4 coins.
        moveKeeperIfUpgradeTile();
        disablePopup();
        markBought();
        unlockCage();
        for (const Ref<GameObject>& cube : cubeList)
            if (cube)
                cube->setLocalScale(kBoughtCubeScale);
        if (CustomerManager::_instance)
            CustomerManager::_instance->setupCharacterAI();
        addZooEntry();
        if (tutorialRunning() && TutorialManager::_instance)
            TutorialManager::_instance->setNextTut();
        cubeAnimation();
        cancelInvoke(kDrainCall);
        return;
    }

    if (coins < 0) {
        // A debt (made elsewhere) is not paid in: the price stays as it is and draining stops.
        stopDraining();
        return;
    }
    if (remaining <= coins)
        return; // a balance below 5 that covers the rest waits: the last step takes a whole 5
    storeRemainingPrice(remaining - coins);
    pay(coins);
    stopDraining();
}

void TileManager::btnClick() {
    for (const Ref<GameObject>& cube : cubeList)
        if (cube)
            cube->setLocalScale(kClickedCubeScale);
    cubeAnimation();
}

void TileManager::cubeAnimation() {
    Tweens& tweens = gameObject()->scene().tweens();
    for (size_t i = 0; i < cubeList.size(); ++i) {
        if (i < unlockCubeParticle.size() && unlockCubeParticle[i])
            unlockCubeParticle[i]->play();
        if (cubeList[i])
            tweens.scale(*cubeList[i], glm::vec3(1.0f), kCubeBounce, ease_Type);
    }
}

bool TileManager::bought() const {
    return prefs().getInt(unlock::boughtKey(*gameObject()), 0) == 1;
}

int TileManager::storedRemainingPrice(int fallback) const {
    return prefs().getInt(unlock::remainingPriceKey(*gameObject()), fallback);
}

void TileManager::storeRemainingPrice(int price) {
    prefs().setInt(unlock::remainingPriceKey(*gameObject()), price);
    currentCoin = storedRemainingPrice(0);
    if (PriceValText)
        PriceValText->text = std::to_string(currentCoin);
}

void TileManager::markBought() {
    playSound(Sound::Purchase);
    currentCoin = 0;
    prefs().setInt(unlock::remainingPriceKey(*gameObject()), 0);
    prefs().setInt(unlock::boughtKey(*gameObject()), 1);
    show(unlockedObject, true);
    show(lockedObject, false);
    enable(collider, false);
}

void TileManager::unlockCage() {
    if (!zooCage)
        return;
    zooCage->setZooData();
    prefs().setInt(keys::TotalZooUnlock.name,
                   prefs().getInt(keys::TotalZooUnlock.name, keys::TotalZooUnlock.fallback) + 1);
    zooCage->unlockAnimal();
}

void TileManager::moveKeeperIfUpgradeTile() {
    if (gameObject()->name != kPlayerUpgradeTile || !PlayerManager::_instance)
        return;
    GameObject& keeper = *PlayerManager::_instance->gameObject();
    const glm::vec3 at = keeper.position();
    keeper.setPosition({at.x, at.y, zOffsetPlayer});
}

void TileManager::addZooEntry() {
    if (zooEntry && CustomerManager::_instance)
        CustomerManager::_instance->customerExitPosList.push_back(zooEntry);
}

void TileManager::stopDraining() {
    disablePopup();
    cancelInvoke(kDrainCall);
}

void TileManager::disablePopup() {
    if (popupAnim && popupAnim->enabled())
        popupAnim->setEnabled(false);
}

} // namespace tz
