#pragma once
// The fixed keys of the stored progress, with the default every read of them uses. Keys composed from a
// scene object's name (a cage's "Cage1_TotalNo", a tile's "Tile3_currPrice") are built where they are used.
#include "platform/audio.h"
#include "platform/character_controller.h"

#include <span>
#include <string_view>

namespace tz::keys {

struct IntKey {
    const char* name;
    int fallback;
};
struct NumberKey {
    const char* name;
    float fallback;
};

/// 1 = the first-run tutorial is finished; 0 (or absent) wipes the store at the next start.
inline constexpr IntKey TutorialDone{"TutorialDone", 0};
/// The player's coins; no lower bound.
inline constexpr IntKey TotalCoins{"TotalCoins", 400};
/// Cages unlocked through tiles.
inline constexpr IntKey TotalZooUnlock{"TotalZooUnlock", 0};
/// The bought flag of the level's entrance object, named "ZooEntrance".
inline constexpr IntKey ZooEntrance{"ZooEntrance", 0};
/// Capacity of the keeper's bag. [Units: dung pieces]
inline constexpr IntKey MaxDungCollect{"MaxDungCollect", 5};
/// Carry limit of the caretaker; never written. [Units: dung pieces]
inline constexpr IntKey MaxDungCounter{"MaxDungCounter", 5};
/// The keeper's walking speed factor: written whole, read whole or as a decimal.
inline constexpr NumberKey PlayerCurrentSpeed{kSpeedFactorKey, kSpeedFactorDefault};
inline constexpr IntKey PlayerSpeedUpdate_Level{"PlayerSpeedUpdate_Level", 0};
inline constexpr IntKey PlayerPoopUpdate_Level{"PlayerPoopUpdate_Level", 0};
/// 1 = sounds on, 0 = every sound off. The player's choice, not progress: a fresh start keeps it.
inline constexpr IntKey Sound{kSoundOnKey, kSoundOnDefault};

struct KnownKey {
    std::string_view name;
    bool isNumber;
    float fallback;
};
/// Every fixed key with its default, for tools that show the store.
std::span<const KnownKey> knownKeys();

} // namespace tz::keys
