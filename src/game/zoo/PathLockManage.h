#pragma once
// A path lock: a piece of the level that shows only once the tile or unlock spot it is named after has been
// bought (the stored flag under this object's name). It decides once, when started at level start, so the
// object must be active in the level; an unlock during the run shows it from the next start.
#include "platform/component.h"

namespace tz {

class PathLockManage final : public Behaviour {
    TZ_COMPONENT(PathLockManage)
  public:
    void started() override;
};

} // namespace tz
