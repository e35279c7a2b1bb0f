// The mixer the sound device's thread runs: effects over the loop, in range however many sound at once,
// silence that drops what was sounding, and a queue that refuses rather than waits when it is full.
#include "audio/sound_bank.h"
#include "audio/sound_mixer.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace tz {
namespace {

constexpr int kRate = 48000;

/// The largest magnitude among the next `frames` samples.
float loudest(SoundMixer& mixer, std::size_t frames) {
    std::vector<float> out(frames, 0.5f);
    mixer.mix(out.data(), out.size());
    float peak = 0.0f;
    for (float v : out)
        peak = std::max(peak, std::abs(v));
    return peak;
}

class SoundMixerTest : public testing::Test {
  protected:
    SoundBank bank = makeSoundBank(kRate);
};

TEST_F(SoundMixerTest, EveryEffectIsShortAndTheLoopEndsWhereItBegins) {
    for (const std::vector<float>& effect : bank.effects) {
        EXPECT_GT(effect.size(), 0u);
        EXPECT_LT(effect.size(), static_cast<std::size_t>(kRate)) << "an effect is over within a second";
    }
    ASSERT_GT(bank.loop.size(), static_cast<std::size_t>(kRate));
    // Every note of the loop fades to nothing at its end, so the repeat does not click.
    EXPECT_LT(std::abs(bank.loop.back() - bank.loop.front()), 0.01f);
}

TEST_F(SoundMixerTest, EffectsSoundOverTheLoopAndEverythingAtOnceStaysInRange) {
    SoundMixer mixer(bank);
    const float loopAlone = loudest(mixer, kRate / 2);
    EXPECT_GT(loopAlone, 0.0f);
    for (int round = 0; round < 3; ++round)
        for (int s = 0; s < kSoundCount; ++s)
            ASSERT_TRUE(mixer.request(static_cast<Sound>(s)));
    const float together = loudest(mixer, kRate / 2);
    EXPECT_GT(together, loopAlone);
    EXPECT_LE(together, 1.0f);
}

TEST_F(SoundMixerTest, SilenceDropsWhatWasSoundingAndTheQueueRefusesWhenFull) {
    SoundMixer mixer(bank);
    ASSERT_TRUE(mixer.request(Sound::Purchase));
    mixer.setSilent(true);
    EXPECT_EQ(loudest(mixer, 256), 0.0f);
    for (std::uint32_t i = 0; i < SoundMixer::kQueued; ++i)
        ASSERT_TRUE(mixer.request(Sound::PriceStep)) << i;
    EXPECT_FALSE(mixer.request(Sound::PriceStep)) << "a full queue refuses without waiting";
    EXPECT_EQ(loudest(mixer, 256), 0.0f) << "requests made while silent are dropped too";
    EXPECT_TRUE(mixer.request(Sound::PriceStep)) << "the mix emptied the queue";
}

} // namespace
} // namespace tz
