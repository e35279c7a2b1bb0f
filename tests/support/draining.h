#pragma once
// Watching a priced tile or spot drain the stored balance over real frames: which frames took coins, and
// how many.
#include "frame/StoredKeys.h"
#include "platform/prefs.h"
#include "support/scene_fixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace tz::test {

/// A change of the stored "TotalCoins" between two frames.
struct Payment {
    /// Game time of the frame, from `since` of `watchBalance`. [Units: s]
    double at;
    /// Coins taken (negative: coins added).
    int coins;
};

inline int storedBalance(SceneFixture& f) {
    return f.engine().prefs().getInt(keys::TotalCoins.name, keys::TotalCoins.fallback);
}

/// Runs whole frames for `seconds` and lists every frame that changed the stored balance.
inline std::vector<Payment> watchBalance(SceneFixture& f, double since, float seconds) {
    std::vector<Payment> seen;
    const double until = f.scene().time() + seconds;
    while (f.scene().time() + kTimeEpsilon < until) {
        const int before = storedBalance(f);
        f.step();
        if (storedBalance(f) != before)
            seen.push_back({f.scene().time() - since, before - storedBalance(f)});
    }
    return seen;
}

/// Draining steps come 0.1 s after the keeper steps on and then every 0.05 s: step `i` (from 0). [Units: s]
inline double drainStepTime(int i) {
    return 0.1 + 0.05 * i;
}

/// The payments are `coins`, one per draining step from step `first` on, with no step skipped.
inline void expectSteps(const std::vector<Payment>& seen, const std::vector<int>& coins, int first = 0) {
    ASSERT_EQ(seen.size(), coins.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_NEAR(seen[i].at, drainStepTime(first + static_cast<int>(i)), 1e-4) << "payment " << i;
        EXPECT_EQ(seen[i].coins, coins[i]) << "payment " << i;
    }
}

} // namespace tz::test
