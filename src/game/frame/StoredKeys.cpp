/*
 * Gathers the fixed keys into one table, taking names and defaults from the header's constants so
 * that the two cannot differ; a key added there must also be added here.
 */
#include "frame/StoredKeys.h"

#include <array>

namespace tz::keys {

std::span<const KnownKey> knownKeys() {
    // Static storage keeps the table alive after the return, so the span stays valid.
    static constexpr auto known = std::to_array<KnownKey>({
        {TutorialDone.name, false, float(TutorialDone.fallback)},
        {TotalCoins.name, false, float(TotalCoins.fallback)},
        {TotalZooUnlock.name, false, float(TotalZooUnlock.fallback)},
        {ZooEntrance.name, false, float(ZooEntrance.fallback)},
        {MaxDungCollect.name, false, float(MaxDungCollect.fallback)},
        {MaxDungCounter.name, false, float(MaxDungCounter.fallback)},
        {PlayerCurrentSpeed.name, true, PlayerCurrentSpeed.fallback},
        {PlayerSpeedUpdate_Level.name, false, float(PlayerSpeedUpdate_Level.fallback)},
        {PlayerPoopUpdate_Level.name, false, float(PlayerPoopUpdate_Level.fallback)},
        {Sound.name, false, float(Sound.fallback)},
    });
    return known;
}

} // namespace tz::keys
