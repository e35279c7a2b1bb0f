#pragma once
// The audio that plays: the default sound device through SDL, opened for mono floats at 48 kHz (SDL converts
// to what the device takes) with a mixing callback (SoundMixer) over the sounds made at opening
// (SoundBank). The background loop starts with it.
#include "audio/sound_bank.h"
#include "audio/sound_mixer.h"
#include "platform/audio.h"
#include "platform/result.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace tz {

class SdlAudio final : public Audio {
  public:
    /// Opens the device SDL picks (SDL_AUDIODRIVER chooses the driver); the error says why it cannot.
    [[nodiscard]] static Result<std::unique_ptr<SdlAudio>> open();
    /// Closes the device; its thread has stopped when this returns.
    ~SdlAudio() override;

  protected:
    bool start(Sound sound) override { return mixer_.request(sound); }
    void silence(bool silent) override { mixer_.setSilent(silent); }

  private:
    explicit SdlAudio(SoundBank bank) : bank_(std::move(bank)) {}
    static void fill(void* self, std::uint8_t* stream, int bytes);

    std::uint32_t device_ = 0; // none until opened
    SoundBank bank_;
    SoundMixer mixer_{bank_};
};

} // namespace tz
