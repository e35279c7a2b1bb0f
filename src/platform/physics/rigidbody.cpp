#include "platform/rigidbody.h"

#include "physics/physics_system.h"
#include "platform/enum_names.h"
#include "platform/game_object.h"
#include "platform/type_builder.h"

namespace tz {

namespace {
constexpr EnumNames<BodyKind, 2> kKinds{
    {{{BodyKind::Dynamic, "Dynamic"}, {BodyKind::Kinematic, "Kinematic"}}}};
} // namespace

std::optional<BodyKind> parseEnum(std::string_view name, BodyKind*) {
    return kKinds.parse(name);
}
std::string_view enumName(BodyKind kind) {
    return kKinds.name(kind);
}

TZ_REGISTER_TYPE(Rigidbody, TZ_FIELD(kind) TZ_FIELD(mass))

void Rigidbody::liveChanged(bool live) {
    PhysicsSystem& physics = gameObject()->scene().service<PhysicsSystem>();
    if (live)
        physics.attach(*this);
    else
        physics.detach(*this);
}

} // namespace tz
