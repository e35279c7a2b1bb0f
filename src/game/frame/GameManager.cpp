/*
 * Stores a fixed coin total at each level start, shows it, and wakes the visitor object through a
 * delayed call.
 */
#include "frame/GameManager.h"

#include "frame/StoredKeys.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/type_builder.h"

namespace tz {

// The delayed call looks up CustomerControllerScrpt by name, so this entry and the string in
// started must match.
TZ_REGISTER_TYPE(GameManager,
                 TZ_FIELD(totalCoinstxt) TZ_FIELD(customerController) TZ_METHOD(CustomerControllerScrpt))

void GameManager::created() {
    _instance = this;
}

void GameManager::started() {
    prefs().setInt(keys::TotalCoins.name, 100000);
    if (totalCoinstxt)
        totalCoinstxt->text =
            std::to_string(prefs().getInt(keys::TotalCoins.name, keys::TotalCoins.fallback));
    invoke("CustomerControllerScrpt", 3.0f);
}

void GameManager::CustomerControllerScrpt() {
    if (customerController)
        customerController->setActive(true);
}

} // namespace tz
