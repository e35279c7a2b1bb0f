#pragma once
// The splash scene's behaviour: decides whether the stored progress survives this start, then loads the main
// level in the background and shows it after one frame plus 5 seconds (or when loading ends, if later). Its
// loading bar fills with the lesser of the two: full exactly when the level is read and the 5 s are over.
#include "platform/component.h"
#include "platform/object.h"
#include "platform/routine.h"

#include <memory>

namespace tz {

class AsyncSceneLoad;
class Image;

class SplaceScreen final : public Behaviour {
    TZ_COMPONENT(SplaceScreen)
  public:
    /// The loading bar's fill, drawn as wide as the splash is done.
    Ref<Image> loadingBarFill;

    void started() override;
    void tick() override;

  private:
    Routine turnOffSplash();
    /// How far the splash is, 0 to 1: the lesser of the level's loading and the share of the 5 s passed.
    float doneShare() const;
    /// The pending background load, held between the routine's steps.
    std::shared_ptr<AsyncSceneLoad> loading_;
    /// When the load began. [Units: s of game time]
    double loadingSince_ = 0.0;
};

} // namespace tz
