#pragma once
// One visitor: released at an exit point, it walks to a free standing place of a random bought cage, shows
// its mood by the cage's dung, pays 7 s after arriving, moves on after 8 s to a cage not yet visited on this
// outing, and finally walks out through an exit point and switches itself off, back to the pool.
#include "platform/animator.h"
#include "platform/component.h"
#include "platform/nav_agent.h"
#include "platform/particle_effect.h"
#include "platform/text_label.h"

#include <vector>

namespace tz {

class ZooCageController;

class CustomerPetrol final : public Behaviour {
    TZ_COMPONENT(CustomerPetrol)
  public:
    /// The visitor that learns about newly bought cages: taken by an enabling visitor when empty, emptied by
    /// any visitor's disabling.
    static inline Ref<CustomerPetrol> _instance;
    Ref<NavAgent> thisAgent;
    /// Arrival radius, straight 3D distance. [Units: world units]
    float distanceToTarget = 0.5f;
    /// True while the visitor stands registered at a cage.
    bool isAssigningNewPos = false;
    /// Over the visitor's head; paid coins start there.
    Ref<GameObject> emojiObject;
    Ref<GameObject> sadEmoji;
    Ref<GameObject> happyEmoji;
    /// The current target: a standing place or an exit point.
    Ref<GameObject> selectedPath;
    /// The amount paid, on the payment display.
    Ref<TextLabel> priceText;
    /// The payment display; holds priceText and has its own restartable animation.
    Ref<GameObject> priceObject;
    Ref<ParticleEffect> customerReleaseParticle;
    Ref<Animator> custAnimator;
    /// The cages still to visit on this outing.
    std::vector<Ref<ZooCageController>> cageArea;
    Ref<ZooCageController> selectedZooForVisit;
    /// Set when the first visitor arrives while the tutorial runs; never cleared while the game runs.
    static inline bool isTutPosSet = false;
    /// True while the visitor walks to an exit point.
    bool isExitWay = false;

    void onEnabled() override;
    void started() override;
    void tick() override;
    void onDisabled() override;

    /// Schedules the payment and the moving on of a visitor that has reached its standing place.
    void payAndMoveOnLater();
    /// Pays (delayed call "ActivateCoins").
    void ActivateCoins();
    /// Moves on (delayed call "AssignNewPosition").
    void AssignNewPosition();
    /// Happy face and cheering, or sad face and waving.
    void popAnimation(bool isHappy);

  private:
    /// Draws a cage (twice at most) and a free place there; false when there is no choice.
    bool chooseCageAndPlace();
};

} // namespace tz
