/*
 * Registers NavSurface as a component type with its center and size.
 */
#include "platform/nav_surface.h"

#include "platform/type_builder.h"

namespace tz {

TZ_REGISTER_TYPE(NavSurface, TZ_FIELD(center) TZ_FIELD(size) TZ_ALLOW_MANY)

} // namespace tz
