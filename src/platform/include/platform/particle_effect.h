#pragma once
// A particle effect that can be played: a short burst of hearts, sparkles, coins or dust around its object,
// drawn by the renderer. Playing again restarts the burst.
#include "platform/component.h"

#include <glm/vec4.hpp>
#include <optional>

namespace tz {

enum class ParticleKind { Hearts, Sparkles, Coins, Dust, Glow };
std::optional<ParticleKind> parseEnum(std::string_view name, ParticleKind*);
std::string_view enumName(ParticleKind kind);

class ParticleEffect final : public Component {
    TZ_COMPONENT(ParticleEffect)
  public:
    ParticleKind kind = ParticleKind::Sparkles;
    glm::vec4 color{1.0f, 0.85f, 0.3f, 1.0f};
    /// Length of one burst. [Units: s]
    float duration = 1.2f;
    /// Keeps bursting while its object is active (an effect that marks a place).
    bool loop = false;
    bool playOnEnable = false;

    void play();
    void stop() { playing_ = false; }
    bool isPlaying() const;
    /// Seconds since the burst began, for drawing. [Units: s]
    float age() const;
    int playCount() const { return playCount_; }

  protected:
    void liveChanged(bool live) override;

  private:
    bool playing_ = false;
    double startedAt_ = 0.0;
    int playCount_ = 0;
};

} // namespace tz
