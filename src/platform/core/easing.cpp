/*
 * Maps progress t to an eased value along named curves, and converts between curves and names.
 * ease() pins both ends and passes the values strictly between them to curveValue(), which picks
 * the formula. The families are written out as in curves, from which out() and inOut() derive the
 * other forms; bounce starts from its out curve instead. Enumerator values serve as indexes into
 * kNames, so both must keep the same order; the static_assert compares only their number.
 */
#include "platform/easing.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace tz {
namespace {

// clang-format off
constexpr std::array<std::string_view, 31> kNames = {
    "Linear",
    "InSine", "OutSine", "InOutSine",
    "InQuad", "OutQuad", "InOutQuad",
    "InCubic", "OutCubic", "InOutCubic",
    "InQuart", "OutQuart", "InOutQuart",
    "InQuint", "OutQuint", "InOutQuint",
    "InExpo", "OutExpo", "InOutExpo",
    "InCirc", "OutCirc", "InOutCirc",
    "InBack", "OutBack", "InOutBack",
    "InElastic", "OutElastic", "InOutElastic",
    "InBounce", "OutBounce", "InOutBounce",
};
// clang-format on
static_assert(kNames.size() == static_cast<std::size_t>(Ease::InOutBounce) + 1, "one name per curve");

// Casts each index to its curve, which relies on Ease counting up from 0 without gaps. allEases()
// returns a view of this array, which lives as long as the program.
constexpr auto kAll = [] {
    std::array<Ease, kNames.size()> all{};
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<Ease>(i);
    return all;
}();

constexpr float kPi = std::numbers::pi_v<float>;
/// Back overshoot; the in-out curve uses it times 1.525.
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;
/// Elastic periods (amplitude 1). [Units: t]
constexpr float kElasticPeriod = 0.3f;
constexpr float kElasticPeriodInOut = 0.45f;

using InCurve = float (*)(float);

/// The out curve of an in curve: its point reflection about (0.5, 0.5).
float out(InCurve in, float t) {
    // For the quad curve at t = 0.25 this is 1 - 0.75 * 0.75 = 0.4375, where the in curve gives
    // 0.0625.
    return 1 - in(1 - t);
}

/// Penner's in-out curve of an in curve: the in curve squeezed into the first half, the out curve into the
/// second.
float inOut(InCurve in, float t) {
    // The quad curve gives 0.5 * 0.5 / 2 = 0.125 at t = 0.25 and 1 - 0.125 = 0.875 at t = 0.75.
    // The halves meet at 0.5 if the in curve reaches 1 at its end.
    return t < 0.5f ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}

float inSine(float t) {
    return 1 - std::cos(t * kPi / 2);
}
float inQuad(float t) {
    return t * t;
}
float inCubic(float t) {
    return t * t * t;
}
float inQuart(float t) {
    return t * t * t * t;
}
float inQuint(float t) {
    return t * t * t * t * t;
}
float inExpo(float t) {
    // Halfway this is 2 to the power -5, or 0.03125; at t = 0 it would still be about 0.001, not
    // 0.
    return std::exp2(10 * t - 10);
}
float inCirc(float t) {
    // A quarter of the unit circle. Beyond t = 1 the root's argument would be negative and the
    // result NaN.
    return 1 - std::sqrt(1 - t * t);
}

float inBack(float t, float s) {
    // Negative until t = s / (s + 1), about 0.63 for kBack, so the curve first dips below 0.
    return t * t * ((s + 1) * t - s);
}
float inBack(float t) {
    return inBack(t, kBack);
}
// inOut() halves the dip. It is about 0.1 deep with kBack and 0.2 with kBackInOut, so the halved
// one is again about 0.1.
float inBackInOut(float t) {
    return inBack(t, kBackInOut);
}

/// The phase shift is a quarter period, as amplitude 1 gives.
float inElastic(float t, float period) {
    // At t = 1 the sine's angle is minus a quarter turn, so the two minus signs cancel and the
    // value is 1.
    return -std::exp2(10 * t - 10) * std::sin((t - 1 - period / 4) * 2 * kPi / period);
}
float inElastic(float t) {
    return inElastic(t, kElasticPeriod);
}
float inElasticInOut(float t) {
    return inElastic(t, kElasticPeriodInOut);
}

float outBounce(float t) {
    // n is d squared, so the first parabola reaches 1 at t = 1 / d. The later arcs start and end
    // at 1 too: the second spans 0.5 / d to each side of its vertex, and 0.5 * 0.5 + 0.75 = 1. A
    // changed centre or floor would make the curve jump.
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    // The parabola of one bounce: its vertex at t = centre / d and height `floor`.
    const auto arc = [&](float centre, float floor) {
        return n * (t - centre / d) * (t - centre / d) + floor;
    };
    if (t < 1 / d)
        return n * t * t;
    if (t < 2 / d)
        return arc(1.5f, 0.75f);
    if (t < 2.5f / d)
        return arc(2.25f, 0.9375f);
    return arc(2.625f, 0.984375f);
}
float inBounce(float t) {
    return 1 - outBounce(1 - t);
}

/// The curve for t in (0, 1). The expo and elastic formulas miss 0 and 1 at the ends, which ease() pins.
float curveValue(Ease curve, float t) {
    switch (curve) {
    case Ease::Linear:
        return t;
    case Ease::InSine:
        return inSine(t);
    case Ease::OutSine:
        return out(inSine, t);
    case Ease::InOutSine:
        return inOut(inSine, t);
    case Ease::InQuad:
        return inQuad(t);
    case Ease::OutQuad:
        return out(inQuad, t);
    case Ease::InOutQuad:
        return inOut(inQuad, t);
    case Ease::InCubic:
        return inCubic(t);
    case Ease::OutCubic:
        return out(inCubic, t);
    case Ease::InOutCubic:
        return inOut(inCubic, t);
    case Ease::InQuart:
        return inQuart(t);
    case Ease::OutQuart:
        return out(inQuart, t);
    case Ease::InOutQuart:
        return inOut(inQuart, t);
    case Ease::InQuint:
        return inQuint(t);
    case Ease::OutQuint:
        return out(inQuint, t);
    case Ease::InOutQuint:
        return inOut(inQuint, t);
    case Ease::InExpo:
        return inExpo(t);
    case Ease::OutExpo:
        return out(inExpo, t);
    case Ease::InOutExpo:
        return inOut(inExpo, t);
    case Ease::InCirc:
        return inCirc(t);
    case Ease::OutCirc:
        return out(inCirc, t);
    case Ease::InOutCirc:
        return inOut(inCirc, t);
    case Ease::InBack:
        return inBack(t);
    case Ease::OutBack:
        return out(inBack, t);
    case Ease::InOutBack:
        return inOut(inBackInOut, t);
    case Ease::InElastic:
        return inElastic(t);
    case Ease::OutElastic:
        return out(inElastic, t);
    case Ease::InOutElastic:
        return inOut(inElasticInOut, t);
    case Ease::InBounce:
        return inBounce(t);
    case Ease::OutBounce:
        return outBounce(t);
    case Ease::InOutBounce:
        return inOut(inBounce, t);
    }
    // Reached only by a value that no case names; with asserts off, the curve is then linear.
    assert(false && "unknown easing curve");
    return t;
}

} // namespace

float ease(Ease curve, float t) {
    // NaN fails both comparisons below, so it would get past the pinned ends and into the
    // formulas.
    assert(!std::isnan(t) && "eased progress of NaN");
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    return curveValue(curve, t);
}

std::optional<Ease> easeFromName(std::string_view name) {
    const auto it = std::find(kNames.begin(), kNames.end(), name);
    if (it == kNames.end())
        return std::nullopt;
    // The position in kNames is the enumerator's value: "InSine" is at 1, so it gives
    // Ease::InSine. The match is exact, including case.
    return static_cast<Ease>(it - kNames.begin());
}

std::string_view easeName(Ease curve) {
    const auto index = static_cast<std::size_t>(curve);
    assert(index < kNames.size() && "unknown easing curve");
    return kNames[index];
}

std::span<const Ease> allEases() {
    return kAll;
}

} // namespace tz
