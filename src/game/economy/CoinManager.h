#pragma once
// The coin wallet: every change of the stored coin balance goes through it, and it owns the coin objects:
// world coins that paying visitors leave in a cage's pile, and screen coins that fly to the counter when the
// keeper collects a world coin. Both kinds are pooled, made when the level starts and never destroyed.
#include "economy/CoinWatcher.h"
#include "platform/component.h"
#include "platform/recycling_heap.h"
#include "platform/routine.h"
#include "platform/text_label.h"
#include "platform/tweens.h"

#include <deque>

namespace tz {

class CoinManager final : public Behaviour {
    TZ_COMPONENT(CoinManager)
  public:
    /// The first wallet created; a later one does not replace it.
    static inline Ref<CoinManager> _instance;
    /// Told of every coin laid, collected and credited and every payment, by every wallet; none by default.
    static inline CoinWatcher* watcher = nullptr;
    /// The coin counter: the stored total as a plain integer.
    Ref<TextLabel> mainUIText;
    /// The screen coin template.
    Ref<GameObject> animatedCoinPrefab;
    /// Where flights end: the counter's point on the screen overlay, read when a flight starts.
    Ref<GameObject> target;
    /// Inactive world coins ready for use, first in first out.
    std::pmr::deque<Ref<GameObject>> coinsQueue{&recyclingHeap()}; // coins come and go all game long
    /// Inactive screen coins ready for use.
    std::pmr::deque<Ref<GameObject>> animatedMoneyQueue{&recyclingHeap()};
    /// Parent of every screen coin (on the screen overlay).
    Ref<GameObject> animatedMoneyParent;
    /// Range of a flight's duration. [Units: s]
    float minAnimDuration = 0.0f;
    float maxAnimDuration = 0.0f;
    Ease easeType = Ease::Linear;
    /// The world coin template (with Moeny, tagged "Money", a trigger volume).
    Ref<GameObject> moneyPrefb;
    /// Backing value of the Coins property.
    int _c = 0;

    /// Pool sizes at creation, and how much an empty pool grows.
    static constexpr int kInitialPool = 20;
    static constexpr int kPoolGrowth = 5;
    /// A pile with more children than this is full: further coins are only shown and taken back.
    static constexpr int kFullPile = 50;
    /// A payment lays one world coin per kAmountPerCoin of its amount (a payment below it lays none); each
    /// coin is worth kCoinValue when collected. [Units: coins]
    static constexpr int kAmountPerCoin = 5;
    static constexpr int kCoinValue = 10;

    void created() override;

    int Coins() const { return _c; }
    /// Adds `v` to the stored balance (it does not replace it) and shows the total.
    void setCoins(int v);
    /// Adds `amount` (negative to spend) to the stored total and shows it. No bound, no check.
    void deductCoin(int amount);
    /// Takes `coins` from the stored total without showing it on the counter, as an unlock spot's step does
    /// (the counter catches up at the next change it shows); with or without a wallet in the scene.
    static void payUnshown(int coins);
    /// Returns a touched world coin to the pool and flies a screen coin to the counter; the coin's value is
    /// credited when the flight lands. A coin held at a full pile is only shown: touching it takes nothing.
    void animateMoney(GameObject* g);
    /// Lays one world coin per 5 of `amount` into the pile under `parentObject`.
    void AddCoins(GameObject* collectedCoinPosition, int amount, GameObject* parentObject, bool isLeft,
                  float min, float max);

  private:
    /// Adds a landed flight's `value` to the stored total. [Units: coins]
    void credit(const GameObject* coin, int value);
    /// Adds `amount` to the stored total and shows it. [Units: coins]
    void addToTotal(int amount);
    /// Shows the stored total on the counter.
    void showTotal();
    /// Makes a world coin inactive and queues it on the pool, unless the pool holds it already.
    void poolCoin(GameObject* g);
    void PrepareCoins(int coinNo);
    void PrepareMoneyForAnimation(int coinNo);
    Routine DisableObject(Ref<GameObject> g);
};

} // namespace tz
