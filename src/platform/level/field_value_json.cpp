/*
 * Converts parsed JSON to FieldValue and back, recursing through arrays and objects in both
 * directions. Whole numbers and fractions stay apart on the way in, and the tests on the way out
 * run in an order that keeps them apart. JSON null, or any kind without a branch, becomes a
 * default FieldValue, and a value that matches no test is written as null.
 */
#include "level/field_value_json.h"

#include <limits>

namespace tz {

FieldValue fieldValueOf(const nlohmann::json& json) {
    switch (json.type()) {
    case nlohmann::json::value_t::boolean:
        return json.get<bool>();
    case nlohmann::json::value_t::number_integer:
        return json.get<std::int64_t>();
    case nlohmann::json::value_t::number_unsigned: {
        // Past the signed range it stays a whole number, so that an integer field reports it out of range.
        const auto wide = json.get<std::uint64_t>();
        // 2^63 is 9223372036854775808 and becomes 9223372036854775807 here; a plain cast would
        // make it negative.
        constexpr auto top = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        return static_cast<std::int64_t>(wide > top ? top : wide);
    }
    case nlohmann::json::value_t::number_float:
        return json.get<double>();
    case nlohmann::json::value_t::string:
        return json.get<std::string>();
    case nlohmann::json::value_t::array: {
        FieldValue::List items;
        items.reserve(json.size());
        for (const auto& e : json)
            items.push_back(fieldValueOf(e));
        return items;
    }
    case nlohmann::json::value_t::object: {
        FieldValue::Members members;
        members.reserve(json.size());
        for (auto it = json.begin(); it != json.end(); ++it)
            members.emplace_back(it.key(), fieldValueOf(it.value()));
        return members;
    }
    default:
        return {};
    }
}

nlohmann::json jsonOf(const FieldValue& value) {
    if (value.isBool())
        return value.asBool();
    // Must come before isNumber: a whole number has to leave as an integer, even if isNumber
    // accepts it too.
    if (value.isInteger())
        return value.asInteger();
    if (value.isNumber())
        return value.asNumber();
    if (value.isString())
        return value.asString();
    if (value.isList()) {
        auto a = nlohmann::json::array();
        for (const FieldValue& e : value.items())
            a.push_back(jsonOf(e));
        return a;
    }
    if (value.isMembers()) {
        auto o = nlohmann::json::object();
        for (const auto& [k, e] : value.members())
            o[k] = jsonOf(e);
        return o;
    }
    return nullptr;
}

} // namespace tz
