/*
 * Registers the LineRenderer component with its ends, width and color.
 */
#include "platform/line_renderer.h"

#include "platform/type_builder.h"

namespace tz {

TZ_REGISTER_TYPE(LineRenderer, TZ_FIELD(start) TZ_FIELD(end) TZ_FIELD(width) TZ_FIELD(color))

} // namespace tz
