#pragma once
// The built-in level2 as a player who has bought every cage plays it: the tutorial done, the entrance
// open, six cages with their animals. Stored settings in memory; the level is the shipped file.
#include "frame/StoredKeys.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string>

namespace tz::test {

inline constexpr std::array<const char*, 6> kCageNames = {"Cage1", "Cage2", "Cage3",
                                                          "Cage4", "Cage5", "Cage6"};

/// The engine with level2 loaded and active; none when the level did not load (the test fails then).
inline std::unique_ptr<Engine> openBoughtZoo(std::uint64_t seed = 7) {
    auto engine = std::make_unique<Engine>(
        Prefs::inMemory(), seed,
        std::make_unique<SceneManager>(std::filesystem::path(TIDYZOO_ASSETS_DIR) / "scenes"));
    Prefs& p = engine->prefs();
    p.setInt(keys::TutorialDone.name, 1);
    p.setInt(keys::ZooEntrance.name, 1);
    p.setInt(keys::TotalZooUnlock.name, static_cast<int>(kCageNames.size()));
    for (const char* cage : kCageNames) {
        p.setInt(cage, 1);
        p.setInt(std::string(cage) + "_TotalNo", 2);
    }
    if (!engine->scenes().load("level2") || !engine->scenes().active())
        return nullptr;
    return engine;
}

} // namespace tz::test
