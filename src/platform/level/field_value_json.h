#pragma once
// Field values to and from the level files' JSON.
#include "platform/field_value.h"

#include <nlohmann/json.hpp>

namespace tz {

FieldValue fieldValueOf(const nlohmann::json& json);
nlohmann::json jsonOf(const FieldValue& value);

} // namespace tz
