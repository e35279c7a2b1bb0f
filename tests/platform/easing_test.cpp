/*
 * Checks the easing curves by value and by name. A table holds every curve's expected results at
 * five times, and the first test walks it side by side with allEases(), so both must list the same
 * curves in the same order. A curve added to the enumeration therefore needs a row at the matching
 * place. The other tests turn curves into names and back, and make sure that near misses are not
 * accepted as names.
 */
#include "platform/easing.h"

#include <array>
#include <gtest/gtest.h>

namespace tz {
namespace {

// The values are rounded to six decimals. For InQuad, which is t squared, they are 0, 0.0625,
// 0.25, 0.5625 and 1.
struct Reference {
    Ease curve;
    /// The curve at t = 0, 0.25, 0.5, 0.75 and 1, worked out from Penner's closed forms.
    std::array<float, 5> values;
};

// In the order of the enumeration, so that a missing curve shows.
constexpr Reference kReferences[] = {
    {Ease::Linear, {0, 0.25f, 0.5f, 0.75f, 1}},
    {Ease::InSine, {0, 0.076120f, 0.292893f, 0.617317f, 1}},
    {Ease::OutSine, {0, 0.382683f, 0.707107f, 0.923880f, 1}},
    {Ease::InOutSine, {0, 0.146447f, 0.5f, 0.853553f, 1}},
    {Ease::InQuad, {0, 0.0625f, 0.25f, 0.5625f, 1}},
    {Ease::OutQuad, {0, 0.4375f, 0.75f, 0.9375f, 1}},
    {Ease::InOutQuad, {0, 0.125f, 0.5f, 0.875f, 1}},
    {Ease::InCubic, {0, 0.015625f, 0.125f, 0.421875f, 1}},
    {Ease::OutCubic, {0, 0.578125f, 0.875f, 0.984375f, 1}},
    {Ease::InOutCubic, {0, 0.0625f, 0.5f, 0.9375f, 1}},
    {Ease::InQuart, {0, 0.003906f, 0.0625f, 0.316406f, 1}},
    {Ease::OutQuart, {0, 0.683594f, 0.9375f, 0.996094f, 1}},
    {Ease::InOutQuart, {0, 0.03125f, 0.5f, 0.96875f, 1}},
    {Ease::InQuint, {0, 0.000977f, 0.03125f, 0.237305f, 1}},
    {Ease::OutQuint, {0, 0.762695f, 0.96875f, 0.999023f, 1}},
    {Ease::InOutQuint, {0, 0.015625f, 0.5f, 0.984375f, 1}},
    {Ease::InExpo, {0, 0.005524f, 0.03125f, 0.176777f, 1}},
    {Ease::OutExpo, {0, 0.823223f, 0.96875f, 0.994476f, 1}},
    {Ease::InOutExpo, {0, 0.015625f, 0.5f, 0.984375f, 1}},
    {Ease::InCirc, {0, 0.031754f, 0.133975f, 0.338562f, 1}},
    {Ease::OutCirc, {0, 0.661438f, 0.866025f, 0.968246f, 1}},
    {Ease::InOutCirc, {0, 0.066987f, 0.5f, 0.933013f, 1}},
    {Ease::InBack, {0, -0.064137f, -0.087698f, 0.182590f, 1}},
    {Ease::OutBack, {0, 0.817410f, 1.087698f, 1.064137f, 1}},
    {Ease::InOutBack, {0, -0.099682f, 0.5f, 1.099682f, 1}},
    {Ease::InElastic, {0, -0.005524f, -0.015625f, 0.088388f, 1}},
    {Ease::OutElastic, {0, 0.911612f, 1.015625f, 1.005524f, 1}},
    {Ease::InOutElastic, {0, 0.011969f, 0.5f, 0.988031f, 1}},
    {Ease::InBounce, {0, 0.027344f, 0.234375f, 0.527344f, 1}},
    {Ease::OutBounce, {0, 0.472656f, 0.765625f, 0.972656f, 1}},
    {Ease::InOutBounce, {0, 0.117188f, 0.5f, 0.882813f, 1}},
};

TEST(Easing, EveryCurveMatchesItsReferenceValues) {
    constexpr std::array<float, 5> kTimes = {0, 0.25f, 0.5f, 0.75f, 1};
    // Has to stop the test on a mismatch, because the loop uses the table's index on allEases()
    // and could read past its end.
    ASSERT_EQ(std::size(kReferences), allEases().size());
    for (std::size_t i = 0; i < std::size(kReferences); ++i) {
        const Reference& r = kReferences[i];
        SCOPED_TRACE(easeName(r.curve));
        // The row must stand at the curve's own position; two swapped rows fail here even if their
        // values are right.
        EXPECT_EQ(r.curve, allEases()[i]);
        for (std::size_t k = 0; k < kTimes.size(); ++k) {
            const float eased = ease(r.curve, kTimes[k]);
            // The first and last values are compared exactly, so that an eased motion begins and
            // finishes precisely on its end points. Those between allow for the table's rounding.
            if (k == 0 || k + 1 == kTimes.size()) {
                EXPECT_EQ(eased, r.values[k]) << "the ends are exact, t = " << kTimes[k];
            } else {
                // Results may leave [0, 1]: OutBack is 1.087698 halfway, so only the progress may
                // be clamped, not the result.
                EXPECT_NEAR(eased, r.values[k], 1e-4f) << "t = " << kTimes[k];
            }
        }
        // Progress outside [0, 1] is clamped.
        EXPECT_EQ(ease(r.curve, -0.5f), 0.0f);
        // Unclamped, InQuad would give 2.25 here.
        EXPECT_EQ(ease(r.curve, 1.5f), 1.0f);
    }
}

TEST(Easing, NamesRoundTripForEveryCurve) {
    for (Ease curve : allEases()) {
        // Also shows that no two curves share a name, since a shared one could lead back to only
        // one of them.
        EXPECT_EQ(easeFromName(easeName(curve)), curve) << easeName(curve);
    }
    // The round trip would pass with any consistent set of names; these two lines pin the actual
    // spelling.
    EXPECT_EQ(easeName(Ease::InOutBounce), "InOutBounce");
    EXPECT_EQ(easeFromName("OutQuad"), Ease::OutQuad);
}

TEST(Easing, UnknownNamesAreRejected) {
    // Matching is exact: a different case, a trailing space or a prefix is enough for a name to be
    // refused.
    for (std::string_view name : {"", "Bogus", "outQuad", "OutQuad ", "EaseOutQuad"}) {
        EXPECT_EQ(easeFromName(name), std::nullopt) << '"' << name << '"';
    }
}

} // namespace
} // namespace tz
