#include "tutorial/TutorialManager.h"

#include "economy/TileManager.h"
#include "frame/OptionalRefs.h"
#include "frame/StoredKeys.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/kept_objects.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/type_builder.h"
#include "player/ArrowManager.h"
#include "player/CameraController.h"
#include "visitors/CustomerManager.h"
#include "visitors/CustomerPetrol.h"
#include "zoo/AnimalController.h"
#include "zoo/ZooCageController.h"

#include <string>

namespace tz {

TZ_REGISTER_TYPE(TutorialManager,
                 TZ_FIELD(tutorialSteps) TZ_FIELD(wallCollider) TZ_FIELD(tutorialArrow) TZ_FIELD(dustBinArrow)
                     TZ_FIELD(poopCamPos) TZ_FIELD(visitorCamPos) TZ_FIELD(dustbin)
                         TZ_FIELD(playerUpgradeArrow) TZ_METHOD(setNextTut) TZ_METHOD(SetDustbin)
                             TZ_METHOD(stopTutorial) TZ_METHOD(ShowPlayerUpdate))

namespace {

constexpr float kFlightSeconds = 1.0f;
constexpr float kPauseSeconds = 1.0f; // before each flight, and after the hand-out
constexpr float kPaySeconds = 0.1f;   // between a visitor's payment and its moving on
constexpr float kArrowToShop = 15.0f; // from the finish to the hint at the keeper's shop
constexpr int kVisitorStep = 3;       // the counter after the third tile: the visitors come

bool tutorialDone() {
    return prefs().getInt(keys::TutorialDone.name, keys::TutorialDone.fallback) == 1;
}

TileManager* tileOf(const Ref<GameObject>& step) {
    return step ? step->getComponent<TileManager>() : nullptr;
}

} // namespace

void TutorialManager::created() {
    _instance = this;
    if (const Camera* camera = Camera::main(gameObject()->scene()))
        camAnimator = camera->gameObject();
    gameObject()->scene().forEachObject([this](GameObject* o) {
        if (!o->activeInHierarchy())
            return;
        if (TileManager* tile = o->getComponent<TileManager>())
            allTiles.emplace_back(tile);
    });
    if (tutorialDone()) {
        isComplete = true;
        for (const Ref<GameObject>& wall : wallCollider)
            show(wall, false);
    }
}

void TutorialManager::started() {
    show(dustBinArrow, false);
    show(tutorialArrow, !tutorialDone());
    // Step 0 is made available on every run, also after the tutorial, besides the tile's own start.
    if (counter < static_cast<int>(tutorialSteps.size())) {
        if (TileManager* tile = tileOf(tutorialSteps[counter]))
            tile->unlockAll();
    }
    if (tutorialArrow)
        arrow = tutorialArrow->getComponent<ArrowManager>();
    pointArrowAtStep();
}

void TutorialManager::pointArrowAtStep() {
    if (arrow && counter < static_cast<int>(tutorialSteps.size()))
        arrow->target = tutorialSteps[counter];
}

void TutorialManager::setNextTut() {
    ++counter;
    if (counter == kVisitorStep) {
        show(dustBinArrow, true);
        show(tutorialArrow, false);
        if (CustomerManager::_instance) // the visitor pool appears 3 s into the level
            CustomerManager::_instance->setupCharacterAIOnTutorialTime();
    }
    if (counter >= static_cast<int>(tutorialSteps.size()))
        return;
    const Ref<GameObject>& step = tutorialSteps[counter];
    if (!step || prefs().getInt(step->name, 0) != 0)
        return; // already bought: the arrow keeps its target
    if (TileManager* tile = tileOf(step))
        tile->unlockAll();
    pointArrowAtStep();
}

void TutorialManager::setPoopEffect(ZooCageController* zooCage) {
    if (camAnimator) {
        startPlayerPos = camAnimator->position();
        startPlayerRot = camAnimator->eulerAngles();
    }
    myZooCage = zooCage;
    startRoutine(SetupNextPopPoint(zooCage));
}

void TutorialManager::setVisitorPoin(bool isFinish, GameObject* poo) {
    if (finishing_)
        return; // a late first dung: the finish already has the camera
    if (isFinish) {
        finishing_ = true;
        CameraController::isControll = false;
        if (camAnimator) // an earlier flight stops where it is, without its completion
            gameObject()->scene().tweens().kill(*camAnimator);
    }
    const Ref<GameObject> piece(poo);
    const auto done = [this, isFinish, piece] {
        if (isFinish) {
            startRoutine(giveCoin());
            return;
        }
        if (finishing_)
            return;
        tutorialSteps.push_back(piece);
        startRoutine(SetPlayerAngle(false));
    };
    if (visitorCamPos)
        flyCamera(*visitorCamPos, done);
    else
        done();
}

void TutorialManager::SetDustbin() {
    if (arrow)
        arrow->target = dustbin;
}

void TutorialManager::stopTutorial() {
    show(tutorialArrow, false);
    isComplete = true;
    // A hint still to come would bring the arrow back for good.
    cancelInvoke("ShowPlayerUpdate");
}

void TutorialManager::ShowPlayerUpdate() {
    show(tutorialArrow, true);
    if (arrow)
        arrow->target = playerUpgradeArrow;
}

Routine TutorialManager::SetupNextPopPoint(Ref<ZooCageController> zooCage) {
    co_await wait(kPauseSeconds);
    if (finishing_)
        co_return;
    CameraController::isControll = false;
    const auto done = [this, zooCage] {
        if (finishing_ || !zooCage)
            return;
        if (AnimalController* animal = zooCage->currentAnimal())
            animal->poopShowTime();
    };
    if (poopCamPos)
        flyCamera(*poopCamPos, done);
    else
        done();
}

Routine TutorialManager::giveCoin() {
    const Ref<ZooCageController> cage = myZooCage;
    logLine(std::to_string(cage ? cage->visitors.size() : 0));
    show(dustBinArrow, false);
    // From the last to the first: a visitor that moves on leaves the list, the ones before keep their index.
    for (int i = cage ? static_cast<int>(cage->visitors.size()) - 1 : -1; i >= 0; --i) {
        if (!cage || i >= static_cast<int>(cage->visitors.size()))
            continue;
        const Ref<CustomerPetrol> visitor = cage->visitors[i];
        if (!visitor)
            continue;
        visitor->ActivateCoins();
        co_await wait(kPaySeconds);
        if (visitor)
            visitor->AssignNewPosition();
    }
    co_await wait(kPauseSeconds);
    startRoutine(SetPlayerAngle(true));
}

Routine TutorialManager::SetPlayerAngle(bool isFinish) {
    co_await wait(kPauseSeconds);
    if (finishing_ && !isFinish)
        co_return; // the earlier return gives way to the finish's
    flyCamera(startPlayerPos, startPlayerRot, [this, isFinish] {
        if (finishing_ && !isFinish)
            return;
        CameraController::isControll = true;
        if (!isFinish) {
            show(tutorialArrow, true);
            pointArrowAtStep();
            return;
        }
        finish();
    });
}

void TutorialManager::finish() {
    prefs().setInt(keys::TutorialDone.name, 1);
    show(dustBinArrow, false);
    show(tutorialArrow, false);
    for (const Ref<TileManager>& tile : allTiles)
        if (tile)
            tile->unlockAll();
    for (const Ref<GameObject>& wall : wallCollider)
        show(wall, false);
    if (CustomerManager::_instance)
        CustomerManager::_instance->setupCharacterAI();
    // Visitors that came during the tutorial and still stand at a cage with nothing pending pay and move on
    // as any visitor does.
    gameObject()->scene().service<KeptObjects<ZooCageController>>().forEachComponent(
        [](const ZooCageController* cage) {
            for (const Ref<CustomerPetrol>& visitor : cage->visitors)
                if (visitor && !visitor->isInvoking("ActivateCoins") &&
                    !visitor->isInvoking("AssignNewPosition"))
                    visitor->payAndMoveOnLater();
        });
    invoke("ShowPlayerUpdate", kArrowToShop);
}

void TutorialManager::flyCamera(glm::vec3 position, glm::vec3 degrees, std::function<void()> done) {
    if (!camAnimator) {
        done();
        return;
    }
    Tweens& tweens = gameObject()->scene().tweens();
    tweens.move(*camAnimator, position, kFlightSeconds);
    tweens.rotate(*camAnimator, degrees, kFlightSeconds, kDefaultEase, std::move(done));
}

void TutorialManager::flyCamera(const GameObject& placement, std::function<void()> done) {
    flyCamera(placement.position(), placement.eulerAngles(), std::move(done));
}

} // namespace tz
