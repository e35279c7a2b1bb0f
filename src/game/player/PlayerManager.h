#pragma once
// The keeper's behaviour (tagged "Player", next to the character controller): in a cage the vacuum comes
// out; dung the vacuum touches is taken out of the cage and stacked in the bag up to its capacity; touching a
// dustbin sends the stack flying into it. It also hands the coins the keeper walks over to the wallet.
#include "platform/animator.h"
#include "platform/collider.h"
#include "platform/component.h"
#include "platform/routine.h"
#include "platform/text_label.h"

#include <glm/vec3.hpp>

namespace tz {

class ZooCageController;

class PlayerManager final : public Behaviour {
    TZ_COMPONENT(PlayerManager)
  public:
    /// The keeper: set by the first one created.
    static inline Ref<PlayerManager> _instance;
    /// Dung pieces in the bag now.
    int tempDungCounter = 0;
    /// The cage most recently entered and not left since; none outside cages.
    Ref<ZooCageController> zooController;
    /// The vacuum cleaner model (shown only inside a cage) and its pick-up volume (enabled only there).
    Ref<GameObject> vaccumeCleaner;
    Ref<BoxCollider> vaccumeCleanerCollider;
    /// The bag on the keeper's back (optional).
    Ref<GameObject> poopBag;
    /// Backdrop of the bag label: shown while the keeper is in a cage and at each pick-up, hidden 2 s after
    /// the pick-up or after leaving the cage unless the keeper is in a cage then.
    Ref<GameObject> poopBagTextBg;
    /// "count / capacity".
    Ref<TextLabel> poopBagStackText;
    /// Parent of the stacked pieces; it holds nothing else.
    Ref<GameObject> poopStackParent;
    /// Vertical distance between two stacked pieces. [Units: local]
    float poopStackYOffset = 0.0f;
    /// The count alone.
    Ref<TextLabel> priceText;
    /// The keeper's animation; layer 1 is the vacuuming pose.
    Ref<Animator> CharacterAnimator;
    /// The bag-full sign.
    Ref<GameObject> maxObjectText;
    /// Set once the first emptying during the tutorial has been reported; lives for the whole run.
    static inline bool isPopTut = false;
    /// Local position under poopStackParent where the next piece will rest.
    glm::vec3 stackPoopPos{0.0f};

    void created() override;
    void started() override;
    void triggerEnter(GameObject& other) override;
    void triggerExit(GameObject& other) override;
    void contactEnter(GameObject& other) override;
    void contactExit(GameObject& other) override;

    /// Hides the bag label's backdrop outside cages (delayed call "DisableText").
    void DisableText();
    /// Flies one stacked piece into the bin and destroys it there.
    Routine poopStackRemove(Ref<GameObject> poop, Ref<GameObject> target);

  private:
    void collectDung(GameObject& piece);
    void emptyBag(GameObject& dustBin);
    void enterCage(GameObject& cage);
};

} // namespace tz
