#pragma once
// Easing curves: the standard Penner set, named in level files by their enumerator names ("OutQuad").
#include <optional>
#include <span>
#include <string_view>

namespace tz {

// clang-format off
enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};
// clang-format on

/// The game's default curve for tweens that name none.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

/// Eased progress for `t` in [0, 1]; `t` outside is clamped, NaN is misuse. f(0) = 0 and f(1) = 1 exactly
/// for every curve. Back and elastic curves leave [0, 1] on the way (back by up to 0.1, elastic 0.37).
float ease(Ease curve, float t);

/// The curve of that enumerator name, case-sensitive ("InOutBounce"); nullopt for an unknown name.
std::optional<Ease> easeFromName(std::string_view name);

/// The enumerator name of a curve. The view points at static storage.
std::string_view easeName(Ease curve);

/// Every curve once, in declaration order. The span points at static storage.
std::span<const Ease> allEases();

} // namespace tz
