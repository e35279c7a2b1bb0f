#include "visitors/CustomerManager.h"

#include "frame/StoredKeys.h"
#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/kept_objects.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/type_builder.h"
#include "visitors/CustomerPetrol.h"
#include "zoo/ZooCageController.h"

#include <algorithm>

namespace tz {

TZ_REGISTER_TYPE(CustomerManager,
                 TZ_FIELD(pooledObjects) TZ_FIELD(objectToPool) TZ_FIELD(amountToPool) TZ_FIELD(parentObject)
                     TZ_FIELD(customerExitPosList) TZ_METHOD(CustomerControlling) TZ_METHOD(setupCharacterAI)
                         TZ_METHOD(setupCharacterAIOnTutorialTime))

namespace {

/// The time between two releases, drawn as whole seconds from [first, last): it shrinks as cages are bought.
struct PeriodRange {
    int first;
    int last;
};

PeriodRange periodRangeFor(int cagesBought) {
    switch (cagesBought) {
    case 1:
        return {8, 13};
    case 2:
        return {7, 12};
    case 3:
        return {6, 10};
    case 4:
        return {5, 10};
    case 5:
        return {3, 9};
    case 6:
        return {1, 5};
    default:
        return {1, 8};
    }
}

/// Delay of a newly armed repeating release's first visitor, and the gaps within a burst. [Units: s]
constexpr float kFirstRelease = 1.0f;
constexpr float kBurstGap = 0.2f;
/// Wait before the start-up burst. [Units: s]
constexpr float kStartUpWait = 3.0f;
/// Visitors of the tutorial's burst.
constexpr int kTutorialBurst = 5;

bool isSet(const keys::IntKey& key) {
    return prefs().getInt(key.name, key.fallback) == 1;
}
int cagesBought() {
    return prefs().getInt(keys::TotalZooUnlock.name, keys::TotalZooUnlock.fallback);
}

} // namespace

void CustomerManager::created() {
    _instance = this;
}

void CustomerManager::started() {
    Scene& scene = gameObject()->scene();
    std::size_t cages = 0;
    scene.service<KeptObjects<ZooCageController>>().forEachComponent(
        [&cages](ZooCageController*) { ++cages; });
    for (int i = 0; objectToPool && i < amountToPool; ++i) {
        GameObject* copy = scene.instantiate(*objectToPool);
        copy->setParent(parentObject.get(), true);
        copy->setActive(false);
        // A visitor's first outing asks the heap for nothing: room for the list of the cages it may visit,
        // and its animation's initial state, made now.
        if (auto* visitor = copy->getComponent<CustomerPetrol>())
            visitor->cageArea.reserve(cages);
        if (auto* animator = copy->getComponent<Animator>())
            animator->prepareInitialState();
        pooledObjects.push_back(copy);
    }
    startRoutine(waitToRefresh());
}

GameObject* CustomerManager::getExitPoint() {
    if (customerExitPosList.empty())
        return nullptr;
    const int count = static_cast<int>(customerExitPosList.size());
    return customerExitPosList[static_cast<size_t>(random().range(0, count))].get();
}

void CustomerManager::setupCharacterAI() {
    if (!isSet(keys::ZooEntrance) || !isSet(keys::TutorialDone))
        return;
    const PeriodRange range = periodRangeFor(cagesBought());
    const int period = random().range(range.first, range.last);
    // Every arming adds one more release of its own period; the earlier ones go on.
    invokeRepeating("CustomerControlling", kFirstRelease, static_cast<float>(period));
}

void CustomerManager::setupCharacterAIOnTutorialTime() {
    startRoutine(SetupCharacter(kTutorialBurst));
}

void CustomerManager::CustomerControlling() {
    GameObject* visitor = GetPooledObject();
    if (!visitor)
        return;
    // Without an exit point a visitor has nowhere to appear: nobody is released.
    GameObject* exit = getExitPoint();
    if (!exit)
        return;
    visitor->setPosition(exit->position());
    visitor->setActive(true);
}

Routine CustomerManager::SetupCharacter(int amount) {
    for (int i = 0; i < amount; ++i) {
        CustomerControlling();
        co_await wait(kBurstGap);
    }
}

GameObject* CustomerManager::GetPooledObject() {
    const size_t children = parentObject ? static_cast<size_t>(parentObject->childCount()) : 0;
    const size_t scanned = std::min(children, pooledObjects.size());
    for (size_t i = 0; i < scanned; ++i) {
        GameObject* copy = pooledObjects[i].get();
        if (copy && !copy->activeInHierarchy())
            return copy;
    }
    return nullptr;
}

Routine CustomerManager::waitToRefresh() {
    co_await wait(kStartUpWait);
    if (!isSet(keys::TutorialDone))
        co_return;
    // The burst releases its first visitor at once, before the repeating release is armed.
    startRoutine(SetupCharacter(cagesBought()));
    setupCharacterAI();
}

} // namespace tz
