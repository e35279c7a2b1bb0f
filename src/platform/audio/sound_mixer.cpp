/*
 * Passes sound requests from one thread to another through a ring of slots, and adds the sounding
 * effects to the looped background. The requesting side alone advances written_ and the mixing
 * side alone advances read_; each reads the other's counter to see which slots are in use. A mix
 * first turns the waiting requests into voices, then writes the loop, adds the voices and clamps
 * the sum.
 */
#include "audio/sound_mixer.h"

#include <algorithm>

namespace tz {

// The counters wrap around at 2^32; a power of two as the queue size keeps their slots in step across it.
static_assert((SoundMixer::kQueued & (SoundMixer::kQueued - 1)) == 0, "the queue size is a power of two");

bool SoundMixer::request(Sound sound) {
    const std::uint32_t written = written_.load(std::memory_order_relaxed);
    // Unsigned subtraction gives the fill even across a wrap: written 2 and read 4294967290 give
    // 8. The acquire pairs with the release in startQueued(), so a slot is reused only after it
    // was read.
    if (written - read_.load(std::memory_order_acquire) >= kQueued)
        return false;
    queue_[written % kQueued] = sound;
    written_.store(written + 1, std::memory_order_release);
    return true;
}

void SoundMixer::startQueued() {
    const std::uint32_t written = written_.load(std::memory_order_acquire);
    std::uint32_t read = read_.load(std::memory_order_relaxed);
    for (; read != written; ++read) {
        const std::vector<float>& samples = bank_.effect(queue_[read % kQueued]);
        // A free voice, or else the one nearest its end.
        auto voice = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.samples; });
        if (voice == voices_.end())
            voice = std::min_element(voices_.begin(), voices_.end(), [](const Voice& a, const Voice& b) {
                return a.samples->size() - a.at < b.samples->size() - b.at;
            });
        *voice = {&samples, 0};
    }
    read_.store(read, std::memory_order_release);
}

void SoundMixer::mix(float* out, std::size_t frames) {
    startQueued();
    std::fill(out, out + frames, 0.0f);
    if (silent_.load(std::memory_order_relaxed)) {
        // The requests were taken above, so they are dropped too. loopAt_ stays, and the loop
        // later resumes where it stopped.
        voices_.fill({});
        return;
    }
    const std::vector<float>& loop = bank_.loop;
    for (std::size_t i = 0; i < frames && !loop.empty(); ++i) {
        out[i] = loop[loopAt_];
        loopAt_ = (loopAt_ + 1) % loop.size();
    }
    for (Voice& voice : voices_) {
        if (!voice.samples)
            continue;
        const std::size_t n = std::min(frames, voice.samples->size() - voice.at);
        const float* from = voice.samples->data() + voice.at;
        for (std::size_t i = 0; i < n; ++i)
            out[i] += from[i];
        voice.at += n;
        if (voice.at == voice.samples->size())
            voice = {};
    }
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

} // namespace tz
