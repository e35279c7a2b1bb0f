/*
 * Plays a sound only while the stored sound setting is on, and counts in started_ just those that
 * start() accepted.
 */
#include "platform/audio.h"

#include "platform/engine.h"
#include "platform/prefs.h"

namespace tz {
namespace {

bool soundOn() {
    return prefs().getInt(kSoundOnKey, kSoundOnDefault) != 0;
}

} // namespace

void Audio::play(Sound sound) {
    if (soundOn() && start(sound))
        ++started_[static_cast<std::size_t>(sound)];
}

void Audio::followSetting() {
    silence(!soundOn());
}

void playSound(Sound sound) {
    audio().play(sound);
}

} // namespace tz
