/*
 * Drives the bag from trigger events sorted by tag. Entering a Zoo sets zooController, which
 * pick-ups need; a touched Dung then moves from that cage onto the stack while there is room, and
 * a DustBin empties the bag. The counter, the stack position and the labels describe the same bag,
 * so code that changes one must keep the others in step. Capacity and tutorial state are read from
 * the stored preferences at each use, so a changed capacity counts from the next touch.
 */
#include "player/PlayerManager.h"

#include "economy/CoinManager.h"
#include "frame/OptionalRefs.h"
#include "frame/StoredKeys.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/recycling_heap.h"
#include "platform/type_builder.h"
#include "tutorial/TutorialManager.h"
#include "zoo/DungCarrying.h"
#include "zoo/ZooCageController.h"

#include <string>
#include <utility>
#include <vector>

namespace tz {

TZ_REGISTER_TYPE(PlayerManager,
                 TZ_FIELD(tempDungCounter) TZ_FIELD(zooController) TZ_FIELD(vaccumeCleaner)
                     TZ_FIELD(vaccumeCleanerCollider) TZ_FIELD(poopBag) TZ_FIELD(poopBagTextBg)
                         TZ_FIELD(poopBagStackText) TZ_FIELD(poopStackParent) TZ_FIELD(poopStackYOffset)
                             TZ_FIELD(priceText) TZ_FIELD(CharacterAnimator) TZ_FIELD(maxObjectText)
                                 TZ_FIELD(stackPoopPos) TZ_METHOD(DisableText))

namespace {

/// How long the bag label stays after a pick-up or after leaving a cage; never hidden inside one. [Units: s]
constexpr float kBagLabelLinger = 2.0f;

/// The bag's capacity, read afresh each time. [Units: dung pieces]
int capacity() {
    return prefs().getInt(keys::MaxDungCollect.name, keys::MaxDungCollect.fallback);
}

bool tutorialRunning() {
    return prefs().getInt(keys::TutorialDone.name, keys::TutorialDone.fallback) == 0;
}

/// The cage's pointer at its dustbin: the arrow and the effect, shown and hidden together.
void showDustBinIndication(const Ref<ZooCageController>& cage, bool shown) {
    if (!cage)
        return;
    show(cage->dustBinIndicationArrow, shown);
    show(cage->dustBinIndicationParticleSystem, shown);
}

std::string bagText(int count) {
    // The tz:: qualifier is needed: inside this namespace the one-argument bagText hides the
    // two-argument one, and an unqualified call would not find it.
    return tz::bagText(count, capacity());
}

} // namespace

void PlayerManager::created() {
    if (!_instance)
        _instance = this;
}

void PlayerManager::started() {
    show(maxObjectText, false);
}

void PlayerManager::triggerEnter(GameObject& other) {
    if (other.tag == "Dung")
        collectDung(other);
    if (other.tag == "DustBin" && tempDungCounter >= 1)
        emptyBag(other);
    if (other.tag == "Zoo")
        enterCage(other);
    if (other.tag == "Money" && CoinManager::_instance)
        CoinManager::_instance->animateMoney(&other);
}

void PlayerManager::collectDung(GameObject& piece) {
    // Without a current cage the vacuum takes nothing: a piece is never carried while still listed in its
    // cage, where visitors, helpers and the caretaker would keep counting it.
    if (!zooController)
        return;
    if (tempDungCounter >= capacity()) {
        show(maxObjectText, true);
        logLine("Dirt Bag full");
        return;
    }
    ++tempDungCounter;
    setText(priceText, std::to_string(tempDungCounter));
    show(poopBagTextBg, true);
    setText(poopBagStackText, bagText(tempDungCounter));
    invoke("DisableText", kBagLabelLinger);
    showDustBinIndication(zooController, true);

    takeOntoStack(piece, poopStackParent.get(), stackPoopPos, poopStackYOffset);

    zooController->removeDung(&piece);
    if (tutorialRunning() && TutorialManager::_instance)
        TutorialManager::_instance->SetDustbin();
    playSound(Sound::DungPickedUp);
    // This compares after the increment, so with a capacity of 5 the fifth piece raises the sign
    // and plays the sound. A sixth touch returns at the check above, which shows the sign again
    // but plays nothing.
    if (tempDungCounter == capacity()) {
        show(maxObjectText, true);
        playSound(Sound::BagFull);
    }
}

void PlayerManager::emptyBag(GameObject& dustBin) {
    if (poopStackParent) {
        // Works on a copy of the child list, because a routine that reparents or destroys its
        // piece would otherwise change the list while the loop walks it.
        const std::pmr::vector<GameObject*> stacked(poopStackParent->children(), &recyclingHeap());
        for (GameObject* piece : stacked)
            startRoutine(poopStackRemove(piece, &dustBin));
    }
    playSound(Sound::BagEmptied);
    show(maxObjectText, false);
    showDustBinIndication(zooController, false);
    // The bag counts as empty at once, without waiting for the flights to end. Touching a bin
    // again does nothing until another piece is taken, and that piece starts a new stack at the
    // origin.
    tempDungCounter = 0;
    stackPoopPos = glm::vec3(0.0f);
    setText(priceText, "0");
    setText(poopBagStackText, bagText(0));
    if (tutorialRunning() && !isPopTut) {
        isPopTut = true;
        if (TutorialManager::_instance)
            TutorialManager::_instance->setVisitorPoin(true, nullptr);
    }
}

void PlayerManager::enterCage(GameObject& cage) {
    zooController = cage.getComponent<ZooCageController>();
    show(poopBag, true);
    // In a cage the player counts the bag against its capacity all the time, not only after a pick-up.
    show(poopBagTextBg, true);
    setText(poopBagStackText, bagText(tempDungCounter));
    if (tempDungCounter >= 1)
        showDustBinIndication(zooController, true);
    setText(priceText, std::to_string(tempDungCounter));
    if (CharacterAnimator)
        CharacterAnimator->setLayerWeight(1, 0.5f);
    if (vaccumeCleanerCollider)
        vaccumeCleanerCollider->setEnabled(true);
    show(vaccumeCleaner, true);
}

void PlayerManager::triggerExit(GameObject& other) {
    if (other.tag != "Zoo")
        return;
    // A bag that still holds dung stays visible outside the cage, so the keeper is seen carrying
    // it.
    if (tempDungCounter == 0)
        show(poopBag, false);
    // The cage's own objects must be switched here, before zooController is cleared below and the
    // cage can no longer be reached.
    if (zooController) {
        show(zooController->upgradeArea, true);
        showDustBinIndication(zooController, false);
    }
    if (vaccumeCleanerCollider)
        vaccumeCleanerCollider->setEnabled(false);
    show(vaccumeCleaner, false);
    if (CharacterAnimator)
        CharacterAnimator->setLayerWeight(1, 0.0f);
    zooController = nullptr;
    invoke("DisableText", kBagLabelLinger);
}

void PlayerManager::contactEnter(GameObject& other) {
    if (other.tag == "Zoo")
        zooController = other.getComponent<ZooCageController>();
}

void PlayerManager::contactExit(GameObject& other) {
    if (other.tag == "Zoo")
        zooController = nullptr;
}

// The cage is checked when the delayed call fires, not when it was scheduled. If the keeper leaves
// one cage and enters another a second later, the call from the exit finds zooController set and
// leaves the label showing.
void PlayerManager::DisableText() {
    if (!zooController)
        show(poopBagTextBg, false);
}

Routine PlayerManager::poopStackRemove(Ref<GameObject> poop, Ref<GameObject> target) {
    return flyIntoBin(poop, target);
}

} // namespace tz
