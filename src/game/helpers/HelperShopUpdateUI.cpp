/*
 * Shows and hides one panel from trigger events, both gated by the same test: the stored tutorial
 * flag must equal 1 and the object must be tagged Player. On entry the hire manager, if one
 * exists, refreshes before the panel appears.
 */
#include "helpers/HelperShopUpdateUI.h"

#include "economy/ShopPanel.h"
#include "frame/StoredKeys.h"
#include "helpers/HelperHireUIManager.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/prefs.h"
#include "platform/type_builder.h"

namespace tz {

TZ_REGISTER_TYPE(HelperShopUpdateUI, TZ_FIELD(shopPanelBg))

namespace {

bool actsFor(const GameObject& other) {
    return prefs().getInt(keys::TutorialDone.name, keys::TutorialDone.fallback) == 1 && other.tag == "Player";
}

} // namespace

void HelperShopUpdateUI::triggerEnter(GameObject& other) {
    if (!actsFor(other))
        return;
    if (HelperHireUIManager::_instance)
        HelperHireUIManager::_instance->setHelperManager();
    showAtFullSize(shopPanelBg.get());
}

void HelperShopUpdateUI::triggerExit(GameObject& other) {
    if (actsFor(other) && shopPanelBg)
        shopPanelBg->setActive(false);
}

} // namespace tz
