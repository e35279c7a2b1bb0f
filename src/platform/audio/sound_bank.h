#pragma once
// The game's sounds, made in code when the device opens: a few oscillators with envelopes for each effect,
// and a soft chord loop whose every note fades to nothing at the loop's end, so that it repeats without a
// click. Mono samples in -1..1, gains chosen so that the loop and several effects together stay in range.
#include "platform/audio.h"

#include <array>
#include <vector>

namespace tz {

/// Every buffer holds samples at the rate the bank was made for.
struct SoundBank {
    std::array<std::vector<float>, kSoundCount> effects;
    std::vector<float> loop;

    const std::vector<float>& effect(Sound sound) const { return effects[static_cast<std::size_t>(sound)]; }
};

/// Makes every sound at `rate` samples per second. [Limit: rate >= 8000]
SoundBank makeSoundBank(int rate);

} // namespace tz
