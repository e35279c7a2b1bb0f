#include "zoo/PathLockManage.h"

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/prefs.h"
#include "platform/type_builder.h"

namespace tz {

TZ_REGISTER_TYPE(PathLockManage)

void PathLockManage::started() {
    // Only 0 and 1 decide: any other stored value leaves the object as the level placed it.
    switch (prefs().getInt(gameObject()->name, 0)) {
    case 0:
        gameObject()->setActive(false);
        break;
    case 1:
        gameObject()->setActive(true);
        break;
    default:
        break;
    }
}

} // namespace tz
