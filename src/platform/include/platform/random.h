#pragma once
// The one random generator of the game, seeded once (`--seed`): the same seed and the same input give the
// same run.
#include <cstdint>
#include <random>

namespace tz {

class Random {
  public:
    explicit Random(std::uint64_t seed = 1) : engine_(seed) {}
    void reseed(std::uint64_t seed) { engine_.seed(seed); }
    /// A whole number from `minInclusive` up to but excluding `maxExclusive`; `minInclusive` when the range
    /// is empty.
    int range(int minInclusive, int maxExclusive);
    /// A decimal from `min` to `max`, both included.
    float range(float min, float max);

  private:
    std::mt19937_64 engine_;
};

} // namespace tz
