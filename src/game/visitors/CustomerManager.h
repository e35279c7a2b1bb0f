#pragma once
// The visitor controller: owns every visitor. When started it makes a fixed pool of inactive visitors from
// one template; from then on it only releases them at exit points, as a start-up burst, as the tutorial's
// burst and as repeating releases whose period shrinks with the number of bought cages.
#include "platform/component.h"
#include "platform/routine.h"

#include <vector>

namespace tz {

class CustomerManager final : public Behaviour {
    TZ_COMPONENT(CustomerManager)
  public:
    static inline Ref<CustomerManager> _instance;
    /// The pool, in creation order.
    std::vector<Ref<GameObject>> pooledObjects;
    /// The visitor template (inactive, with a CustomerPetrol).
    Ref<GameObject> objectToPool;
    int amountToPool = 0;
    /// Parent of every copy; its child count bounds the search for a free visitor.
    Ref<GameObject> parentObject;
    /// The exit points: visitors appear at them and leave through them. Tiles add their entries.
    std::vector<Ref<GameObject>> customerExitPosList;

    void created() override;
    void started() override;

    /// A uniformly random exit point; none while the list is empty.
    GameObject* getExitPoint();
    /// Arms one more repeating release, if the tutorial is finished and the zoo entrance bought.
    void setupCharacterAI();
    /// The tutorial's burst of five visitors.
    void setupCharacterAIOnTutorialTime();
    /// Releases one visitor (repeating call "CustomerControlling").
    void CustomerControlling();

  private:
    Routine SetupCharacter(int amount);
    GameObject* GetPooledObject();
    Routine waitToRefresh();
};

} // namespace tz
