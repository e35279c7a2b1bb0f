#pragma once
// The run's invariant checker (`--check-invariants`): a debugging aid for soak runs. It wraps the run's frame
// input and, before the frame that follows each whole game second, looks at the scene as the last frame left
// it; it also watches the coin economy through the wallet (CoinManager's watcher). The first breach stops the
// run with one message on standard error that names the level time, the rule and the object concerned.
//
// The rules: the visitors out at once are no more than the visitor pool, and the pool never grows; a coin is
// credited only for a world coin that was laid in a pile and then collected, a laid coin stays in its pile
// until collected, and the stored balance changes only by those credits and by payments; the scene holds at
// most kMaxObjects objects; no object stands at a position that is not a finite number; the pools (visitors,
// world and screen coins) hold no reference to a destroyed object, which taking from them would follow; the
// resident size at each later game hour stays within kMemoryMargin of the size at the first game hour. At
// each whole game hour one line on standard error gives the resident size: `check: hour 2, resident 81 MB`.
#include "economy/CoinWatcher.h"
#include "platform/engine.h"
#include "platform/object.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace tz {

class Scene;

class InvariantChecker final : public FrameInput, public CoinWatcher {
  public:
    /// Checks the run driven by `inner` (none: a run without frame input) in the scene that `shown` returns
    /// before each frame (the scene manager's active scene in the program).
    InvariantChecker(FrameInput* inner, std::function<Scene*()> shown);
    ~InvariantChecker() override;
    InvariantChecker(const InvariantChecker&) = delete;
    InvariantChecker& operator=(const InvariantChecker&) = delete;

    bool beforeFrame(double now) override;
    void afterFrame() override;

    void laid(const GameObject& coin) override;
    void collected(const GameObject& coin) override;
    void credited(const GameObject* coin, int value) override;
    void paid(int amount) override;

    /// Checks the scene once more as the run's last frame left it (`now`: the game time then). [Units: s]
    void runEnded(double now);
    /// Whether a rule was broken; the run has stopped then.
    bool broken() const { return breach_.has_value(); }

    /// A scene of more objects than this is growing without bound (level2 fully bought holds about 1300).
    static constexpr int kMaxObjects = 4000;
    /// How far the resident size may grow past the first game hour's. [Units: fraction]
    static constexpr double kMemoryMargin = 0.10;

  private:
    /// Starts afresh on a newly shown scene: its wallet, pools and balance are new.
    void watch(Scene& scene);
    void check(Scene& scene, double now);
    void checkVisitorPool(Scene& scene);
    void checkCoins(Scene& scene);
    void checkObjects(Scene& scene);
    void checkMemory(double now);
    /// Keeps the first breach; later ones follow from it.
    void breach(std::string what);

    FrameInput* inner_;
    std::function<Scene*()> shown_;
    const Scene* scene_ = nullptr;
    /// The stored balance as credits and payments since the level's first frame leave it; none until then
    /// (the level's start-up sets the balance in that frame). [Units: coins]
    std::optional<long long> balance_;
    /// World coins lying in piles, and collected coins whose flight has not landed.
    std::set<ObjectHandle> inPiles_;
    // A coin pooled as its flight starts can be laid and collected again before that flight lands: each
    // flight is counted.
    std::multiset<ObjectHandle> inFlight_;
    /// The next whole game second and game hour to check at. [Units: s]
    double nextCheck_ = 1.0;
    double nextHour_ = 3600.0;
    std::uint64_t firstHourResident_ = 0; ///< [Units: bytes]
    std::optional<std::string> breach_;
};

} // namespace tz
