/*
 * Drives one pooled visitor through an outing: enabling it collects the bought cages and reserves
 * a standing place, the per-frame update walks it there and handles the arrival once, and two
 * delayed calls make it pay and then move on. Moving on gives the place back and picks another
 * cage or, failing that, an exit point, where the visitor deactivates itself and is free for
 * reuse. Standing places are shared through the cages' lists, so a place taken out must be put
 * back before the next is chosen. During the tutorial no delayed calls are armed, and the tutorial
 * manager triggers payment and departure instead.
 */
#include "visitors/CustomerPetrol.h"

#include "economy/CoinManager.h"
#include "frame/OptionalRefs.h"
#include "frame/StoredKeys.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/kept_objects.h"
#include "platform/named_animation.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/type_builder.h"
#include "tutorial/TutorialManager.h"
#include "visitors/CustomerManager.h"
#include "zoo/ZooCageController.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <string>

namespace tz {

// ActivateCoins and AssignNewPosition are started by name through invoke(), and the tutorial's
// finish queries the same names, so a rename has to change the strings too.
TZ_REGISTER_TYPE(CustomerPetrol,
                 TZ_FIELD(thisAgent) TZ_FIELD(distanceToTarget) TZ_FIELD(isAssigningNewPos)
                     TZ_FIELD(emojiObject) TZ_FIELD(sadEmoji) TZ_FIELD(happyEmoji) TZ_FIELD(selectedPath)
                         TZ_FIELD(priceText) TZ_FIELD(priceObject) TZ_FIELD(customerReleaseParticle)
                             TZ_FIELD(custAnimator) TZ_FIELD(cageArea) TZ_FIELD(selectedZooForVisit)
                                 TZ_FIELD(isExitWay) TZ_METHOD(ActivateCoins) TZ_METHOD(AssignNewPosition))

namespace {

/// Walking and standing values of the "MoveSpeed" animation parameter.
constexpr float kWalking = 0.1f;
constexpr float kStanding = 0.0f;
/// Delays after arrival. [Units: s]
constexpr float kPayDelay = 7.0f;
// Must stay longer than the pay delay, because moving on replaces the place and possibly the cage
// that the payment reads. With 7 and 8 the price stays visible for 1 s.
constexpr float kMoveOnDelay = 8.0f;
/// Coins per animal shown in the visited cage.
constexpr int kPricePerAnimal = 10;
/// Every exit point's name contains this; no standing place's does.
constexpr std::string_view kExitMark = "HBCustomerEntry_";
/// The left-hand standing places are named exactly this.
constexpr std::string_view kLeftPlace = "Left_Visitorpos";

int tutorialDone() {
    return prefs().getInt(keys::TutorialDone.name, keys::TutorialDone.fallback);
}

} // namespace

// Reserves a random free place in a random cage of cageArea, which must not be empty. Only two
// draws are made, and both may hit the same cage: with two cages, one of them full, the choice
// still fails in one case out of four. False therefore means no place was found, not that none
// exists, and leaves the selection unchanged.
bool CustomerPetrol::chooseCageAndPlace() {
    auto draw = [this] {
        return cageArea[static_cast<size_t>(random().range(0, static_cast<int>(cageArea.size())))].get();
    };
    auto hasRoom = [](const ZooCageController* cage) { return cage && !cage->customerPos.empty(); };
    ZooCageController* cage = draw();
    if (!hasRoom(cage))
        cage = draw();
    if (!hasRoom(cage))
        return false;
    auto& places = cage->customerPos;
    const auto place = places.begin() + random().range(0, static_cast<int>(places.size()));
    // Copied before the erase, which invalidates the iterator. Removing the entry is what keeps
    // two visitors from standing on the same spot.
    selectedPath = *place;
    places.erase(place);
    selectedZooForVisit = cage;
    return true;
}

void CustomerPetrol::onEnabled() {
    if (!_instance)
        _instance = this;
    gameObject()->scene().service<KeptObjects<ZooCageController>>().forEachComponent(
        [this](ZooCageController* cage) {
            // A cage counts as bought when the value stored under its object's name is 1. The list
            // is a snapshot: a cage bought during the outing is visited from the next one on.
            if (prefs().getInt(cage->gameObject()->name, 0) == 1)
                cageArea.push_back(cage);
        });
    // With no bought cage, or none with a free place, there is nowhere to go: straight back to the pool.
    if (cageArea.empty() || !chooseCageAndPlace()) {
        gameObject()->setActive(false);
        return;
    }
    if (custAnimator)
        custAnimator->setFloat("MoveSpeed", kWalking);
}

void CustomerPetrol::started() {
    thisAgent = gameObject()->getComponent<NavAgent>();
    custAnimator = gameObject()->getComponent<Animator>();
    if (!custAnimator)
        return;
    // Repeats what onEnabled() does, so the first outing walks correctly even if the animator was
    // not yet known there.
    custAnimator->setFloat("MoveSpeed", kWalking);
    custAnimator->setBool("IsWavingArm", false);
    custAnimator->setBool("IsCheering", false);
}

void CustomerPetrol::tick() {
    // Followed once: a visitor ticks every frame.
    const GameObject* path = selectedPath.get();
    if (!path)
        return;
    const glm::vec3 target = path->position();
    // The destination is sent again every frame until the visitor is within distanceToTarget, so a
    // new selectedPath takes effect without further calls.
    if (glm::distance(gameObject()->position(), target) > distanceToTarget) {
        if (NavAgent* agent = thisAgent.get())
            agent->setDestination(target);
        return;
    }
    // Set once the arrival has been handled. Without it a standing visitor would join the cage's
    // list and arm its payment again every frame.
    if (isAssigningNewPos)
        return;
    // The flag alone is not enough: it is still true when a visitor that left through an exit is
    // reused, and is reset only in AssignNewPosition(). The name check keeps such a visitor from
    // vanishing at its first cage.
    if (isExitWay && path->name.find(kExitMark) != std::string::npos) {
        gameObject()->setActive(false);
        return;
    }
    ZooCageController* cage = selectedZooForVisit.get();
    if (!cage)
        return;
    cage->visitors.push_back(this);
    const int done = tutorialDone();
    if (done == 0 && !isTutPosSet) {
        isTutPosSet = true;
        if (TutorialManager::_instance)
            TutorialManager::_instance->setPoopEffect(cage);
    }
    // While the tutorial runs the visitor stays put, listed in the cage, until giveCoin() or
    // finish() sends it on.
    if (done == 1)
        payAndMoveOnLater();
    if (custAnimator)
        custAnimator->setFloat("MoveSpeed", kStanding);
    const bool clean = cage->animalDungList.empty();
    show(happyEmoji, clean);
    show(sadEmoji, !clean);
    if (!clean && custAnimator)
        custAnimator->setBool("IsWavingArm", true);
    isAssigningNewPos = true;
}

void CustomerPetrol::payAndMoveOnLater() {
    invoke("AssignNewPosition", kMoveOnDelay);
    invoke("ActivateCoins", kPayDelay);
}

void CustomerPetrol::ActivateCoins() {
    ZooCageController* cage = selectedZooForVisit.get();
    if (!cage)
        return;
    // Three animals pay 30 coins, counted at the moment of payment rather than on arrival.
    const int amount = cage->animalNos * kPricePerAnimal;
    if (priceText)
        priceText->text = std::to_string(amount);
    const bool isLeft = selectedPath && selectedPath->name == kLeftPlace;
    if (CoinManager::_instance)
        CoinManager::_instance->AddCoins(emojiObject.get(), amount, cage->coinParentObject.get(), isLeft,
                                         cage->minMoneyPos, cage->maxMoneyPos);
    if (priceObject) {
        if (auto* clip = priceObject->getComponent<NamedAnimation>())
            clip->restart();
        if (auto* animator = priceObject->getComponent<Animator>())
            animator->restart();
    }
    show(happyEmoji, false);
    show(sadEmoji, false);
    show(priceObject, true);
}

// The order matters here: the old place is returned before chooseCageAndPlace() overwrites
// selectedPath, and the visited cage leaves cageArea before the draw, so an outing visits each
// cage at most once.
void CustomerPetrol::AssignNewPosition() {
    ZooCageController* cage = selectedZooForVisit.get();
    if (!cage)
        return;
    if (customerReleaseParticle)
        customerReleaseParticle->play();
    show(priceObject, false);
    if (auto it = std::find(cage->visitors.begin(), cage->visitors.end(), Ref<CustomerPetrol>(this));
        it != cage->visitors.end())
        cage->visitors.erase(it);
    // Lets tick() handle the next arrival.
    isAssigningNewPos = false;
    if (custAnimator) {
        custAnimator->setBool("IsWavingArm", false);
        custAnimator->setFloat("MoveSpeed", kWalking);
        custAnimator->setBool("IsCheering", false);
    }
    cage->customerPos.push_back(selectedPath);
    if (auto it = std::find(cageArea.begin(), cageArea.end(), Ref<ZooCageController>(cage));
        it != cageArea.end())
        cageArea.erase(it);
    isExitWay = false;
    // A failed choice also ends the outing, even if cages remain in the list.
    if (!cageArea.empty() && chooseCageAndPlace())
        return;
    isExitWay = true;
    selectedPath = CustomerManager::_instance ? CustomerManager::_instance->getExitPoint() : nullptr;
    // Without an exit point to walk to, the visitor leaves where it stands.
    if (!selectedPath)
        gameObject()->setActive(false);
}

// The two poses exclude each other and last until AssignNewPosition() clears both; payment hides
// only the emojis.
void CustomerPetrol::popAnimation(bool isHappy) {
    show(happyEmoji, isHappy);
    show(sadEmoji, !isHappy);
    if (!custAnimator)
        return;
    custAnimator->setBool("IsWavingArm", !isHappy);
    custAnimator->setBool("IsCheering", isHappy);
}

void CustomerPetrol::onDisabled() {
    // onEnabled() only appends, so cages left here would be listed twice on the next outing.
    // Clearing keeps the capacity that the pool reserved.
    cageArea.clear();
    selectedPath = nullptr;
    selectedZooForVisit = nullptr;
    _instance = nullptr;
}

} // namespace tz
