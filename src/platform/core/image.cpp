/*
 * Ties image shapes to their names, both ways, and registers the Image component with its fields.
 */
#include "platform/image.h"

#include "platform/enum_names.h"
#include "platform/type_builder.h"

namespace tz {

namespace {
// The count in the type has to grow with the table when a shape is added.
constexpr EnumNames<ImageShape, 8> kShapes{{{
    {ImageShape::Rect, "Rect"},
    {ImageShape::RoundedRect, "RoundedRect"},
    {ImageShape::Circle, "Circle"},
    {ImageShape::CoinIcon, "CoinIcon"},
    {ImageShape::DungIcon, "DungIcon"},
    {ImageShape::HappyFace, "HappyFace"},
    {ImageShape::SadFace, "SadFace"},
    {ImageShape::Arrow, "Arrow"},
}}};
} // namespace

// The unnamed pointer is not read: its type picks the overload for this enum.
std::optional<ImageShape> parseEnum(std::string_view name, ImageShape*) {
    return kShapes.parse(name);
}
std::string_view enumName(ImageShape shape) {
    return kShapes.name(shape);
}

TZ_REGISTER_TYPE(Image,
                 TZ_FIELD(color) TZ_FIELD(size) TZ_FIELD(shape) TZ_FIELD(fillAmount) TZ_FIELD(worldSpace))

} // namespace tz
