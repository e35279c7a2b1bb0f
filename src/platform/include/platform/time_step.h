#pragma once
// The one fixed simulation step of headless runs and of physics.

namespace tz {

/// Frames a second of the fixed step. [Units: Hz]
inline constexpr int kFixedStepRate = 60;
/// Headless frame step and physics step. [Units: s]
inline constexpr float kFixedStep = 1.0f / kFixedStepRate;

/// Tolerance when comparing game times, so that a delay of 3 s fires on the frame that reaches 3 s
/// despite rounding in the sum of steps. [Units: s]
inline constexpr double kTimeEpsilon = 1e-6;

} // namespace tz
