#include "audio/sdl_audio.h"

#include <SDL.h>
#include <string>

namespace tz {
namespace {

constexpr int kRate = 48000;    // [Units: Hz]
constexpr Uint16 kFrames = 512; // per callback: about 11 ms at 48 kHz

} // namespace

Result<std::unique_ptr<SdlAudio>> SdlAudio::open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return Error{std::string("the sound system did not start: ") + SDL_GetError()};
    // From here on the object owns the subsystem: its destructor quits it again.
    std::unique_ptr<SdlAudio> audio(new SdlAudio(makeSoundBank(kRate)));
    SDL_AudioSpec wanted{};
    wanted.freq = kRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = kFrames;
    wanted.callback = &SdlAudio::fill;
    wanted.userdata = audio.get();
    audio->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (audio->device_ == 0)
        return Error{std::string("no sound device: ") + SDL_GetError()};
    SDL_PauseAudioDevice(audio->device_, 0); // devices open paused
    return audio;
}

SdlAudio::~SdlAudio() {
    if (device_ != 0)
        SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::fill(void* self, std::uint8_t* stream, int bytes) {
    static_cast<SdlAudio*>(self)->mixer_.mix(reinterpret_cast<float*>(stream),
                                             static_cast<std::size_t>(bytes) / sizeof(float));
}

} // namespace tz
