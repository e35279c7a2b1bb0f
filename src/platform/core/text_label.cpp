/*
 * Connects the alignment enum and the label component to lookup by name; one table serves both
 * directions of the enum conversion.
 */
#include "platform/text_label.h"

#include "platform/enum_names.h"
#include "platform/type_builder.h"

namespace tz {

namespace {
constexpr EnumNames<TextAlign, 3> kAligns{{{
    {TextAlign::Left, "Left"},
    {TextAlign::Center, "Center"},
    {TextAlign::Right, "Right"},
}}};
} // namespace

// The unnamed pointer is never read: its type selects this overload, which a return type alone
// could not.
std::optional<TextAlign> parseEnum(std::string_view name, TextAlign*) {
    return kAligns.parse(name);
}
std::string_view enumName(TextAlign align) {
    return kAligns.name(align);
}

TZ_REGISTER_TYPE(TextLabel,
                 TZ_FIELD(text) TZ_FIELD(color) TZ_FIELD(fontSize) TZ_FIELD(align) TZ_FIELD(worldSpace))

} // namespace tz
