#pragma once
// What unlock tiles and unlock spots share: a price paid 5 coins at a time while the keeper stands on it,
// and its progress kept under keys made from the scene object's name, so a half-paid price survives a
// restart and a bought one stays bought.
#include "platform/game_object.h"

#include <string>

namespace tz::unlock {

/// Coins one draining step takes. [Units: coins]
inline constexpr int kStepCoins = 5;
/// First draining step after the keeper steps on, then one step every kStepPeriod. [Units: s]
inline constexpr float kFirstStep = 0.1f;
inline constexpr float kStepPeriod = 0.05f;

/// The bought flag: 1 once bought.
inline const std::string& boughtKey(const GameObject& object) {
    return object.name;
}
/// The remaining price.
inline std::string remainingPriceKey(const GameObject& object) {
    return object.name + "_currPrice";
}

} // namespace tz::unlock
