#include "frame/SplaceScreen.h"

#include "frame/StoredKeys.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/scene_manager.h"
#include "platform/type_builder.h"

namespace tz {

TZ_REGISTER_TYPE(SplaceScreen)

void SplaceScreen::started() {
    // An unfinished tutorial starts over from nothing but the player's choice of sound.
    if (prefs().getInt(keys::TutorialDone.name, keys::TutorialDone.fallback) == 0) {
        const int sound = prefs().getInt(keys::Sound.name, keys::Sound.fallback);
        prefs().wipe();
        if (sound != keys::Sound.fallback)
            prefs().setInt(keys::Sound.name, sound);
    }
    startRoutine(turnOffSplash());
}

Routine SplaceScreen::turnOffSplash() {
    co_await nextFrame();
    loading_ = scenes().loadInBackground("level2");
    loading_->allowSceneActivation = false;
    co_await wait(5.0f);
    loading_->allowSceneActivation = true;
}

} // namespace tz
