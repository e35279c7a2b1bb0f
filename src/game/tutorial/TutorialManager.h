#pragma once
// The first-run tutorial: it leads a new player through three tiles, the first visitors, a dung drop,
// vacuuming, emptying and the visitors' payment, then points at the keeper's shop. It has no loop of its own:
// other behaviours call its entry points when the player does the expected thing, and it answers by pointing
// the guide line at the next goal and by short camera flights. Other behaviours reach it only through
// `_instance`.
#include "platform/component.h"
#include "platform/routine.h"

#include <functional>
#include <glm/vec3.hpp>
#include <vector>

namespace tz {

class ArrowManager;
class TileManager;
class ZooCageController;

class TutorialManager final : public Behaviour {
    TZ_COMPONENT(TutorialManager)
  public:
    /// The three tiles to buy, in order; the tutorial dung is appended as step 3.
    std::vector<Ref<GameObject>> tutorialSteps;
    /// Every tile on an active object when the level is made; all are made available at the finish.
    std::vector<Ref<TileManager>> allTiles;
    /// The invisible walls that keep the keeper in the tutorial's area until the finish.
    std::vector<Ref<GameObject>> wallCollider;
    Ref<GameObject> tutorialArrow; // the guide line, with its ArrowManager
    Ref<GameObject> dustBinArrow;  // the dustbin marker
    static inline Ref<TutorialManager> _instance;
    Ref<GameObject> poopCamPos;    // camera placement for watching the dung drop
    Ref<GameObject> visitorCamPos; // camera placement for watching the visitors
    glm::vec3 startPlayerPos{0.0f};
    glm::vec3 startPlayerRot{0.0f}; // Euler angles [Units: degrees]
    /// The main camera's object, which the flights move.
    Ref<GameObject> camAnimator;
    Ref<ArrowManager> arrow;
    Ref<GameObject> dustbin;            // where the guide line points once the dung is picked up
    Ref<GameObject> playerUpgradeArrow; // where it points 15 s after the finish: the keeper's shop
    int counter = 0;                    // the current step
    /// True once the last hint is dismissed, or from the start of a run with the tutorial already finished.
    static inline bool isComplete = false;
    /// The cage of the first visitor to arrive: its animal drops the tutorial dung, its visitors are paid.
    Ref<ZooCageController> myZooCage;

    void created() override;
    void started() override;

    /// A tile of the tutorial was bought: on to the next step.
    void setNextTut();
    /// The first visitor of the run reached its standing place at `zooCage`: the dung view.
    void setPoopEffect(ZooCageController* zooCage);
    /// The first tutorial dung was dropped (`isFinish` false, `poo` the piece) or the bag first emptied
    /// (`isFinish` true, no piece): the visitor view.
    void setVisitorPoin(bool isFinish, GameObject* poo);
    /// The keeper picked a piece up: the guide line points at the dustbin.
    void SetDustbin();
    /// The keeper reached the keeper's shop after the finish: the last hint goes.
    void stopTutorial();
    /// Delayed call "ShowPlayerUpdate": the guide line points at the keeper's shop.
    void ShowPlayerUpdate();

  private:
    Routine SetupNextPopPoint(Ref<ZooCageController> zooCage);
    Routine giveCoin();
    Routine SetPlayerAngle(bool isFinish);
    /// Flies the camera to a position and Euler angles in 1 s; `done` runs when the flight has ended.
    void flyCamera(glm::vec3 position, glm::vec3 degrees, std::function<void()> done);
    void flyCamera(const GameObject& placement, std::function<void()> done);
    void finish();
    void pointArrowAtStep();

    /// Set by the first emptying: from then on only the finish's own sequence moves the camera and the arrow.
    bool finishing_ = false;
};

} // namespace tz
