/*
 * Opens the SDL audio device and hands it to the engine; both early returns leave the engine's
 * audio as it was.
 */
#include "app/game_sound.h"

#include "audio/sdl_audio.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace tz {

void startSound(Engine& engine, const Options& options) {
    if (options.mute)
        return;
    auto audio = SdlAudio::open();
    if (!audio) {
        notice("tidyzoo: playing without sound: " + audio.error());
        return;
    }
    engine.setAudio(std::move(*audio));
}

} // namespace tz
