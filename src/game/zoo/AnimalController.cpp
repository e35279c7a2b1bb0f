#include "zoo/AnimalController.h"

#include "frame/StoredKeys.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/type_builder.h"
#include "tutorial/TutorialManager.h"
#include "zoo/ZooCageController.h"

#include <cassert>
#include <glm/geometric.hpp>

namespace tz {

TZ_REGISTER_TYPE(AnimalController,
                 TZ_FIELD(dungPrefab) TZ_FIELD(dungHolder) TZ_REQUIRED_FIELD(animal) TZ_FIELD(happyParticle)
                     TZ_FIELD(loveParticle) TZ_FIELD(dungPos) TZ_FIELD(animalMovePos) TZ_FIELD(zooController)
                         TZ_REQUIRED_FIELD(animator) TZ_FIELD(target) TZ_METHOD(startAnimalMovement)
                             TZ_METHOD(animationSetup) TZ_METHOD(AnimationControll))

namespace {

/// "MoveSpeed" while walking, and while standing, eating, performing or dropping dung.
constexpr float kWalkingSpeed = 0.2f;
constexpr float kStandingSpeed = 0.05f;

bool tutorialDone() {
    return prefs().getInt(keys::TutorialDone.name, keys::TutorialDone.fallback) == 1;
}

/// A whole number of seconds from `first` to `last`, both included.
float wholeSeconds(int first, int last) {
    return static_cast<float>(random().range(first, last + 1));
}

void showEffect(const Ref<ParticleEffect>& effect, bool shown) {
    if (effect)
        effect->gameObject()->setActive(shown);
}

} // namespace

void AnimalController::started() {
    if (zooController)
        dungHolder = zooController->dungHolder;
    // During the tutorial the animal stands until the tutorial makes it drop (poopShowTime).
    if (tutorialDone())
        invoke("startAnimalMovement", wholeSeconds(3, 7));
}

void AnimalController::startAnimalMovement() {
    assert(animal && animator && "levels must set an animal's body and animator");
    // An animal whose level gives it no route points has nowhere to walk: it stands.
    if (animalMovePos.empty())
        return;
    showEffect(happyParticle, false);
    showEffect(loveParticle, false);
    target = animalMovePos[static_cast<size_t>(random().range(0, static_cast<int>(animalMovePos.size())))];
    animator->setFloat("MoveSpeed", kWalkingSpeed);
    cancelInvoke("animationSetup");

    // Turning by up to 15 radians always reaches the direction, so the animal faces the point at once.
    const glm::vec3 direction = target->position() - animal->position();
    if (glm::length(direction) > 0.0f)
        animal->lookAlong(direction);

    Ref<AnimalController> self = this;
    gameObject()->scene().tweens().move(*animal, target->position(), random().range(3.5f, 6.0f), kDefaultEase,
                                        [self] {
                                            if (self)
                                                self->completePath();
                                        });

    if (!tutorialDone())
        return;
    // About one turn in three is a drop: PoopTime stops the walk just begun.
    if (random().range(0, 3) == 1)
        startRoutine(PoopTime());
    else
        invoke("animationSetup", random().range(2.0f, 4.0f));
}

void AnimalController::poopShowTime() {
    startRoutine(PoopTime());
}

void AnimalController::completePath() {
    animator->setFloat("MoveSpeed", kStandingSpeed);
    invoke("startAnimalMovement", wholeSeconds(3, 7));
}

void AnimalController::animationSetup() {
    switch (random().range(0, 5)) {
    case 4: {
        gameObject()->scene().tweens().kill(*animal);
        animator->setFloat("MoveSpeed", kStandingSpeed);
        animator->setBool("IsPerforming", true);
        const int performance = random().range(0, 3);
        animator->setInteger("PerformIndex", performance);
        if (performance == 0) {
            showEffect(loveParticle, false);
            showEffect(happyParticle, true);
            if (happyParticle)
                happyParticle->play();
        }
        invoke("AnimationControll", wholeSeconds(2, 3));
        break;
    }
    case 2:
        gameObject()->scene().tweens().kill(*animal);
        animator->setFloat("MoveSpeed", kStandingSpeed);
        animator->setBool("IsEating", true);
        invoke("AnimationControll", wholeSeconds(1, 3));
        break;
    default: // the walk goes on to its end
        break;
    }
}

void AnimalController::AnimationControll() {
    animator->setBool("IsEating", false);
    animator->setBool("IsPerforming", false);
    startAnimalMovement();
}

Routine AnimalController::PoopTime() {
    gameObject()->scene().tweens().kill(*animal);
    animator->setFloat("MoveSpeed", kStandingSpeed);
    co_await wait(random().range(0.0f, 1.5f));

    // Templates wait inactive in the level; a dropped piece is live where the animal stands.
    GameObject* made = gameObject()->scene().instantiate(*dungPrefab, dungHolder.get());
    made->setPosition(dungPos->position());
    made->setActive(true);
    const Ref<GameObject> piece = made;
    if (zooController)
        zooController->addDung(made);
    co_await wait(random().range(0.0f, 1.5f));

    if (prefs().getInt(keys::TutorialDone.name, keys::TutorialDone.fallback) == 0 && !isPopTut) {
        isPopTut = true;
        co_await wait(1.0f);
        if (TutorialManager::_instance)
            TutorialManager::_instance->setVisitorPoin(false, piece.get());
    }
    startAnimalMovement();
}

void AnimalController::triggerEnter(GameObject& other) {
    if (other.tag != "Player")
        return;
    gameObject()->scene().tweens().kill(*animal);
    showEffect(happyParticle, false);
    showEffect(loveParticle, true);
    if (loveParticle)
        loveParticle->play();
    animator->setFloat("MoveSpeed", kStandingSpeed);
    animator->setBool("IsPerforming", true);
    animator->setInteger("PerformIndex", 1);
    invoke("AnimationControll", wholeSeconds(2, 3));
}

} // namespace tz
