/*
 * Watches a run from two sides: callbacks from the coin wallet as coins move, and sweeps over the
 * shown scene between frames. The callbacks move coin handles from the pile set to the flight set
 * and keep an expected balance, which the sweep compares with the stored one. Both sides report
 * through breach, and once one is recorded beforeFrame returns false, which stops the run. A newly
 * shown scene resets the coin records but not the check times, which follow the game time of the
 * whole run.
 */
#include "app/invariant_checker.h"

#include "app/resident_size.h"
#include "economy/CoinManager.h"
#include "frame/StoredKeys.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/time_step.h"
#include "visitors/CustomerManager.h"
#include "visitors/CustomerPetrol.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace tz {
namespace {

constexpr double kHour = 3600.0; // [Units: s]

/// "Coin (coin_12) at (1.00, 0.20, 5.00)": enough to find the object in a snapshot.
std::string describe(const GameObject& object) {
    const glm::vec3 p = object.position();
    char where[96];
    std::snprintf(where, sizeof where, " at (%.2f, %.2f, %.2f)", p.x, p.y, p.z);
    return object.name + " (" + std::string(object.id) + ")" + where;
}

// Looks the handle up afresh, so an object destroyed since it was noted is named as such and not
// followed through a stale pointer.
std::string describe(ObjectHandle handle) {
    if (auto* object = dynamic_cast<GameObject*>(ObjectTable::find(handle)))
        return describe(*object);
    return "a destroyed object";
}

long long storedBalance() {
    return prefs().getInt(keys::TotalCoins.name, keys::TotalCoins.fallback);
}

std::string megabytes(std::uint64_t bytes) {
    // Adding half a unit before the shift rounds to the nearest 2^20 bytes: 80.6 units print as
    // 81, 80.4 as 80.
    return std::to_string((bytes + (1u << 19)) >> 20) + " MB";
}

} // namespace

InvariantChecker::InvariantChecker(FrameInput* inner, std::function<Scene*()> shown)
    : inner_(inner), shown_(std::move(shown)) {
    CoinManager::watcher = this;
}

InvariantChecker::~InvariantChecker() {
    // A checker built later may have taken over the watcher; clearing it then would cut that one
    // off from the wallet.
    if (CoinManager::watcher == this)
        CoinManager::watcher = nullptr;
}

bool InvariantChecker::beforeFrame(double now) {
    if (Scene* scene = shown_()) {
        if (scene != scene_)
            watch(*scene);
        // The level's start-up stores its balance in the first frame; payments and credits count from there.
        if (!balance_ && scene->frameCount() >= 1)
            balance_ = storedBalance();
        if (now + kTimeEpsilon >= nextCheck_) {
            // Counted from the present time, not from the last check: a step from 1.2 to 4.3 s
            // makes one check, and the next is due at 5. The epsilon lets a sum of steps that
            // falls just short of a whole second count as that second.
            nextCheck_ = std::floor(now + kTimeEpsilon) + 1.0;
            check(*scene, now);
        }
    }
    // Asked before the inner input, so a breach from the last frame's callbacks or from the sweep
    // just made ends the run before more input is fed.
    if (broken())
        return false;
    return inner_ ? inner_->beforeFrame(now) : true;
}

void InvariantChecker::afterFrame() {
    if (inner_)
        inner_->afterFrame();
}

void InvariantChecker::watch(Scene& scene) {
    scene_ = &scene;
    // While this is empty, credits and payments are not tallied and checkCoins skips the balance
    // comparison.
    balance_.reset();
    inPiles_.clear();
    inFlight_.clear();
}

void InvariantChecker::laid(const GameObject& coin) {
    // insert reports false for a handle already in the set, which means the coin was laid twice
    // with no collection between.
    if (!inPiles_.insert(coin.handle()).second)
        breach("a coin was taken from the pool while it lay in a pile: " + describe(coin));
}

void InvariantChecker::collected(const GameObject& coin) {
    if (inPiles_.erase(coin.handle()) == 0)
        breach("the keeper collected a coin that was not laid in a pile: " + describe(coin));
    else
        inFlight_.insert(coin.handle());
}

void InvariantChecker::credited(const GameObject* coin, int value) {
    // A credit without a coin is treated like one whose coin is not in flight. Erasing by this
    // iterator ends a single flight; erasing by handle would drop all flights of the same coin.
    const auto flight = coin ? inFlight_.find(coin->handle()) : inFlight_.end();
    if (flight == inFlight_.end())
        breach(std::to_string(value) + " coins credited for no collected coin" +
               (coin ? ": " + describe(*coin) : std::string()));
    else
        inFlight_.erase(flight);
    if (balance_)
        *balance_ += value;
}

void InvariantChecker::paid(int amount) {
    if (balance_)
        *balance_ -= amount;
}

// A breach in one check does not hold back the checks after it, so the hourly memory line is still
// printed.
void InvariantChecker::check(Scene& scene, double now) {
    checkVisitorPool(scene);
    checkCoins(scene);
    checkObjects(scene);
    checkMemory(now);
}

void InvariantChecker::checkVisitorPool(Scene& scene) {
    const CustomerManager* manager = CustomerManager::_instance.get();
    // The manager is reached through a static instance, so its scene is compared first: its pool
    // says nothing about another scene's visitors.
    if (!manager || &manager->gameObject()->scene() != &scene)
        return;
    const auto& pool = manager->pooledObjects;
    if (std::cmp_greater(pool.size(), manager->amountToPool))
        return breach("the visitor pool holds " + std::to_string(pool.size()) + " visitors, made for " +
                      std::to_string(manager->amountToPool));
    for (const Ref<GameObject>& visitor : pool)
        if (!visitor)
            return breach("the visitor pool holds a destroyed visitor");
    const std::vector<CustomerPetrol*> out = scene.findAll<CustomerPetrol>();
    if (out.size() > pool.size())
        return breach(std::to_string(out.size()) + " visitors are out, more than the pool of " +
                      std::to_string(pool.size()));
    // The count alone proves nothing about membership: with a pool of 10, one stranger out would
    // pass it.
    for (const CustomerPetrol* visitor : out)
        if (std::find(pool.begin(), pool.end(), Ref<GameObject>(visitor->gameObject())) == pool.end())
            return breach("a visitor that is not from the pool is out: " + describe(*visitor->gameObject()));
}

void InvariantChecker::checkCoins(Scene& scene) {
    const CoinManager* wallet = CoinManager::_instance.get();
    if (!wallet || &wallet->gameObject()->scene() != &scene)
        return;
    // From 100 coins, a credit of 5 and a payment of 30 must leave 75 in the store. A change that
    // bypasses the wallet's callbacks shows up here.
    if (balance_ && storedBalance() != *balance_)
        return breach("the stored balance is " + std::to_string(storedBalance()) +
                      " coins, where credits and " + "payments leave " + std::to_string(*balance_));
    for (ObjectHandle handle : inPiles_) {
        const auto* coin = dynamic_cast<GameObject*>(ObjectTable::find(handle));
        // A coin has left its pile when it is destroyed, inactive, or placed directly under the
        // wallet's own object.
        if (!coin || !coin->activeInHierarchy() || coin->parent() == wallet->gameObject())
            return breach("a coin laid in a pile left it without being collected: " + describe(handle));
    }
    for (const Ref<GameObject>& coin : wallet->coinsQueue) {
        if (!coin)
            return breach("the world coin pool holds a destroyed coin");
        if (coin->activeSelf())
            return breach("the world coin pool holds a coin in use: " + describe(*coin));
    }
    // Unlike in the world pool, a coin that is active here is no breach.
    for (const Ref<GameObject>& coin : wallet->animatedMoneyQueue)
        if (!coin)
            return breach("the screen coin pool holds a destroyed coin");
}

void InvariantChecker::checkObjects(Scene& scene) {
    int count = 0;
    const GameObject* lost = nullptr;
    // The count needs the full walk, so the first object with a NaN or infinite coordinate is kept
    // and reported afterwards.
    scene.forEachObject([&](const GameObject* object) {
        ++count;
        const glm::vec3 p = object->position();
        if (!lost && !(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)))
            lost = object;
    });
    if (lost)
        return breach("an object's position is not a number: " + describe(*lost));
    if (count > kMaxObjects)
        return breach("the scene holds " + std::to_string(count) + " objects, more than " +
                      std::to_string(kMaxObjects));
}

void InvariantChecker::checkMemory(double now) {
    if (now + kTimeEpsilon < nextHour_)
        return;
    const int hour = static_cast<int>(std::lround(nextHour_ / kHour));
    // Moves on by exactly one hour, so if time jumps over several, each later check catches up one
    // of them and no hour number is skipped.
    nextHour_ += kHour;
    const std::uint64_t resident = residentBytes();
    notice("check: hour " + std::to_string(hour) + ", resident " + megabytes(resident));
    // The first hour only sets the baseline. With 80 MB here and a margin of 0.10, later hours may
    // reach 88 MB.
    if (hour == 1) {
        firstHourResident_ = resident;
        return;
    }
    if (static_cast<double>(resident) > static_cast<double>(firstHourResident_) * (1.0 + kMemoryMargin))
        breach("the resident size grew to " + megabytes(resident) + " at game hour " + std::to_string(hour) +
               ", from " + megabytes(firstHourResident_) + " at the first");
}

// Runs whatever the next check time is. A run limited to 3600 s gets its first hourly line here,
// because no further frame follows to trigger it.
void InvariantChecker::runEnded(double now) {
    if (Scene* scene = shown_(); scene && !broken())
        check(*scene, now);
}

void InvariantChecker::breach(std::string what) {
    if (breach_)
        return;
    // The time is that of the scene last watched, which can differ from the run's game time; it is
    // 0 before any scene was shown.
    const double levelTime = scene_ ? scene_->time() : 0.0;
    char when[64];
    std::snprintf(when, sizeof when, "tidyzoo: invariant broken at level time %.3f s: ", levelTime);
    breach_ = std::move(what);
    notice(when + *breach_);
}

} // namespace tz
