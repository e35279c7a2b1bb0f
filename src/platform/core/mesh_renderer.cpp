/*
 * Ties mesh kinds to their names, both ways, and registers the MeshRenderer component with its
 * fields.
 */
#include "platform/mesh_renderer.h"

#include "platform/enum_names.h"
#include "platform/type_builder.h"

namespace tz {

namespace {
// The count in the type has to grow with the table when a kind is added.
constexpr EnumNames<MeshKind, 6> kMeshes{{{
    {MeshKind::Box, "Box"},
    {MeshKind::Cylinder, "Cylinder"},
    {MeshKind::Sphere, "Sphere"},
    {MeshKind::Capsule, "Capsule"},
    {MeshKind::Cone, "Cone"},
    {MeshKind::Plane, "Plane"},
}}};
} // namespace

// The pointer is not read; its type picks the overload.
std::optional<MeshKind> parseEnum(std::string_view name, MeshKind*) {
    return kMeshes.parse(name);
}
std::string_view enumName(MeshKind kind) {
    return kMeshes.name(kind);
}

TZ_REGISTER_TYPE(MeshRenderer, TZ_FIELD(mesh) TZ_FIELD(color) TZ_FIELD(center) TZ_FIELD(size)
                                   TZ_FIELD(rotation) TZ_FIELD(shadow) TZ_FIELD(part) TZ_ALLOW_MANY)

} // namespace tz
