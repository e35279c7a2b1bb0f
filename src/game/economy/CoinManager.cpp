#include "economy/CoinManager.h"

#include "economy/Moeny.h"
#include "frame/StoredKeys.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/type_builder.h"

#include <algorithm>
#include <cassert>
#include <string>

namespace tz {

TZ_REGISTER_TYPE(CoinManager,
                 TZ_FIELD(mainUIText) TZ_REQUIRED_FIELD(animatedCoinPrefab) TZ_REQUIRED_FIELD(target)
                     TZ_FIELD(coinsQueue) TZ_FIELD(animatedMoneyQueue) TZ_FIELD(animatedMoneyParent)
                         TZ_DURATION_FIELD(minAnimDuration) TZ_DURATION_FIELD(maxAnimDuration)
                             TZ_FIELD(easeType) TZ_REQUIRED_FIELD(moneyPrefb) TZ_FIELD(_c))

namespace {

int storedTotal() {
    return prefs().getInt(keys::TotalCoins.name, keys::TotalCoins.fallback);
}

/// Takes the next object of a pool; the caller has made sure it is not empty.
GameObject* takeFrom(std::pmr::deque<Ref<GameObject>>& pool) {
    GameObject* next = pool.front().get();
    pool.pop_front();
    return next;
}

} // namespace

void CoinManager::created() {
    if (!_instance)
        _instance = this;
    showTotal();
    PrepareMoneyForAnimation(kInitialPool);
    PrepareCoins(kInitialPool);
}

void CoinManager::setCoins(int v) {
    _c = v;
    deductCoin(v);
}

void CoinManager::deductCoin(int amount) {
    if (watcher)
        watcher->paid(-amount);
    addToTotal(amount);
}

void CoinManager::payUnshown(int coins) {
    if (watcher)
        watcher->paid(coins);
    prefs().setInt(keys::TotalCoins.name, storedTotal() - coins);
}

void CoinManager::credit(const GameObject* coin, int value) {
    if (watcher)
        watcher->credited(coin, value);
    addToTotal(value);
}

void CoinManager::addToTotal(int amount) {
    prefs().setInt(keys::TotalCoins.name, amount + storedTotal());
    showTotal();
}

void CoinManager::showTotal() {
    if (mainUIText)
        mainUIText->text = std::to_string(storedTotal());
}

void CoinManager::animateMoney(GameObject* g) {
    assert(g && target && "a collected coin flies to the counter's point");
    // A held coin (under the wallet, not in a pile) stands for a payment the full pile did not take: its
    // value was never laid, and the end of its hold takes it back wherever it has gone by then, so that
    // pooling it here would let a later payment lay it into a pile from which the hold then removes it.
    if (g->parent() == gameObject())
        return;
    if (watcher)
        watcher->collected(*g);
    if (animatedMoneyQueue.empty())
        PrepareMoneyForAnimation(kPoolGrowth); // the touched coin stays (inactive) under its pile
    else
        g->setParent(gameObject(), true);
    poolCoin(g);

    GameObject* flying = takeFrom(animatedMoneyQueue);
    flying->setActive(true);
    if (const Camera* camera = Camera::main(gameObject()->scene()))
        flying->setPosition(camera->worldToScreenPoint(g->position()));

    const Ref<CoinManager> self = this;
    const Ref<GameObject> screenCoin = flying;
    const Ref<GameObject> collected = g;
    gameObject()->scene().tweens().move(
        *flying, target->position(), random().range(minAnimDuration, maxAnimDuration), easeType,
        [self, screenCoin, collected] {
            if (!self)
                return;
            if (screenCoin) {
                screenCoin->setActive(false);
                self->animatedMoneyQueue.push_back(screenCoin);
            }
            // The coin's value as it is when the flight lands.
            const Moeny* value = collected ? collected->getComponent<Moeny>() : nullptr;
            self->credit(collected.get(), value ? value->money : 0);
            playSound(Sound::CoinLanded);
        });
}

void CoinManager::AddCoins(GameObject* collectedCoinPosition, int amount, GameObject* parentObject,
                           bool isLeft, float min, float max) {
    assert(collectedCoinPosition && parentObject && "a payment needs where it starts and the cage's pile");
    for (int i = 0; i < amount / kAmountPerCoin; ++i) {
        const bool poolWasEmpty = coinsQueue.empty();
        const bool pileFull = parentObject->childCount() > kFullPile;
        if (poolWasEmpty)
            PrepareCoins(kPoolGrowth);
        GameObject* coin = takeFrom(coinsQueue);
        coin->setActive(true);

        if (pileFull) {
            // A full pile is left as it is, every coin in it still worth 10; the payment's coin is only
            // shown where the visitor stands and is taken back.
            coin->setParent(gameObject(), true);
            coin->setPosition(collectedCoinPosition->position());
            startRoutine(DisableObject(coin));
            continue;
        }

        coin->setParent(parentObject, true);
        if (Moeny* first = parentObject->child(0)->getComponent<Moeny>())
            first->money = kCoinValue;
        coin->setPosition(collectedCoinPosition->position());
        if (watcher)
            watcher->laid(*coin);
        if (poolWasEmpty)
            continue; // a coin from a refilled pool is not scattered
        glm::vec3 local = coin->localPosition();
        if (isLeft)
            local.x = random().range(min, max);
        else
            local.z = random().range(-0.25f, 0.25f);
        coin->setLocalPosition(local);
    }
}

void CoinManager::PrepareCoins(int coinNo) {
    assert(moneyPrefb && "the wallet needs its world coin template");
    for (int i = 0; i < coinNo; ++i) {
        GameObject* coin = gameObject()->scene().instantiate(*moneyPrefb, gameObject());
        coin->setActive(false);
        coinsQueue.push_back(coin);
    }
}

void CoinManager::PrepareMoneyForAnimation(int coinNo) {
    assert(animatedCoinPrefab && "the wallet needs its screen coin template");
    for (int i = 0; i < coinNo; ++i) {
        GameObject* coin = gameObject()->scene().instantiate(*animatedCoinPrefab, animatedMoneyParent.get());
        coin->setActive(false);
        animatedMoneyQueue.push_back(coin);
    }
}

void CoinManager::poolCoin(GameObject* g) {
    g->setActive(false);
    // The pool refuses a coin it already holds: queued twice, one coin could be laid twice at once.
    if (std::find(coinsQueue.begin(), coinsQueue.end(), Ref<GameObject>(g)) == coinsQueue.end())
        coinsQueue.push_back(g);
}

Routine CoinManager::DisableObject(Ref<GameObject> g) {
    co_await wait(3.0f);
    if (g)
        poolCoin(g.get());
}

} // namespace tz
