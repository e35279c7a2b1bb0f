#include "frame/SplaceScreen.h"

#include "frame/StoredKeys.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/image.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"
#include "platform/type_builder.h"

#include <algorithm>

namespace tz {

namespace {
/// How long the splash shows at least, from the start of the load. [Units: s]
constexpr float kSplashSeconds = 5.0f;
/// What a background load reports once the level is read and only waits to be shown.
constexpr float kLoadedProgress = 0.9f;
} // namespace

TZ_REGISTER_TYPE(SplaceScreen, TZ_REQUIRED_FIELD(loadingBarFill))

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

void SplaceScreen::tick() {
    if (Image* fill = loadingBarFill.get())
        fill->fillAmount = doneShare();
}

float SplaceScreen::doneShare() const {
    if (!loading_)
        return 0.0f;
    const float loaded = loading_->progress() / kLoadedProgress;
    const auto waited = static_cast<float>((gameObject()->scene().time() - loadingSince_) / kSplashSeconds);
    return std::clamp(std::min(loaded, waited), 0.0f, 1.0f);
}

Routine SplaceScreen::turnOffSplash() {
    co_await nextFrame();
    loading_ = scenes().loadInBackground("level2");
    loading_->allowSceneActivation = false;
    loadingSince_ = gameObject()->scene().time();
    co_await wait(kSplashSeconds);
    loading_->allowSceneActivation = true;
}

} // namespace tz
