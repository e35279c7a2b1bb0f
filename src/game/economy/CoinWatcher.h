#pragma once
// An observer of the coin economy from outside the game (the program's invariant checker). The wallet,
// CoinManager, is the one place that tells it: every world coin laid in a pile, collected by the keeper and
// credited when its flight lands, and every payment from the stored balance. The game works the same with
// no watcher set, which is every run but a checked one.
namespace tz {

class GameObject;

class CoinWatcher {
  public:
    virtual ~CoinWatcher() = default;
    /// A world coin was put in a cage's pile.
    virtual void laid(const GameObject& coin) = 0;
    /// The keeper touched a world coin: it goes back to the pool and its value flies to the counter.
    virtual void collected(const GameObject& coin) = 0;
    /// A flight landed and `value` coins were added to the stored balance; `coin` is the world coin it
    /// started from, none once that object is gone. [Units: coins]
    virtual void credited(const GameObject* coin, int value) = 0;
    /// `amount` coins were taken from the stored balance (negative: given). [Units: coins]
    virtual void paid(int amount) = 0;
};

} // namespace tz
