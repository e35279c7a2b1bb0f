// Each game event starts its sound once, on the real sound service opened on SDL's dummy driver (no sound
// card needed), as the window run opens it; `--mute`, the stored setting Sound 0 and a headless run (no
// device at all) start none. The events are driven through
// the real behaviours on one small level: a cage with its dung and bin, the wallet, a tile, an unlock spot
// and both shops, with a kinematic keeper moved by hand over real trigger volumes.
#include "app/game_sound.h"
#include "app/options.h"
#include "economy/ZooShopManager.h"
#include "frame/StoredKeys.h"
#include "platform/audio.h"
#include "platform/scene_manager.h"
#include "player/PlayerShopUpdate.h"
#include "support/scene_fixture.h"
#include "support/wallet_objects.h"
#include "zoo/ZooCageController.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tz {
namespace {

using test::SceneFixture;

// The cage covers x, z in -5..5 on layer 2, which the vacuum's layer 1 ignores; the bin stands at x 20, the
// tile at z 40, the spot at z -40, both priced 10 (two steps of 5). The shops are bought from by their
// buttons' methods.
const std::string kLevel = std::string(R"({
  "settings": {"physics": {"ignoreLayers": [[1, 2]]}},
  "objects": [
)") + test::kWalletObjects +
                           R"(
    {"id": "cage", "name": "Cage1", "tag": "Zoo", "layer": 2,
     "components": [
       {"type": "BoxCollider", "isTrigger": true, "size": [10, 4, 10], "center": [0, 2, 0]},
       {"type": "ZooCageController", "dungHolder": "dungHolder", "totalAnimals": ["a0", "a1", "a2"]}],
     "children": [{"id": "dungHolder"}, {"id": "a0", "active": false}, {"id": "a1", "active": false},
                  {"id": "a2", "active": false}]},
    {"id": "bin", "tag": "DustBin", "position": [20, 0, 0],
     "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2], "center": [0, 1, 0]}]},
    {"id": "dungTemplate", "tag": "Dung", "active": false,
     "components": [{"type": "Rigidbody", "kind": "Kinematic"}, {"type": "BoxCollider", "size": [0.3, 0.3, 0.3]}]},
    {"id": "tile", "name": "Tile1", "position": [0, 0, 40],
     "components": [
       {"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 4], "center": [0, 1, 0]},
       {"type": "TileManager", "lockedObject": "locked", "PriceVal": 10}],
     "children": [{"id": "locked"}]},
    {"id": "spot", "name": "Spot1", "position": [0, 0, -40],
     "components": [
       {"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 4], "center": [0, 1, 0]},
       {"type": "UnlockSpotManager", "priceCoins": 10}]},
    {"id": "cageShop",
     "components": [{"type": "ZooShopManager", "zooCageController": "cage", "upgradeLevelPrice": [100, 250, 600]}]},
    {"id": "playerShop",
     "components": [{"type": "PlayerShopUpdate", "speedUpgradeLevelPrice": [100, 200, 400],
                     "poopUpgradeLevelPrice": [150, 300, 600]}]},
    {"id": "keeper", "tag": "Player", "position": [-20, 0, 0],
     "components": [
       {"type": "Rigidbody", "kind": "Kinematic"},
       {"type": "BoxCollider", "size": [0.6, 1.8, 0.6], "center": [0, 0.9, 0]},
       {"type": "PlayerManager", "vaccumeCleanerCollider": "vacuum", "poopStackParent": "stack"}],
     "children": [
       {"id": "vacuum", "layer": 1, "position": [0, 0.5, 1],
        "components": [{"type": "BoxCollider", "enabled": false, "isTrigger": true, "size": [0.8, 1, 0.8]}]},
       {"id": "stack", "position": [0, 1, -0.4]}]}
  ]
})";

constexpr glm::vec3 kDungSpot{0.0f, 0.25f, 3.0f};
constexpr glm::vec3 kAtDung{0.0f, 0.0f, 2.0f}; // the vacuum reaches 1 ahead
constexpr glm::vec3 kInCage{0.0f, 0.0f, -3.0f};
constexpr glm::vec3 kAtBin{20.0f, 0.0f, 0.0f};
constexpr glm::vec3 kOnTile{0.0f, 0.0f, 40.0f};
constexpr glm::vec3 kOnSpot{0.0f, 0.0f, -40.0f};
constexpr glm::vec3 kAtCoin{-20.0f, 0.0f, -20.0f};

void walkTo(SceneFixture& f, glm::vec3 at) {
    f.object("keeper").setPosition(at);
    f.step(2);
}

/// One piece dropped in the cage and vacuumed up.
void pickUp(SceneFixture& f) {
    walkTo(f, kInCage);
    GameObject* piece = f.scene().instantiate(f.object("dungTemplate"), &f.object("dungHolder"));
    piece->setPosition(kDungSpot);
    piece->setActive(true);
    f.component<ZooCageController>("cage").addDung(piece);
    walkTo(f, kAtDung);
}

struct Event {
    const char* name;
    void (*drive)(SceneFixture& f);
    std::vector<std::pair<Sound, int>> sounds; // every other sound: none
};

const Event kEvents[] = {
    {"a piece picked up", pickUp, {{Sound::DungPickedUp, 1}}},
    {"the piece that fills a bag of one",
     [](SceneFixture& f) {
         f.engine().prefs().setInt(keys::MaxDungCollect.name, 1);
         pickUp(f);
     },
     {{Sound::DungPickedUp, 1}, {Sound::BagFull, 1}}},
    {"the bag emptied into the bin",
     [](SceneFixture& f) {
         pickUp(f);
         walkTo(f, kAtBin);
         f.run(1.0f); // the piece flies into the bin
     },
     {{Sound::DungPickedUp, 1}, {Sound::BagEmptied, 1}}},
    {"a collected coin landing at the counter",
     [](SceneFixture& f) {
         GameObject* coin = f.scene().instantiate(f.object("coinTemplate"), nullptr);
         coin->setPosition(kAtCoin + glm::vec3(0.0f, 0.5f, 0.0f));
         coin->setActive(true);
         walkTo(f, kAtCoin);
         f.run(2.0f); // the longest flight
     },
     {{Sound::CoinLanded, 1}}},
    {"a tile of 10 drained and bought",
     [](SceneFixture& f) {
         walkTo(f, kOnTile);
         f.run(1.0f);
     },
     {{Sound::PriceStep, 2}, {Sound::Purchase, 1}}},
    {"a spot of 10 drained and bought",
     [](SceneFixture& f) {
         walkTo(f, kOnSpot);
         f.run(1.0f);
     },
     {{Sound::PriceStep, 2}, {Sound::Purchase, 1}}},
    {"an animal bought in a cage's shop",
     [](SceneFixture& f) { f.component<ZooShopManager>("cageShop").buyButtonClick(); },
     {{Sound::Purchase, 1}}},
    {"a speed upgrade bought in the keeper's shop",
     [](SceneFixture& f) { f.component<PlayerShopUpdate>("playerShop").buySpeedUpgradeButtonClick(); },
     {{Sound::Purchase, 1}}},
};

struct Condition {
    const char* name;
    bool window; // the window run opens the device; headless runs and tests keep the engine's silent audio
    std::vector<std::string> arguments;
    std::optional<int> soundSetting;
    bool sounding;
};

const Condition kConditions[] = {
    {"the window, sound on by default", true, {}, std::nullopt, true},
    {"the window with --mute", true, {"--mute"}, std::nullopt, false},
    {"the window with the setting Sound 0", true, {}, 0, false},
    {"headless", false, {}, std::nullopt, false},
};

const char* const kSoundNames[kSoundCount] = {"DungPickedUp", "BagFull",   "BagEmptied",
                                              "CoinLanded",   "PriceStep", "Purchase"};

Options parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "tidyzoo");
    std::vector<char*> argv;
    argv.reserve(arguments.size());
    for (std::string& a : arguments)
        argv.push_back(a.data());
    ParsedOptions parsed = parseOptions(static_cast<int>(argv.size()), argv.data());
    EXPECT_TRUE(parsed.options) << "exit status " << parsed.exitStatus;
    return parsed.options.value_or(Options{});
}

class SoundEvents : public testing::Test {
  protected:
    void SetUp() override { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

TEST_F(SoundEvents, EachEventStartsItsSoundOnceUnlessMuted) {
    for (const Condition& condition : kConditions) {
        for (const Event& event : kEvents) {
            SCOPED_TRACE(std::string(condition.name) + ": " + event.name);
            SceneFixture f;
            f.load(kLevel);
            Prefs& stored = f.engine().prefs();
            stored.setInt(keys::TutorialDone.name, 1);
            stored.setInt(keys::TotalCoins.name, 1000);
            stored.setInt("Cage1", 1); // the cage is bought: its shop sells
            if (condition.soundSetting)
                stored.setInt(keys::Sound.name, *condition.soundSetting);
            if (condition.window)
                startSound(f.engine(), parse(condition.arguments));
            f.activate();
            f.step();

            event.drive(f);

            for (int s = 0; s < kSoundCount; ++s) {
                const auto sound = static_cast<Sound>(s);
                int expected = 0;
                for (const auto& [which, times] : event.sounds)
                    if (which == sound && condition.sounding)
                        expected = times;
                EXPECT_EQ(f.engine().audio().started(sound), expected) << kSoundNames[s];
            }
        }
    }
}

TEST(SoundSetting, AFreshStartKeepsThePlayersChoiceOfSound) {
    const struct {
        std::optional<int> stored;
        int read; // after the fresh start
    } cases[] = {{std::nullopt, 1}, {0, 0}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
        SceneFixture f;
        Prefs& stored = f.engine().prefs();
        stored.setInt(keys::TotalCoins.name, 5);
        if (c.stored)
            stored.setInt(keys::Sound.name, *c.stored);
        ASSERT_TRUE(scenes().load("splash").ok());
        f.engine().frame(kFixedStep); // the tutorial is not done: the splash wipes the store
        EXPECT_EQ(stored.getInt(keys::TotalCoins.name, -1), -1);
        EXPECT_EQ(stored.getInt(keys::Sound.name, keys::Sound.fallback), c.read);
    }
}

} // namespace
} // namespace tz
