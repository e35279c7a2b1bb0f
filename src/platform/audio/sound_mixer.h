#pragma once
// Mixes the effects the game starts over the background loop, for the sound device's own thread. The game
// hands sounds over through a fixed queue of atomics, so neither side ever waits for the other, and the
// mixing allocates nothing.
#include "audio/sound_bank.h"
#include "platform/audio.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tz {

class SoundMixer {
  public:
    /// Effects that sound at once; a further one takes the place of the one nearest its end.
    static constexpr std::size_t kVoices = 16;
    /// Effects started and not yet mixed that the queue holds; more between two mixes are dropped.
    static constexpr std::uint32_t kQueued = 64;

    /// Mixes `bank`'s sounds, which must outlive the mixer.
    explicit SoundMixer(const SoundBank& bank) : bank_(bank) {}

    /// From the game's thread: `sound` starts at the next mix. False when the queue is full.
    bool request(Sound sound);
    /// From the game's thread: while silent, the mixes are silence and drop what was sounding.
    void setSilent(bool silent) { silent_.store(silent, std::memory_order_relaxed); }
    /// From the device's thread: the next `frames` mono samples, in -1..1.
    void mix(float* out, std::size_t frames);

  private:
    struct Voice {
        const std::vector<float>* samples = nullptr; // none: the voice is free
        std::size_t at = 0;
    };
    void startQueued();

    const SoundBank& bank_;
    std::array<Sound, kQueued> queue_{};
    std::atomic<std::uint32_t> written_{0}; // requests written, by the game's thread
    std::atomic<std::uint32_t> read_{0};    // requests taken, by the device's thread
    std::atomic<bool> silent_{false};
    // The device's thread alone:
    std::array<Voice, kVoices> voices_{};
    std::size_t loopAt_ = 0;
};

} // namespace tz
