#pragma once
// The first-run tutorial's controller. Other behaviours reach it only through `_instance` and skip their
// tutorial cues while none is published. The tutorial flow itself (its steps, camera flights and hints)
// is built on these entry points.
#include "platform/component.h"

namespace tz {

class ZooCageController;

class TutorialManager final : public Behaviour {
    TZ_COMPONENT(TutorialManager)
  public:
    static inline Ref<TutorialManager> _instance;
    /// True once the last hint is dismissed, or from the start of a run with the tutorial already finished.
    static inline bool isComplete = false;

    void created() override { _instance = this; }

    /// A tile of the tutorial was bought: on to the next step.
    void setNextTut();
    /// The first visitor of the run reached its standing place at `zooCage`.
    void setPoopEffect(ZooCageController* zooCage);
    /// The first tutorial dung was dropped (`isFinish` false, `poo` the piece) or the bag first emptied
    /// (`isFinish` true, no piece).
    void setVisitorPoin(bool isFinish, GameObject* poo);
    /// The keeper picked a piece up: the guide line points at the dustbin.
    void SetDustbin();
    void stopTutorial();
};

} // namespace tz
