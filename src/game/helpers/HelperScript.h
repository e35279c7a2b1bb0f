#pragma once
// A hired helper keeper (tagged "Helper", with a capsule, a navigation agent and a kinematic body): it cleans
// its pair of cages by itself. It walks to a dung of one of its cages, vacuums it up by touching it, stacks
// it in its bag up to its stored capacity, walks to the cage's dustbin to empty the bag, and chooses its next
// job; with nothing to clean it walks back to its rest spot and looks again every few seconds. Until it is
// hired it is switched off. It also carries a small hire panel of its own and the hire operations that both
// ways of hiring use.
#include "platform/animator.h"
#include "platform/button.h"
#include "platform/collider.h"
#include "platform/component.h"
#include "platform/nav_agent.h"
#include "platform/routine.h"
#include "platform/text_label.h"

#include <glm/vec3.hpp>
#include <string>
#include <vector>

namespace tz {

class ZooCageController;

class HelperScript final : public Behaviour {
    TZ_COMPONENT(HelperScript)
  public:
    /// The helper's cages, its pair: entry 1 is also the fallback cage. [Limit: 2 entries at least, checked
    /// at load]
    std::vector<Ref<ZooCageController>> zooCage;
    /// The helper's own agent, fetched at set-up.
    Ref<NavAgent> AIagent;
    /// The rest spot: where the helper waits while its cages are clean.
    Ref<GameObject> startPos;
    /// The cage the helper is working in or standing in.
    Ref<ZooCageController> zooController;
    /// The vacuum model (shown inside a cage) and its solid box, whose contact with a dung collects it.
    Ref<GameObject> vaccumeCleaner;
    Ref<BoxCollider> vaccumeCleanerCollider;
    /// The dung carried, as a number.
    Ref<TextLabel> priceText;
    /// The bag model (optional), shown on entering a cage.
    Ref<GameObject> poopBag;
    /// "count / capacity", and its backdrop, shown at each pick-up for 2 s.
    Ref<TextLabel> poopBagStackText;
    Ref<GameObject> poopBagTextBg;
    /// The helper's animation; layer 1 is the vacuuming pose.
    Ref<Animator> CharacterAnimator;
    /// A detection volume of the helper, switched off at set-up.
    Ref<SphereCollider> helperColliderDetect;
    /// The helper's own hire panel and its frame, which grows in and shrinks out.
    Ref<GameObject> shopPanel;
    Ref<GameObject> shopPanelBg;
    /// Price of a hire from the own panel. [Units: coins]
    int price = 0;
    Ref<TextLabel> priceHelperText;
    Ref<Button> priceBtn;
    /// The hire sign, hidden once hired.
    Ref<GameObject> hirehelperCanvas;
    /// The helper's upgrade area (optional), shown once hired.
    Ref<GameObject> shopUpdateArea;
    /// Parent of the carried dung, which it stacks in a column; it holds nothing else.
    Ref<GameObject> poopStackParent;
    /// Height between two stacked pieces. [Units: local]
    float poopStackYOffset = 0.0f;
    /// Local position under poopStackParent for the next piece.
    glm::vec3 stackPoopPos{0.0f};
    /// True while the helper has nothing to do and heads for, or stands at, its rest spot.
    bool isExit = false;
    /// What the helper walks to: a dung, the cage's dustbin or the rest spot.
    Ref<GameObject> path;
    /// Index in zooCage of the current cage.
    int zooCageNo = 0;
    /// Dung in the bag. [Units: dung pieces]
    int collectedDungNo = 0;

    void created() override;
    void started() override;
    void tick() override;
    void triggerEnter(GameObject& other) override;
    void triggerExit(GameObject& other) override;
    void contactEnter(GameObject& other) override;

    /// Hires the helper for `price` from its own panel (its button's action).
    void hireHelper();
    /// Hires the helper for `newPrice` and places it at `pos` (the hire panel's slots).
    void hireHelperNewPrice(int newPrice, glm::vec3 pos);
    /// Switches a hired helper to work and chooses its first job.
    void setupHelper();
    /// The agent walks at the stored speed.
    void setSpeed();
    /// Chooses a job: a dung of the current cage, else of the fallback cage, else a rest (repeating call
    /// "checkingDunkStatus" while resting).
    void checkingDunkStatus();
    /// Walks to a random dung of the current cage.
    void getDungPosition();
    /// Flies one stacked piece into the bin and destroys it there.
    Routine poopStackRemove(Ref<GameObject> poop, Ref<GameObject> target);
    /// Hides the bag label's backdrop (delayed call "DisableText").
    void DisableText();

  private:
    std::string key(const char* suffix = "") const;
    bool hired() const;
    int capacity() const;
    void applyStoredPosition();
    void hire(int cost);
    void walkTo(GameObject* target);
    void collectDung(GameObject& piece);
    void emptyBag(GameObject& dustBin);
    void enterCage(GameObject& cage, bool vacuumOn);
    void refreshStackLabel();
};

} // namespace tz
