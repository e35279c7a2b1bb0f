#pragma once
// One animal: wanders between route points in its cage, now and then eats or performs, and on about one
// turn in three drops a piece of dung instead of walking. It greets the keeper with hearts. During the
// first-run tutorial it stands still until the tutorial makes it drop its dung.
#include "platform/animator.h"
#include "platform/component.h"
#include "platform/particle_effect.h"
#include "platform/routine.h"

#include <vector>

namespace tz {

class ZooCageController;

class AnimalController final : public Behaviour {
    TZ_COMPONENT(AnimalController)
  public:
    /// Copied for each dropped piece (tagged "Dung", solid box, body, animation).
    Ref<GameObject> dungPrefab;
    /// Parent of dropped pieces; replaced by the cage's when started.
    Ref<GameObject> dungHolder;
    /// The moving body: walks, turns and tween kills apply to it.
    Ref<GameObject> animal;
    Ref<ParticleEffect> happyParticle;
    Ref<ParticleEffect> loveParticle;
    /// Where a dropped piece is placed.
    Ref<GameObject> dungPos;
    /// The route points inside the cage.
    std::vector<Ref<GameObject>> animalMovePos;
    Ref<ZooCageController> zooController;
    Ref<Animator> animator;
    /// Set once the first tutorial drop has been reported; shared by all animals for the whole run.
    static inline bool isPopTut = false;
    /// The route point of the current walk.
    Ref<GameObject> target;

    void started() override;
    void triggerEnter(GameObject& other) override;

    /// Begins a walk to a random route point (delayed call "startAnimalMovement").
    void startAnimalMovement();
    /// Starts PoopTime at once (the tutorial, on the cage's first animal).
    void poopShowTime();
    /// May interrupt the walk to eat or perform (delayed call "animationSetup").
    void animationSetup();
    /// Ends eating or performing and walks on (delayed call "AnimationControll").
    void AnimationControll();
    /// The walk arrived: stand, then walk again later.
    void completePath();

  private:
    Routine PoopTime();
};

} // namespace tz
