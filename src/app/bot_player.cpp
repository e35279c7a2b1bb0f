#include "app/bot_player.h"

#include "app/input_feed.h"
#include "app/keeper_steering.h"
#include "app/zoo_reading.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"
#include "zoo/ZooCageController.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace tz {
namespace {

/// Less headway than this over kNoHeadway is no headway; the keeper then pushes the stick in a random
/// direction for kUnstickTime, at most kUnsticks times on the way to one goal. [Units: m, s]
constexpr float kHeadway = 0.3f;
constexpr double kNoHeadway = 2.5;
constexpr double kUnstickTime = 0.6;
constexpr int kUnsticks = 3;
/// Close enough to a goal to be there. [Units: m]
constexpr float kClose = 0.6f;
/// A goal that moves less than this is the same goal. [Units: m]
constexpr float kSameGoal = 0.3f;
/// How long a place the keeper could not get to or use is left alone. [Units: s]
constexpr double kAvoidFor = 30.0;
/// Standing at the guide line's target while it stays the same, at most. [Units: s]
constexpr double kGuidePatience = 30.0;
/// A dung piece or coin not taken this long after the keeper reached it is left alone. [Units: s]
constexpr double kPickUpPatience = 1.0;
/// A tile that took no coins this long is left: the balance ran short. [Units: s]
constexpr double kDrainPatience = 1.5;
/// Waiting at a dustbin for the bag to empty, at a shop for its button. [Units: s]
constexpr double kBinPatience = 2.0;
constexpr double kShopPatience = 3.0;
/// Collecting one pile at most this long, so that dung does not pile up meanwhile. [Units: s]
constexpr double kCollectTime = 20.0;
constexpr double kIdleTime = 1.0;

GameObject* nearest(const std::vector<GameObject*>& objects) {
    const glm::vec3 here = zoo::keeperPosition();
    GameObject* found = nullptr;
    for (GameObject* o : objects)
        if (!found || zoo::groundDistance(o->position(), here) < zoo::groundDistance(found->position(), here))
            found = o;
    return found;
}

} // namespace

BotPlayer::BotPlayer() = default;
BotPlayer::~BotPlayer() = default;

void BotPlayer::say(const std::string& line) {
    if (line == lastLine_)
        return;
    lastLine_ = line;
    notice("bot: " + line);
}

void BotPlayer::giveUp(const std::string& why, double now) {
    say(why);
    if (errand_.place)
        memory_.avoid(errand_.place.get(), now + kAvoidFor);
}

bool BotPlayer::beforeFrame(double now) {
    inputFeed().joystick({0, 0});
    Scene* scene = scenes().active();
    if (!scene || !zoo::keeper()) {
        busy_ = false;
        walk_.reset();
        return true;
    }
    // The guide line takes over as soon as it shows the way.
    if (busy_ && errand_.kind != Errand::Kind::FollowGuide)
        if (GameObject* target = guideTarget(*scene); target && !memory_.avoids(target, now))
            busy_ = false;
    if (!busy_) {
        errand_ = chooseErrand(*scene, memory_, now);
        busy_ = true;
        startedAt_ = now;
        walk_.reset();
        unsticks_ = 0;
        unstickUntil_ = 0.0;
        arrivedAt_ = -1.0;
        piece_ = nullptr;
        remaining_ = INT_MAX;
        paidAt_ = now;
        say(errand_.line);
    }
    if (!carryOn(*scene, now)) {
        busy_ = false;
        walk_.reset();
        inputFeed().joystick({0, 0});
    }
    return true;
}

BotPlayer::Walk BotPlayer::walkTo(Scene& scene, glm::vec3 goal, const std::string& what, double now) {
    const float distance = zoo::groundDistance(zoo::keeperPosition(), goal);
    if (now < unstickUntil_) {
        inputFeed().joystick(unstickStick_);
        return Walk::Walking;
    }
    if (!walk_ || zoo::groundDistance(walk_->goal(), goal) > kSameGoal) {
        walk_ = KeeperSteering::toward(goal, what, now);
        unsticks_ = 0;
        pushUntil_ = 0.0;
        closest_ = distance;
        closestAt_ = now;
    }
    if (now < pushUntil_) {
        KeeperSteering::pushStick(scene, goal - zoo::keeperPosition());
    } else {
        const KeeperSteering::State state = walk_->steer(scene, now);
        if (state == KeeperSteering::State::GaveUp)
            return Walk::Stuck;
        if (state == KeeperSteering::State::Arrived) {
            if (distance <= kClose)
                return Walk::Arrived;
            // The path stops short: the goal stands in a solid (a dustbin), or the navmesh still holds an
            // obstacle that is gone (a hedge bought away). Straight at the goal until the path is planned
            // again.
            pushUntil_ = now + KeeperSteering::kReplan;
            KeeperSteering::pushStick(scene, goal - zoo::keeperPosition());
        }
    }
    if (distance < closest_ - kHeadway) {
        closest_ = distance;
        closestAt_ = now;
    } else if (now - closestAt_ > kNoHeadway) {
        if (++unsticks_ > kUnsticks)
            return Walk::Stuck;
        const float angle = random().range(0.0f, 2.0f * std::numbers::pi_v<float>);
        unstickStick_ = {std::cos(angle), std::sin(angle)};
        unstickUntil_ = now + kUnstickTime;
        // Headway counts again from where the push leaves the keeper.
        closest_ = distance + 1000.0f;
        closestAt_ = unstickUntil_;
        inputFeed().joystick(unstickStick_);
    }
    return Walk::Walking;
}

bool BotPlayer::goAndWait(Scene& scene, double now, bool waiting, double patience) {
    GameObject* place = errand_.place.get();
    if (!waiting || !place)
        return false;
    if (arrivedAt_ < 0.0) {
        const Walk walk = walkTo(scene, place->position(), place->name, now);
        if (walk == Walk::Stuck) {
            giveUp("stuck on the way to " + place->name + ", trying something else", now);
            return false;
        }
        if (walk == Walk::Arrived)
            arrivedAt_ = now;
        return true;
    }
    if (now - arrivedAt_ > patience) {
        giveUp("nothing happens at " + place->name + ", trying something else", now);
        return false;
    }
    return true;
}

bool BotPlayer::fetch(Scene& scene, GameObject* piece, double now) {
    if (arrivedAt_ < 0.0) {
        const Walk walk = walkTo(scene, piece->position(), piece->name, now);
        if (walk == Walk::Arrived)
            arrivedAt_ = now;
        return walk != Walk::Stuck;
    }
    return now - arrivedAt_ <= kPickUpPatience;
}

bool BotPlayer::clean(Scene& scene, double now) {
    ZooCageController* cage = errand_.cage.get();
    if (!cage || zoo::bagCount() >= zoo::bagCapacity())
        return false;
    memory_.lastCleaned = cage;
    std::vector<GameObject*> dung = zoo::dungIn(*cage);
    std::erase_if(dung, [&](GameObject* d) { return memory_.avoids(d, now); });
    if (dung.empty())
        return false;
    if (!piece_ || std::find(dung.begin(), dung.end(), piece_.get()) == dung.end()) {
        piece_ = nearest(dung);
        arrivedAt_ = -1.0;
    }
    if (!fetch(scene, piece_.get(), now)) {
        memory_.avoid(piece_.get(), now + kAvoidFor);
        piece_ = nullptr;
    }
    return true;
}

bool BotPlayer::collectCoins(Scene& scene, double now) {
    ZooCageController* cage = errand_.cage.get();
    if (!cage || now - startedAt_ > kCollectTime)
        return false;
    std::vector<GameObject*> coins = zoo::coinsAt(*cage);
    std::erase_if(coins, [&](GameObject* c) { return memory_.avoids(c, now); });
    if (coins.empty())
        return false;
    if (!piece_ || std::find(coins.begin(), coins.end(), piece_.get()) == coins.end()) {
        piece_ = nearest(coins);
        arrivedAt_ = -1.0;
    }
    if (!fetch(scene, piece_.get(), now)) {
        memory_.avoid(piece_.get(), now + kAvoidFor);
        piece_ = nullptr;
    }
    return true;
}

bool BotPlayer::standOnTile(Scene& scene, double now) {
    // An unlock spot removes itself once bought.
    GameObject* tile = errand_.place.get();
    if (!tile || !zoo::forSale(*tile)) {
        say("bought " + errand_.what);
        return false;
    }
    if (const int remaining = zoo::remainingPrice(*tile); remaining < remaining_) {
        remaining_ = remaining;
        paidAt_ = now;
    }
    if (arrivedAt_ < 0.0) {
        const Walk walk = walkTo(scene, tile->position(), tile->name, now);
        if (walk == Walk::Stuck) {
            giveUp("stuck on the way to " + tile->name + ", trying something else", now);
            return false;
        }
        if (walk == Walk::Arrived)
            arrivedAt_ = paidAt_ = now;
        return true;
    }
    if (now - paidAt_ > kDrainPatience) {
        giveUp(tile->name + " takes no more coins, leaving it", now);
        return false;
    }
    return true;
}

bool BotPlayer::buy(Scene& scene, double now) {
    GameObject* area = errand_.place.get();
    if (!area || !area->activeInHierarchy())
        return false;
    if (arrivedAt_ < 0.0) {
        const Walk walk = walkTo(scene, area->position(), area->name, now);
        if (walk == Walk::Stuck) {
            giveUp("stuck on the way to " + area->name + ", trying something else", now);
            return false;
        }
        if (walk == Walk::Arrived)
            arrivedAt_ = now;
        return true;
    }
    // The panel opens as the keeper walks in; its button takes presses once it is shown.
    if (inputFeed().click(errand_.button)) {
        say("buy " + errand_.button);
        return false;
    }
    if (now - arrivedAt_ > kShopPatience) {
        giveUp("no " + errand_.button + " to press at " + area->name, now);
        return false;
    }
    return true;
}

bool BotPlayer::carryOn(Scene& scene, double now) {
    switch (errand_.kind) {
    case Errand::Kind::FollowGuide:
        return goAndWait(scene, now, guideTarget(scene) == errand_.place.get(), kGuidePatience);
    case Errand::Kind::StandOnTile:
        return standOnTile(scene, now);
    case Errand::Kind::Clean:
        return clean(scene, now);
    case Errand::Kind::EmptyBag:
        return goAndWait(scene, now, zoo::bagCount() > 0, kBinPatience);
    case Errand::Kind::CollectCoins:
        return collectCoins(scene, now);
    case Errand::Kind::Buy:
        return buy(scene, now);
    case Errand::Kind::Idle:
        return now - startedAt_ < kIdleTime;
    }
    return false;
}

} // namespace tz
