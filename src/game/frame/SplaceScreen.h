#pragma once
// The splash scene's behaviour: decides whether the stored progress survives this start, then loads the main
// level in the background and shows it after one frame plus 5 seconds (or when loading ends, if later).
#include "platform/component.h"
#include "platform/routine.h"

#include <memory>

namespace tz {

class AsyncSceneLoad;

class SplaceScreen final : public Behaviour {
    TZ_COMPONENT(SplaceScreen)
  public:
    void started() override;

  private:
    Routine turnOffSplash();
    /// The pending background load, held between the routine's steps.
    std::shared_ptr<AsyncSceneLoad> loading_;
};

} // namespace tz
