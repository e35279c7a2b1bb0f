#include "zoo/ZooCageController.h"

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/type_builder.h"
#include "visitors/CustomerPetrol.h"
#include "zoo/AnimalController.h"

#include <algorithm>

namespace tz {

TZ_REGISTER_TYPE(ZooCageController,
                 TZ_FIELD(customerPos) TZ_FIELD(animalDungList) TZ_FIELD(dungHolder) TZ_FIELD(aiHelperPos)
                     TZ_FIELD(dustBin) TZ_FIELD(visitors) TZ_FIELD(totalAnimals) TZ_FIELD(animalNos)
                         TZ_FIELD(dustBinIndicationArrow) TZ_FIELD(dustBinIndicationParticleSystem)
                             TZ_FIELD(coinParentObject) TZ_FIELD(minMoneyPos) TZ_FIELD(maxMoneyPos)
                                 TZ_FIELD(upgradeArea) TZ_METHOD(unlockAnimal) TZ_METHOD(setZooData))

namespace {

/// Tells every visitor standing at the cage, in list order.
void tellVisitors(const std::vector<Ref<CustomerPetrol>>& visitors, bool isHappy) {
    for (const Ref<CustomerPetrol>& visitor : visitors)
        if (visitor)
            visitor->popAnimation(isHappy);
}

} // namespace

void ZooCageController::created() {
    // Room made as the level starts, so that play asks the heap for nothing: for a good pile of dung, and
    // for a visitor on each standing place.
    constexpr std::size_t kDungRoom = 128;
    animalDungList.reserve(kDungRoom);
    visitors.reserve(customerPos.size());
    unlockAnimal();
}

void ZooCageController::unlockAnimal() {
    animalNos = 0;
    const std::string& name = gameObject()->name;
    if (prefs().getInt(name, 0) != 1)
        return;
    // "_TotalNo" counts the animals bought beyond the first; a count above the array is cut at its end.
    for (size_t i = 0; i < totalAnimals.size(); ++i) {
        if (static_cast<int>(i) > prefs().getInt(name + "_TotalNo", 0))
            break;
        if (!totalAnimals[i])
            continue;
        totalAnimals[i]->setActive(true);
        ++animalNos;
    }
}

AnimalController* ZooCageController::currentAnimal() {
    if (totalAnimals.empty() || !totalAnimals.front())
        return nullptr;
    return totalAnimals.front()->getComponent<AnimalController>();
}

void ZooCageController::setZooData() {
    if (CustomerPetrol::_instance)
        CustomerPetrol::_instance->cageArea.push_back(this);
}

void ZooCageController::addDung(GameObject* tempObj) {
    animalDungList.push_back(tempObj);
    tellVisitors(visitors, false);
}

void ZooCageController::removeDung(GameObject* tempObj) {
    const auto it = std::find(animalDungList.begin(), animalDungList.end(), Ref<GameObject>(tempObj));
    if (it != animalDungList.end())
        animalDungList.erase(it);
    if (animalDungList.empty())
        tellVisitors(visitors, true);
}

} // namespace tz
