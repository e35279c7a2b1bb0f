/*
 * Returns the static flags of five behaviours to their starting values; being static, they would
 * otherwise carry over from one level run to the next.
 */
#include "frame/RunFlags.h"

#include "player/CameraController.h"
#include "player/PlayerManager.h"
#include "tutorial/TutorialManager.h"
#include "visitors/CustomerPetrol.h"
#include "zoo/AnimalController.h"

namespace tz {

void resetOncePerRunFlags() {
    TutorialManager::isComplete = false;
    AnimalController::isPopTut = false;
    PlayerManager::isPopTut = false;
    CustomerPetrol::isTutPosSet = false;
    CameraController::isControll = true;
}

} // namespace tz
