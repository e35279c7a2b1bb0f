#include "helpers/ZooCaringAIPerson.h"

#include "frame/StoredKeys.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/same_math.h"
#include "platform/scene.h"
#include "platform/tweens.h"
#include "platform/type_builder.h"
#include "zoo/ZooCageController.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

namespace tz {

TZ_REGISTER_TYPE(ZooCaringAIPerson,
                 TZ_FIELD(zooCage) TZ_MIN_ENTRIES(1) TZ_FIELD(AIagent) TZ_FIELD(isRotate) TZ_FIELD(target)
                     TZ_FIELD(targetDirection) TZ_FIELD(path) TZ_FIELD(zooController) TZ_FIELD(zooCageNo)
                         TZ_FIELD(tempDungCounter) TZ_METHOD(StartCareOfZoo))

namespace {

/// Closer than this to its helper spot, the walking caretaker has arrived. [Units: m]
constexpr float kReachDistance = 0.5f;
/// The pause between arriving at a helper spot and the first glide. [Units: s]
constexpr float kFirstGlideDelay = 0.1f;
/// How long a glide to a dung piece takes, drawn anew for each piece (both ends included). [Units: s]
constexpr float kDungGlideMin = 3.5f;
constexpr float kDungGlideMax = 6.0f;
/// How long the glides to the dustbin and back to the helper spot take. [Units: s]
constexpr float kBinGlide = 3.0f;
constexpr float kSpotGlide = 3.0f;
/// How fast the caretaker turns towards what it glides to. [Units: rad/s]
constexpr float kTurnSpeed = 5.0f;

/// The carry limit, read afresh each time. [Units: dung pieces]
int carryLimit() {
    return prefs().getInt(keys::MaxDungCounter.name, keys::MaxDungCounter.fallback);
}

/// The oldest piece of the cage that is still there; entries whose piece is gone are passed over, so that a
/// piece destroyed by something else does not keep the cage dirty for ever.
GameObject* oldestDung(const ZooCageController& cage) {
    for (const Ref<GameObject>& piece : cage.animalDungList)
        if (piece && !piece->destroyPending())
            return piece.get();
    return nullptr;
}

bool isDirty(const Ref<ZooCageController>& cage) {
    return cage && oldestDung(*cage) != nullptr;
}

/// Turns `from` towards the direction of `to` by at most `maxRadians`, keeping the length of `from`.
/// `from` and `to` are not zero.
glm::vec3 rotateTowards(glm::vec3 from, glm::vec3 to, float maxRadians) {
    const float length = glm::length(from);
    const glm::vec3 a = from / length;
    const glm::vec3 b = glm::normalize(to);
    const float angle = same::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f));
    if (angle <= maxRadians)
        return b * length;
    glm::vec3 axis = glm::cross(a, b);
    if (glm::length(axis) < 1e-6f) {
        // Facing straight away: any axis across `from` turns it; prefer turning about the vertical.
        axis = glm::cross(a, std::abs(a.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0));
    }
    return glm::angleAxis(maxRadians, glm::normalize(axis)) * from;
}

} // namespace

void ZooCaringAIPerson::started() {
    AIagent = gameObject()->getComponent<NavAgent>();
}

void ZooCaringAIPerson::tick() {
    if (input().keyPressed("space"))
        checkingDunkStatus();
    if (path && glm::distance(gameObject()->position(), path->position()) < kReachDistance) {
        logLine("Reach");
        path = nullptr;
        invoke("StartCareOfZoo", kFirstGlideDelay);
        if (AIagent)
            AIagent->setEnabled(false);
    }
    if (isRotate && targetDirection != glm::vec3(0.0f) && target)
        turnTowardsTarget();
}

void ZooCaringAIPerson::turnTowardsTarget() {
    GameObject& self = *gameObject();
    const glm::vec3 toTarget = target->position() - self.position();
    // Standing on the target there is no direction to turn to.
    if (glm::length(toTarget) < 1e-4f)
        return;
    const float maxTurn = kTurnSpeed * self.scene().deltaTime();
    self.lookAlong(rotateTowards(self.forward(), toTarget, maxTurn));
}

void ZooCaringAIPerson::checkingDunkStatus() {
    for (size_t i = 0; i < zooCage.size(); ++i) {
        if (!isDirty(zooCage[i]))
            continue;
        zooController = zooCage[i];
        path = zooController->aiHelperPos;
        zooCageNo = static_cast<int>(i);
        if (AIagent && AIagent->enabled() && path)
            AIagent->setDestination(path->position());
        return;
    }
}

void ZooCaringAIPerson::StartCareOfZoo() {
    if (!zooController)
        return;
    logLine(">.................");
    if (GameObject* dung = oldestDung(*zooController); dung && tempDungCounter < carryLimit()) {
        target = dung;
        glideTo(*dung, random().range(kDungGlideMin, kDungGlideMax), false);
    } else if (tempDungCounter >= 1) {
        target = zooController->dustBin;
        if (target)
            glideTo(*target, kBinGlide, false);
    } else {
        tempDungCounter = 0;
        target = zooController->aiHelperPos;
        if (target)
            glideTo(*target, kSpotGlide, true);
    }
    targetDirection = glm::vec3(1.0f);
    isRotate = true;
}

void ZooCaringAIPerson::glideTo(GameObject& to, float duration, bool backAtSpot) {
    GameObject& self = *gameObject();
    Tweens& tweens = self.scene().tweens();
    // A glide still running (a piece touched on the way to another, a bin passed on the way back) would
    // fight the new one for the position.
    tweens.kill(self);
    Tweens::Completion done;
    if (backAtSpot) {
        done = [caretaker = Ref<ZooCaringAIPerson>(this)] {
            if (caretaker)
                caretaker->reCheckDungStatus();
        };
    }
    tweens.move(self, to.position(), duration, kDefaultEase, std::move(done));
}

void ZooCaringAIPerson::reCheckDungStatus() {
    ++zooCageNo;
    logLine(std::to_string(zooCage.size()) + "...ZooCage...." + std::to_string(zooCageNo));
    if (zooCageNo < 0 || zooCageNo >= static_cast<int>(zooCage.size()))
        zooCageNo = 0;
    if (zooCage.empty() || !isDirty(zooCage[static_cast<size_t>(zooCageNo)]))
        return;
    zooController = zooCage[static_cast<size_t>(zooCageNo)];
    path = zooController->aiHelperPos;
    if (!AIagent || !path)
        return;
    AIagent->setEnabled(true);
    AIagent->setDestination(path->position());
}

void ZooCaringAIPerson::triggerEnter(GameObject& other) {
    if (!zooController)
        return;
    if (other.tag == "Dung") {
        takeDung(other);
    } else if (other.tag == "DustBin") {
        // The pieces were destroyed when taken: nothing flies into the bin.
        tempDungCounter = 0;
        StartCareOfZoo();
    }
}

void ZooCaringAIPerson::takeDung(GameObject& piece) {
    if (tempDungCounter >= carryLimit())
        return;
    // Only pieces of the cage being cleaned: destroying another cage's piece would leave it listed there.
    std::vector<Ref<GameObject>>& dung = zooController->animalDungList;
    const auto listed = std::find(dung.begin(), dung.end(), Ref<GameObject>(&piece));
    if (listed == dung.end())
        return;
    // A plain removal, not the cage's removeDung: the caretaker's work does not cheer the visitors up.
    dung.erase(listed);
    piece.scene().destroy(&piece);
    isRotate = false;
    ++tempDungCounter;
    StartCareOfZoo();
}

void ZooCaringAIPerson::contactEnter(GameObject& other) {
    logLine("....Collision...." + other.tag);
}

} // namespace tz
