/*
 * Ties particle kinds to their names and tracks when an effect was last started; whether it still
 * plays is worked out from the scene time when asked.
 */
#include "platform/particle_effect.h"

#include "platform/enum_names.h"
#include "platform/game_object.h"
#include "platform/scene.h"
#include "platform/type_builder.h"

namespace tz {

namespace {
constexpr EnumNames<ParticleKind, 5> kKinds{{{
    {ParticleKind::Hearts, "Hearts"},
    {ParticleKind::Sparkles, "Sparkles"},
    {ParticleKind::Coins, "Coins"},
    {ParticleKind::Dust, "Dust"},
    {ParticleKind::Glow, "Glow"},
}}};
} // namespace

std::optional<ParticleKind> parseEnum(std::string_view name, ParticleKind*) {
    return kKinds.parse(name);
}
std::string_view enumName(ParticleKind kind) {
    return kKinds.name(kind);
}

TZ_REGISTER_TYPE(ParticleEffect, TZ_FIELD(kind) TZ_FIELD(color) TZ_DURATION_FIELD(duration) TZ_FIELD(loop)
                                     TZ_FIELD(playOnEnable))

void ParticleEffect::play() {
    playing_ = true;
    startedAt_ = gameObject()->scene().time();
    ++playCount_;
}

// A one-shot started at 10 with a duration of 2 plays until just before 12. `playing_` stays set
// after that, so the age decides.
bool ParticleEffect::isPlaying() const {
    if (!playing_ || !isActiveAndEnabled())
        return false;
    return loop || age() < duration;
}

float ParticleEffect::age() const {
    return static_cast<float>(gameObject()->scene().time() - startedAt_);
}

// A looping effect starts on going live even when playOnEnable is off.
void ParticleEffect::liveChanged(bool live) {
    if (live && (playOnEnable || loop))
        play();
}

} // namespace tz
