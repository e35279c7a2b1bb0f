/*
 * Ties clips to their names and keeps the scene time a clip started at, from which age() is
 * derived; going live starts it afresh.
 */
#include "platform/named_animation.h"

#include "platform/enum_names.h"
#include "platform/game_object.h"
#include "platform/scene.h"
#include "platform/type_builder.h"

namespace tz {

namespace {
constexpr EnumNames<Clip, 6> kClips{{{
    {Clip::PopUp, "PopUp"},
    {Clip::Pulse, "Pulse"},
    {Clip::Spin, "Spin"},
    {Clip::Bob, "Bob"},
    {Clip::Shrink, "Shrink"},
    {Clip::Wobble, "Wobble"},
}}};
} // namespace

std::optional<Clip> parseEnum(std::string_view name, Clip*) {
    return kClips.parse(name);
}
std::string_view enumName(Clip clip) {
    return kClips.name(clip);
}

TZ_REGISTER_TYPE(NamedAnimation, TZ_FIELD(clip) TZ_FIELD(speed))

void NamedAnimation::restart() {
    // The counter tells two restarts at the same scene time apart, which the start time cannot.
    startedAt_ = gameObject()->scene().time();
    ++restarts_;
}

float NamedAnimation::age() const {
    return static_cast<float>(gameObject()->scene().time() - startedAt_);
}

// Going live resets the age without counting as a restart.
void NamedAnimation::liveChanged(bool live) {
    if (live)
        startedAt_ = gameObject()->scene().time();
}

} // namespace tz
