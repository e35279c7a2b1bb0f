#pragma once
// A simple named animation that plays while the component is enabled: the renderer moves, turns or scales
// the object's drawing procedurally by the clip (a pop-up, a pulse, a spin, a bob, a shrink, a wobble).
// Enabling it or restarting it plays the clip from its start.
#include "platform/component.h"

#include <optional>

namespace tz {

enum class Clip { PopUp, Pulse, Spin, Bob, Shrink, Wobble };
std::optional<Clip> parseEnum(std::string_view name, Clip*);
std::string_view enumName(Clip clip);

class NamedAnimation final : public Component {
    TZ_COMPONENT(NamedAnimation)
  public:
    Clip clip = Clip::Pulse;
    /// Cycles per second (loops) or the length of one-shot clips' play. [Units: 1/s]
    float speed = 1.0f;

    void restart();
    /// Seconds since the clip started playing. [Units: s]
    float age() const;
    int restartCount() const { return restarts_; }

  protected:
    void liveChanged(bool live) override;

  private:
    double startedAt_ = 0.0;
    int restarts_ = 0;
};

} // namespace tz
