#include "tutorial/TutorialManager.h"

#include "platform/type_builder.h"

namespace tz {

TZ_REGISTER_TYPE(TutorialManager, TZ_METHOD(setNextTut) TZ_METHOD(SetDustbin) TZ_METHOD(stopTutorial))

// The guided steps (tiles bought one by one, camera flights, the coin hand-out) come with the unlock tiles;
// until a level carries a TutorialManager, `_instance` stays empty and these are never reached.
void TutorialManager::setNextTut() {}
void TutorialManager::setPoopEffect(ZooCageController*) {}
void TutorialManager::setVisitorPoin(bool, GameObject*) {}
void TutorialManager::SetDustbin() {}
void TutorialManager::stopTutorial() {
    isComplete = true;
}

} // namespace tz
