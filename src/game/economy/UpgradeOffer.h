#pragma once
// One line of an upgrade shop (the keeper's speed or bag, a helper's speed or bag): a stored level from 0 to
// kMaxUpgradeLevel, a stored value that each step raises, a price list indexed by the level, and its parts of
// the panel. Shops hold two and sell them with the same rules.
#include "economy/ShopPanel.h"
#include "platform/button.h"
#include "platform/game_object.h"
#include "platform/text_label.h"

#include <span>
#include <string>

namespace tz {

struct UpgradeOffer {
    std::string levelKey; // read with the default 0
    std::string valueKey; // read and written whole
    int valueFallback;
    int step;
    std::span<const int> prices;
    int& levelField; // the level as last read, which indexes the prices
    TextLabel* valueLabel;
    TextLabel* priceLabel;
    Button* button;
    GameObject* element; // hidden in the Max state

    int storedLevel() const;
    int storedValue() const;
};

/// The line's price by affordability at `levelField`, or its Max state, with its element hidden there.
void refreshOffer(const UpgradeOffer& offer);

/// Sells the next step of `bought` when the balance covers the price at `levelField` and the stored level is
/// below the top: raises the stored level and value, spends the price, reads the level back and shows the new
/// value. Then refreshes both of the shop's lines, whose affordability follows the balance. False when
/// nothing was sold.
bool buyOffer(const UpgradeOffer& bought, const UpgradeOffer& other);

} // namespace tz
