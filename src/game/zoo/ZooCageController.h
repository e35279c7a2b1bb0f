#pragma once
// One cage of the zoo, on the cage's object (tagged "Zoo", with the trigger volume over the enclosure). It
// shows the animals bought for it, lists the dung lying in it and the visitors standing in front of it, and
// tells them when the cage turns dirty or clean. It has no tick: it acts when created and when called. Who
// reads all the cages often (visitors, the tutorial, the built-in player) reads the scene's kept list of
// them (`KeptObjects<ZooCageController>`).
#include "platform/component.h"

#include <vector>

namespace tz {

class AnimalController;
class CustomerPetrol;

class ZooCageController final : public Behaviour {
    TZ_COMPONENT(ZooCageController)
  public:
    /// Free standing places in front of the cage; a visitor takes one out while it stands there.
    std::vector<Ref<GameObject>> customerPos;
    /// The dung pieces lying in the cage, in the order they were dropped; empty = clean.
    std::vector<Ref<GameObject>> animalDungList;
    /// Parent of the dung the cage's animals drop.
    Ref<GameObject> dungHolder;
    /// Where the caretaker goes to look after this cage.
    Ref<GameObject> aiHelperPos;
    /// The cage's dustbin (its volume is tagged "DustBin").
    Ref<GameObject> dustBin;
    /// The visitors standing in front of the cage now.
    std::vector<Ref<CustomerPetrol>> visitors;
    /// The cage's animals in order, all inactive in the level; entry 0 carries an AnimalController.
    std::vector<Ref<GameObject>> totalAnimals;
    /// Animals shown; a visitor pays animalNos × 10.
    int animalNos = 1;
    /// Shown while the keeper is in this cage with dung in the bag.
    Ref<GameObject> dustBinIndicationArrow;
    Ref<GameObject> dustBinIndicationParticleSystem;
    /// Parent of the coins visitors pay at this cage.
    Ref<GameObject> coinParentObject;
    /// Range of the sideways offset of coins paid from the standing place "Left_Visitorpos". [Units: local]
    float minMoneyPos = 0.0f;
    float maxMoneyPos = 0.0f;
    /// Shown again each time the keeper leaves the cage.
    Ref<GameObject> upgradeArea;

    void created() override;

    /// Shows the stored number of animals and recounts animalNos.
    void unlockAnimal();
    /// The behaviour of the first animal (entry 0), active or not.
    AnimalController* currentAnimal();
    /// Makes the cage known to the published visitor.
    void setZooData();
    /// Registers a dropped piece; every visitor here turns sad.
    void addDung(GameObject* tempObj);
    /// Unregisters a piece; when the cage is clean, every visitor here turns happy.
    void removeDung(GameObject* tempObj);
};

} // namespace tz
