#include "helpers/HelperScript.h"

#include "economy/CoinManager.h"
#include "economy/ShopPanel.h"
#include "frame/OptionalRefs.h"
#include "helpers/HelperHireUIManager.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/recycling_heap.h"
#include "platform/type_builder.h"
#include "zoo/DungCarrying.h"
#include "zoo/ZooCageController.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <utility>
#include <vector>

namespace tz {

TZ_REGISTER_TYPE(HelperScript,
                 TZ_FIELD(zooCage) TZ_MIN_ENTRIES(2) TZ_FIELD(AIagent) TZ_REQUIRED_FIELD(startPos)
                     TZ_FIELD(zooController) TZ_FIELD(vaccumeCleaner) TZ_FIELD(vaccumeCleanerCollider)
                         TZ_FIELD(priceText) TZ_FIELD(poopBag) TZ_FIELD(poopBagStackText)
                             TZ_FIELD(poopBagTextBg) TZ_FIELD(CharacterAnimator)
                                 TZ_FIELD(helperColliderDetect) TZ_FIELD(shopPanel) TZ_FIELD(shopPanelBg)
                                     TZ_FIELD(price) TZ_FIELD(priceHelperText) TZ_FIELD(priceBtn)
                                         TZ_FIELD(hirehelperCanvas) TZ_FIELD(shopUpdateArea)
                                             TZ_FIELD(poopStackParent) TZ_FIELD(poopStackYOffset)
                                                 TZ_FIELD(stackPoopPos) TZ_FIELD(isExit) TZ_FIELD(path)
                                                     TZ_FIELD(zooCageNo) TZ_FIELD(collectedDungNo)
                                                         TZ_METHOD(hireHelper) TZ_METHOD(checkingDunkStatus)
                                                             TZ_METHOD(DisableText))

namespace {

/// Physics layers of the helper's own object: before set-up, and while it works.
constexpr int kIdleLayer = 10;
constexpr int kWorkingLayer = 7;

/// The look for a job while resting: first after 8 s, then every 5 s. [Units: s]
constexpr float kRestFirstLook = 8.0f;
constexpr float kRestLookPeriod = 5.0f;
/// How near the rest spot the helper takes its resting pose. [Units: m]
constexpr float kRestReach = 1.0f;
/// How long the bag label's backdrop stays after a pick-up. [Units: s]
constexpr float kBagLabelLinger = 2.0f;
/// Weight of the vacuuming layer inside a cage.
constexpr float kVacuumingWeight = 0.5f;

/// Defaults of the helper's stored speed and capacity, before any upgrade.
constexpr int kDefaultSpeed = 4;
constexpr int kDefaultCapacity = 5;

/// The walking and the resting pose: the same parameters, in this order, differing in planar speed only.
void applyPose(Animator* animator, float planarSpeed) {
    if (!animator)
        return;
    animator->setFloat("VerticalSpeed", 0.0f);
    animator->setFloat("PlanarSpeed", planarSpeed);
    animator->setBool("Grounded", true);
    animator->setBool("Stable", true);
    animator->setFloat("HorizontalAxis", 0.0f);
    animator->setFloat("VerticalAxis", 0.0f);
    animator->setFloat("Height", 4.0f);
}
void applyWalkingSet(Animator* animator) {
    applyPose(animator, 12.0f);
}
void applyRestingSet(Animator* animator) {
    applyPose(animator, 0.0f);
}

std::size_t dungCount(const Ref<ZooCageController>& cage) {
    return cage ? cage->animalDungList.size() : 0;
}

bool listed(const ZooCageController& cage, const GameObject& piece) {
    const Ref<GameObject> wanted(const_cast<GameObject*>(&piece));
    return std::find(cage.animalDungList.begin(), cage.animalDungList.end(), wanted) !=
           cage.animalDungList.end();
}

} // namespace

std::string HelperScript::key(const char* suffix) const {
    return gameObject()->name + suffix;
}

bool HelperScript::hired() const {
    return prefs().getInt(key(), 0) == 1;
}

int HelperScript::capacity() const {
    return prefs().getInt(key("_MaxDung"), kDefaultCapacity);
}

void HelperScript::applyStoredPosition() {
    gameObject()->setPosition({prefs().getFloat(key("_x"), 0.0f), prefs().getFloat(key("_y"), 0.0f),
                               prefs().getFloat(key("_z"), 0.0f)});
}

void HelperScript::created() {
    applyStoredPosition();
}

void HelperScript::started() {
    GameObject& self = *gameObject();
    self.layer = kIdleLayer;
    applyWalkingSet(CharacterAnimator.get());
    if (auto* capsule = self.getComponent<CapsuleCollider>())
        capsule->setEnabled(false);
    if (hired()) {
        setupHelper();
        show(hirehelperCanvas, false);
        show(shopUpdateArea, true);
    } else {
        self.setActive(false);
    }
    applyStoredPosition();
}

void HelperScript::setupHelper() {
    if (helperColliderDetect)
        helperColliderDetect->setEnabled(false);
    GameObject& self = *gameObject();
    AIagent = self.getComponent<NavAgent>();
    // A collider takes its object's layer when it comes on: the working layer is set first.
    self.layer = kWorkingLayer;
    if (auto* capsule = self.getComponent<CapsuleCollider>())
        capsule->setEnabled(true);
    checkingDunkStatus();
    setSpeed();
}

void HelperScript::setSpeed() {
    if (!AIagent)
        AIagent = gameObject()->getComponent<NavAgent>();
    if (AIagent)
        AIagent->setSpeed(static_cast<float>(prefs().getInt(key("_CurrentSpeed"), kDefaultSpeed)));
}

void HelperScript::walkTo(GameObject* target) {
    path = target;
    if (target && AIagent)
        AIagent->setDestination(target->position());
}

void HelperScript::checkingDunkStatus() {
    if (zooCage.size() < 2)
        return; // a level that gives fewer is refused when it loads
    if (zooCageNo < 0 || static_cast<std::size_t>(zooCageNo) >= zooCage.size())
        zooCageNo = 0;
    const std::size_t here = dungCount(zooCage[static_cast<std::size_t>(zooCageNo)]);
    const Ref<ZooCageController>& fallback = zooCage[1];
    if (!fallback || prefs().getInt(fallback->gameObject()->name, 0) == 0)
        zooCageNo = 0;

    if (here > 0 || dungCount(fallback) > 0) {
        isExit = false;
        cancelInvoke("checkingDunkStatus");
        // The fallback cage is taken without changing zooCageNo.
        zooController = here > 0 ? zooCage[static_cast<std::size_t>(zooCageNo)] : fallback;
        getDungPosition();
        return;
    }
    isExit = true;
    walkTo(startPos.get());
    if (!isInvoking("checkingDunkStatus"))
        invokeRepeating("checkingDunkStatus", kRestFirstLook, kRestLookPeriod);
}

void HelperScript::getDungPosition() {
    applyWalkingSet(CharacterAnimator.get());
    if (!zooController || zooController->animalDungList.empty())
        return;
    const int count = static_cast<int>(zooController->animalDungList.size());
    walkTo(zooController->animalDungList[static_cast<std::size_t>(random().range(0, count))].get());
}

void HelperScript::tick() {
    if (!AIagent || AIagent->pathPending())
        return;
    if (isExit) {
        if (path && startPos && glm::distance(gameObject()->position(), startPos->position()) <= kRestReach)
            applyRestingSet(CharacterAnimator.get());
    } else if (!path) {
        // What it walked to is gone: a dung taken by someone else, now destroyed.
        checkingDunkStatus();
    }
}

void HelperScript::refreshStackLabel() {
    setText(poopBagStackText, bagText(collectedDungNo, capacity()));
}

void HelperScript::collectDung(GameObject& piece) {
    // Only dung its current cage lists: a piece carried off while listed in another cage would stay listed
    // there after the bin destroyed it, a cage dirty for ever.
    if (!zooController || collectedDungNo >= capacity() || !listed(*zooController, piece))
        return;
    ++collectedDungNo;
    setText(priceText, std::to_string(collectedDungNo));
    show(poopBagTextBg, true);
    refreshStackLabel();
    invoke("DisableText", kBagLabelLinger);

    takeOntoStack(piece, poopStackParent.get(), stackPoopPos, poopStackYOffset);
    zooController->removeDung(&piece);

    if (collectedDungNo == capacity() || zooController->animalDungList.empty())
        walkTo(zooController->dustBin.get());
    else
        getDungPosition();
}

void HelperScript::emptyBag(GameObject& dustBin) {
    if (poopStackParent) {
        const std::pmr::vector<GameObject*> stacked(poopStackParent->children(), &recyclingHeap());
        for (GameObject* piece : stacked)
            startRoutine(poopStackRemove(piece, &dustBin));
    }
    collectedDungNo = 0;
    setText(priceText, "0");
    stackPoopPos = glm::vec3(0.0f);
    checkingDunkStatus();
}

void HelperScript::enterCage(GameObject& cage, bool vacuumOn) {
    zooController = cage.getComponent<ZooCageController>();
    setText(priceText, std::to_string(collectedDungNo));
    if (CharacterAnimator)
        CharacterAnimator->setLayerWeight(1, kVacuumingWeight);
    if (vacuumOn && vaccumeCleanerCollider)
        vaccumeCleanerCollider->setEnabled(true);
    show(vaccumeCleaner, true);
}

void HelperScript::triggerEnter(GameObject& other) {
    if (other.tag == "DustBin" && collectedDungNo > 0) {
        emptyBag(other);
    } else if (other.tag == "Zoo") {
        show(poopBag, true);
        enterCage(other, true);
    } else if (other.tag == "Player") {
        showPrice(priceHelperText.get(), priceBtn.get(), price);
        openPanel(shopPanel.get(), shopPanelBg.get());
    }
}

void HelperScript::triggerExit(GameObject& other) {
    if (other.tag == "Zoo") {
        // Leaving another cage than the current one (walking from one cage of the pair to the other) changes
        // nothing: the helper is still on its way to its job.
        if (!zooController || other.getComponent<ZooCageController>() != zooController.get())
            return;
        if (vaccumeCleanerCollider)
            vaccumeCleanerCollider->setEnabled(false);
        show(vaccumeCleaner, false);
        if (CharacterAnimator)
            CharacterAnimator->setLayerWeight(1, 0.0f);
        zooController = nullptr;
    } else if (other.tag == "Player") {
        closePanel(shopPanel.get(), shopPanelBg.get());
    }
}

void HelperScript::contactEnter(GameObject& other) {
    if (other.tag == "Dung") {
        collectDung(other);
    } else if (other.tag == "Zoo") {
        enterCage(other, false);
        refreshStackLabel();
    } else if (other.tag == "DustBin" && zooController) {
        collectedDungNo = 0;
        refreshStackLabel();
        if (!zooController->animalDungList.empty()) {
            getDungPosition();
            return;
        }
        ++zooCageNo;
        if (static_cast<std::size_t>(zooCageNo) >= zooCage.size())
            zooCageNo = 0;
        checkingDunkStatus();
    }
}

void HelperScript::hireHelper() {
    if (hired() || !affordable(price))
        return;
    gameObject()->setActive(true);
    hire(price);
}

void HelperScript::hireHelperNewPrice(int newPrice, glm::vec3 pos) {
    // A helper already hired stays where it works and is not paid for again.
    if (hired() || !affordable(newPrice))
        return;
    prefs().setFloat(key("_x"), pos.x);
    prefs().setFloat(key("_y"), pos.y);
    prefs().setFloat(key("_z"), pos.z);
    applyStoredPosition();
    gameObject()->setActive(true);
    hire(newPrice);
}

void HelperScript::hire(int cost) {
    closePanel(shopPanel.get(), shopPanelBg.get());
    prefs().setInt(key(), 1);
    show(hirehelperCanvas, false);
    playSound(Sound::Purchase);
    if (CoinManager::_instance)
        CoinManager::_instance->deductCoin(-cost);
    if (HelperHireUIManager::_instance)
        HelperHireUIManager::_instance->setHelperManager();
    show(shopUpdateArea, true);
    setupHelper();
}

Routine HelperScript::poopStackRemove(Ref<GameObject> poop, Ref<GameObject> target) {
    return flyIntoBin(poop, target);
}

void HelperScript::DisableText() {
    show(poopBagTextBg, false);
}

} // namespace tz
