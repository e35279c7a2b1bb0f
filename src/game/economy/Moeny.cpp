/*
 * Registers the coin component with its one field, money.
 */
#include "economy/Moeny.h"

#include "platform/type_builder.h"

namespace tz {

TZ_REGISTER_TYPE(Moeny, TZ_FIELD(money))

} // namespace tz
