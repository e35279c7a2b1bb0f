#pragma once
// The rules every shop panel follows (player upgrades, cages, hiring and upgrading helpers): whether the
// stored balance covers a price, how a price or an upgrade line shows on its label and button, and how a
// panel opens and closes. Any reference may be null; what it would have changed is skipped.
#include "platform/button.h"
#include "platform/game_object.h"
#include "platform/text_label.h"

#include <functional>
#include <optional>
#include <span>

namespace tz {

/// Upgrades go from level 0 to kMaxUpgradeLevel; their price lists hold one entry per level.
inline constexpr int kMaxUpgradeLevel = 2;
inline constexpr int kUpgradePriceCount = kMaxUpgradeLevel + 1;

/// How long a panel's frame takes to grow or shrink. [Units: s]
inline constexpr float kPanelTweenDuration = 0.25f;

/// Whether the stored "TotalCoins", read now, minus `price` is at least 0.
bool affordable(int price);

/// The price of the upgrade from `level`: the list's entry there, none when the list has no such entry.
std::optional<int> upgradePrice(std::span<const int> prices, int level);

/// Shows `price` as a plain integer, green with the button on when affordable, red with it off when not.
void showPrice(TextLabel* label, Button* button, int price);

/// Shows an upgrade line: below kMaxUpgradeLevel the price of the current level (as `showPrice`), from it
/// on "Max" in red with the button off. A list of fewer than kUpgradePriceCount prices, or a negative level,
/// leaves the line as it is.
void showUpgrade(TextLabel* label, Button* button, std::span<const int> prices, int level);

/// Shows `panel` and grows its `frame` to full size with an in-out bounce.
void openPanel(GameObject* panel, GameObject* frame);

/// Shows `panel` at full size at once, stopping a grow or shrink still running on it (a close button's
/// shrink would otherwise hide it again when it ends).
void showAtFullSize(GameObject* panel);

/// Shrinks the `frame` to half size with an in-out bounce and hides `panel` when that ends, then runs
/// `afterHiding` (if any). Without a frame the panel is hidden, and `afterHiding` run, at once.
void closePanel(GameObject* panel, GameObject* frame, std::function<void()> afterHiding = {});

} // namespace tz
