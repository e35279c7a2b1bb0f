#include "platform/random.h"

namespace tz {

int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive)
        return minInclusive;
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(engine_);
}

float Random::range(float min, float max) {
    // 2^24 + 1 evenly spaced values from min to max: both ends can be drawn, as a float can hold them.
    constexpr std::uint32_t steps = 1u << 24;
    std::uniform_int_distribution<std::uint32_t> d(0, steps);
    const double u = static_cast<double>(d(engine_)) / steps;
    return static_cast<float>(min + (static_cast<double>(max) - min) * u);
}

} // namespace tz
