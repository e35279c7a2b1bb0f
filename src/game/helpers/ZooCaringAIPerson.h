#pragma once
// The caretaker: a simple automatic keeper, started with the Space key. It walks on the navmesh to the helper
// spot of the first dirty cage of its list, then glides by tweens from dung to dung, taking each one it
// touches up to its carry limit ("MaxDungCounter"), glides to the cage's dustbin to empty, and, with the cage
// clean and nothing carried, back to the helper spot, from where it walks on to the next cage of the list if
// that one is dirty. It takes dung quietly: its cage's visitors are not told that the cage got clean.
#include "platform/component.h"
#include "platform/nav_agent.h"

#include <glm/vec3.hpp>
#include <vector>

namespace tz {

class ZooCageController;

class ZooCaringAIPerson final : public Behaviour {
    TZ_COMPONENT(ZooCaringAIPerson)
  public:
    /// The cages looked after, in order.
    std::vector<Ref<ZooCageController>> zooCage;
    /// Walks the caretaker from cage to cage; fetched from its own object when started.
    Ref<NavAgent> AIagent;
    /// While true (and targetDirection is not zero) the caretaker turns towards target each tick.
    bool isRotate = false;
    /// What the current glide goes to: a dung piece, the cage's dustbin or its helper spot.
    Ref<GameObject> target;
    /// Set to (1, 1, 1) whenever a glide starts; no turning while it is zero.
    glm::vec3 targetDirection{0.0f};
    /// The helper spot the agent walks to; none once reached.
    Ref<GameObject> path;
    /// The cage being cleaned.
    Ref<ZooCageController> zooController;
    /// Index of zooController in zooCage.
    int zooCageNo = 0;
    /// Dung taken since the last emptying. [Units: dung pieces]
    int tempDungCounter = 0;

    void started() override;
    void tick() override;
    void triggerEnter(GameObject& other) override;
    void contactEnter(GameObject& other) override;

    /// Chooses the first dirty cage of the list and walks there (the Space key).
    void checkingDunkStatus();
    /// The next glide inside the cage: to the oldest dung, to the dustbin, or back to the helper spot
    /// (delayed call "StartCareOfZoo", and after each piece taken and each emptying).
    void StartCareOfZoo();
    /// Moves on to the next cage of the list if it is dirty; stops otherwise.
    void reCheckDungStatus();

  private:
    void takeDung(GameObject& piece);
    /// Starts a glide of the caretaker to `to` over `duration` seconds, replacing any glide still running.
    void glideTo(GameObject& to, float duration, bool backAtSpot);
    void turnTowardsTarget();
    void walkTo(ZooCageController& cage);
};

} // namespace tz
