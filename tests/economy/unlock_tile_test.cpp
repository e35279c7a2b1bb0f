// Unlock tiles: hidden until made available, drained 5 coins at a time through the wallet while the keeper
// stands on them, bought when the price is paid. A kinematic keeper is moved onto the tile's real trigger;
// the wallet, the start-up manager, the visitor pool, the tutorial and a cage are the real behaviours.
#include "economy/TileManager.h"
#include "frame/StoredKeys.h"
#include "platform/collider.h"
#include "platform/easing.h"
#include "platform/named_animation.h"
#include "platform/particle_effect.h"
#include "platform/text_label.h"
#include "support/draining.h"
#include "support/scene_fixture.h"
#include "support/wallet_objects.h"
#include "visitors/CustomerManager.h"
#include "zoo/ZooCageController.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tz {
namespace {

using test::expectSteps;
using test::SceneFixture;
using testing::ElementsAre;
using testing::IsEmpty;

// The tile (named after the cage it opens) stands at the origin with a trigger over x, z in -2..2. The
// visitor pool is switched on by the start-up manager 3 s after the level starts.
const std::string kLevel = std::string(R"({
  "objects": [
)") + test::kWalletObjects +
                           R"(
    {"id": "gameManager",
     "components": [{"type": "GameManager", "totalCoinstxt": "startUpLabel", "customerController": "visitors"}]},
    {"id": "visitors", "active": false,
     "components": [{"type": "CustomerManager", "customerExitPosList": ["exit"]}]},
    {"id": "exit", "position": [0, 0, -30]},
    {"id": "tutorial", "components": [{"type": "TutorialManager"}]},
    {"id": "cage", "name": "Cage1", "tag": "Zoo", "position": [0, 0, 20],
     "components": [{"type": "ZooCageController", "totalAnimals": ["animal"]}],
     "children": [{"id": "animal", "active": false}]},
    {"id": "entry", "position": [0, 0, 30]},
    {"id": "helperWall", "name": "HelperWall", "active": false},
    {"id": "tile", "name": "Cage1",
     "components": [
       {"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 4], "center": [0, 1, 0]},
       {"type": "TileManager", "lockedObject": "locked", "unlockedObject": "unlocked", "zooCage": "cage",
        "PriceVal": 100, "PriceValText": "price", "cubeList": ["cube0", "cube1"],
        "unlockCubeParticle": ["cube0", "cube1"], "zooEntry": "entry", "zOffsetPlayer": 12,
        "helperColliderObject": "helperWall"}],
     "children": [
       {"id": "locked", "components": [{"type": "NamedAnimation", "enabled": false, "clip": "PopUp"}],
        "children": [{"id": "price", "components": [{"type": "TextLabel", "worldSpace": true}]}]},
       {"id": "unlocked"},
       {"id": "cube0", "position": [-1, 0, 1], "components": [{"type": "ParticleEffect"}]},
       {"id": "cube1", "position": [1, 0, 1], "components": [{"type": "ParticleEffect"}]}]},
    {"id": "keeper", "tag": "Player", "position": [-20, 0, 0],
     "components": [{"type": "Rigidbody", "kind": "Kinematic"},
                    {"type": "BoxCollider", "size": [0.6, 1.8, 0.6], "center": [0, 0.9, 0]},
                    {"type": "PlayerManager"}]}
  ]
})";

constexpr glm::vec3 kOnTile{0.0f, 0.0f, 0.0f};
constexpr glm::vec3 kAway{-20.0f, 0.0f, 0.0f};

// The result refers into the array itself, so changes through it alter the level. Erasing from
// that array can invalidate it.
nlohmann::json& objectById(nlohmann::json& objects, std::string_view id) {
    for (nlohmann::json& o : objects)
        if (o["id"] == id)
            return o;
    // The failure is recorded without ending the test, so the function still has to return a valid
    // reference and falls back to the first object.
    ADD_FAILURE() << "no object " << id;
    return objects[0];
}

/// The level with the tile named `name` and `fields` merged into its TileManager. A bare level has no
/// start-up manager, visitor pool, tutorial, cage, entry or helper object, and a keeper without its
/// behaviour.
std::string tileLevel(const nlohmann::json& fields = nlohmann::json::object(),
                      const std::string& name = "Cage1", bool bare = false) {
    // Parsing anew on each call gives every level its own copy, so no change leaks into the next
    // one.
    nlohmann::json level = nlohmann::json::parse(kLevel);
    nlohmann::json& objects = level["objects"];
    nlohmann::json& tile = objectById(objects, "tile");
    // The tile's name is also its key in the store: "Cage1" holds the bought flag and
    // "Cage1_currPrice" the remaining price. A renamed tile therefore keeps its progress under
    // other keys.
    tile["name"] = name;
    // Index 1 is the TileManager, as the trigger comes first in the tile's component list. In a
    // merge patch a null removes the field, and an array replaces the old one as a whole.
    tile["components"][1].merge_patch(fields);
    if (bare) {
        // This patch comes after the caller's fields, so a bare level loses these three references
        // whatever was passed in. It also has to come before the erasing below, which may
        // invalidate the reference to the tile.
        tile["components"][1].merge_patch(
            {{"zooCage", nullptr}, {"zooEntry", nullptr}, {"helperColliderObject", nullptr}});
        // Index 2 is the PlayerManager. The body and the box stay, so the keeper can still set off
        // the trigger.
        objectById(objects, "keeper")["components"].erase(2);
        for (const char* id : {"gameManager", "visitors", "exit", "tutorial", "cage", "entry", "helperWall"})
            objects.erase(
                std::find_if(objects.begin(), objects.end(), [&](const auto& o) { return o["id"] == id; }));
    }
    return level.dump();
}

class TileTest : public testing::Test {
  protected:
    /// Builds `level` on the stored settings as they are and runs its first frame (in which the start-up
    /// manager stores its balance); then stores `balance`, and makes the tile available as the tutorial
    /// does when `available`.
    void open(const std::string& level, std::optional<int> balance = std::nullopt, bool available = false) {
        f.load(level);
        f.activate();
        f.step();
        // Storing the balance before the first frame would be pointless, since the start-up
        // manager writes its own then. Without a value here, that balance stays in force.
        if (balance)
            f.engine().prefs().setInt(keys::TotalCoins.name, *balance);
        // This runs after the tile's first frame. A test that needs the tile made available before
        // its start calls unlockAll itself between activating and stepping.
        if (available)
            tile().unlockAll();
    }
    /// A fresh store with `stored` in it, then `open`.
    void start(const std::string& level, std::optional<int> balance, bool available,
               const std::vector<std::pair<const char*, int>>& stored = {}) {
        f.engine().prefs().wipe();
        // These values go in before the level is built, because the tile, the cage and the
        // start-up manager take their state from the store when they start.
        for (const auto& [key, value] : stored)
            f.engine().prefs().setInt(key, value);
        open(level, balance, available);
    }

    TileManager& tile() { return f.component<TileManager>("tile"); }
    bool shown(const char* id) { return f.object(id).activeSelf(); }
    std::string text(const char* id) { return f.component<TextLabel>(id).text; }
    int stored(const std::string& key, int fallback = -999) {
        return f.engine().prefs().getInt(key, fallback);
    }
    // The pop-up counts as running while the animation component is enabled. The level starts it
    // disabled, so true means something switched it on.
    bool popup() { return f.component<NamedAnimation>("locked").enabled(); }
    // This reports the repeating payment call. It can be true while no coins move, as when a tile
    // waits for a larger balance.
    bool draining() { return tile().isInvoking("MoneyDecreasement"); }
    int played(const char* cube) { return f.component<ParticleEffect>(cube).playCount(); }
    // One axis stands for the whole scale, so a cube that grew unevenly would not be noticed here.
    float cubeScale(const char* cube) { return f.object(cube).localScale().x; }

    /// Moves the keeper to `at` and runs the frame in which the tile's trigger sees it; returns its time.
    double walkTo(glm::vec3 at) {
        f.object("keeper").setPosition(at);
        f.step();
        return f.scene().time();
    }

    SceneFixture f;
};

TEST_F(TileTest, StartHidesTheTileUntilItIsMadeAvailable) {
    struct Case {
        const char* name;
        int tutorialDone;
        bool madeAvailableBeforeStart;
        std::optional<int> helperFlag;
        bool forSale;
        bool helperShown;
    };
    // The tile is for sale when either the tutorial flag is stored as 1 or unlockAll was called.
    // The helper object depends on its own flag alone: it shows beside a hidden tile in the last
    // case and stays hidden beside a tile for sale in the second.
    const Case cases[] = {
        {"hidden while the tutorial runs", 0, false, std::nullopt, false, false},
        {"for sale once the tutorial is finished", 1, false, 0, true, false},
        {"made available by the tutorial before its own start", 0, true, std::nullopt, true, false},
        {"the helper object shown by its own flag", 0, false, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.engine().prefs().wipe();
        f.engine().prefs().setInt(keys::TutorialDone.name, c.tutorialDone);
        if (c.helperFlag)
            f.engine().prefs().setInt("HelperWall", *c.helperFlag);
        f.load(tileLevel());
        f.activate();
        // Both references are checked before the first frame, so the tile has to find them while
        // the scene is activated, not at its start.
        EXPECT_EQ(tile().collider.get(), f.object("tile").getComponent<BoxCollider>()) << "its own trigger";
        EXPECT_EQ(tile().popupAnim.get(), &f.component<NamedAnimation>("locked"));
        // Called at this point, unlockAll runs before the tile's start, which must not hide the
        // tile again.
        if (c.madeAvailableBeforeStart)
            tile().unlockAll();
        f.step();
        // With 1000 coins in the store, a tile that takes nothing does so because it is hidden,
        // not because the keeper is poor.
        f.engine().prefs().setInt(keys::TotalCoins.name, 1000);

        EXPECT_EQ(tile().isActive, c.forSale);
        EXPECT_EQ(shown("locked"), c.forSale);
        EXPECT_FALSE(shown("unlocked"));
        EXPECT_EQ(shown("helperWall"), c.helperShown);
        if (c.forSale) {
            EXPECT_EQ(text("price"), "100");
            EXPECT_TRUE(tile().collider->enabled());
        }

        testing::internal::CaptureStdout();
        const double entered = walkTo(kOnTile);
        const std::vector<test::Payment> paid = test::watchBalance(f, entered, 0.3f);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // In 0.3 s a tile for sale has time for several payments, so an empty list means that
        // draining never began.
        EXPECT_EQ(paid.empty(), !c.forSale) << "a hidden tile ignores the keeper";
    }
}

TEST_F(TileTest, APriceOf100OnABalanceOf1000TakesTwentyStepsOfFiveAndBuysOnTheTwentieth) {
    start(tileLevel(), 1000, true);
    const double entered = walkTo(kOnTile);
    EXPECT_TRUE(popup());
    EXPECT_TRUE(draining());
    EXPECT_EQ(tile().currentCoin, 100);

    // The first payment comes about 0.1 s after entry and the others 0.05 s apart, so 1.0 s holds
    // 19 of them. They add up to 95, leaving a price of 5 and a balance of 905.
    expectSteps(test::watchBalance(f, entered, 1.0f), std::vector<int>(19, 5));
    EXPECT_EQ(text("price"), "5");
    EXPECT_EQ(stored("Cage1_currPrice"), 5);
    EXPECT_TRUE(shown("locked"));
    // Both labels follow each payment because the tile pays through the wallet. An unlock spot
    // leaves the wallet's counter as it was.
    EXPECT_EQ(text("counter"), "905");
    EXPECT_EQ(text("startUpLabel"), "905");

    // The last argument matches the 19 payments already seen. The purchase happens in the very
    // step that brings the price to 0, whereas a spot needs one step more.
    expectSteps(test::watchBalance(f, entered, 0.05f), {5}, 19);
    EXPECT_EQ(test::storedBalance(f), 900);
    EXPECT_EQ(stored("Cage1"), 1);
    EXPECT_EQ(stored("Cage1_currPrice"), 0);
    EXPECT_EQ(tile().currentCoin, 0);
    // The fallback of -999 means the count must really have been stored, as 1 for the first cage.
    EXPECT_EQ(stored(keys::TotalZooUnlock.name), 1);
    EXPECT_TRUE(shown("animal")) << "the cage shows its animal";
    EXPECT_TRUE(shown("unlocked"));
    EXPECT_FALSE(shown("locked"));
    // The trigger is switched off with the purchase, so the keeper still standing there cannot
    // start another payment.
    EXPECT_FALSE(tile().collider->enabled());
    EXPECT_FALSE(popup());
    EXPECT_FALSE(draining());
    for (const char* cube : {"cube0", "cube1"}) {
        // At the moment of purchase the cubes are at 0.75, smaller than the 0.9 seen right after a
        // direct btnClick.
        EXPECT_FLOAT_EQ(cubeScale(cube), 0.75f) << cube;
        EXPECT_EQ(played(cube), 1) << cube;
    }

    f.run(0.3f);
    for (const char* cube : {"cube0", "cube1"})
        EXPECT_FLOAT_EQ(cubeScale(cube), 1.0f) << "bounced back: " << cube;
    // Another second on the tile brings no payment, so the draining call really ended with the
    // purchase.
    EXPECT_THAT(test::watchBalance(f, entered, 1.0f), IsEmpty());
}

TEST_F(TileTest, DrainingTakesFiveAStepUntilThePriceIsPaidOrTheBalanceRunsOut) {
    struct Case {
        const char* name;
        int price;
        std::optional<int> remaining; ///< stored before; none = never paid into
        int balance;
        std::optional<int> balanceAtFirstStep; ///< changed elsewhere after the keeper stepped on
        std::vector<int> payments;
        int remainingAfter;
        int balanceAfter;
        bool bought;
        bool stillDraining;
    };
    // A step takes 5 while the balance allows it. With less than 5, it takes what is left if the
    // price is larger: 12 pays 5, 5 and 2, leaving 88. If the remaining price is below 5 too,
    // nothing is taken and the call keeps running. A remaining 3 on 1000 coins costs a full 5 and
    // is stored as 0, not -2.
    const Case cases[] = {
        {"12 pays 5, 5, 2 and stops", 100, std::nullopt, 12, std::nullopt, {5, 5, 2}, 88, 0, false, false},
        {"exactly 5 pays once and stops", 100, 20, 5, std::nullopt, {5}, 15, 0, false, false},
        {"a remaining 3 on a balance of 4 waits", 100, 3, 4, std::nullopt, {}, 3, 4, false, true},
        {"a remaining 4 on a balance of 4 waits too", 100, 4, 4, std::nullopt, {}, 4, 4, false, true},
        {"a remaining 3 is paid with a whole 5", 100, 3, 1000, std::nullopt, {5}, 0, 995, true, false},
        {"a debt at a step is not paid in", 100, std::nullopt, 50, -20, {}, 100, -20, false, false},
        {"a price of 0 is bought at the first step",
         0,
         std::nullopt,
         1000,
         std::nullopt,
         {},
         0,
         1000,
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(tileLevel({{"PriceVal", c.price}}), c.balance, false);
        // The remaining price has to be in the store before unlockAll runs, so that the tile is
        // put up for sale at that price and not at its full one.
        if (c.remaining)
            f.engine().prefs().setInt("Cage1_currPrice", *c.remaining);
        tile().unlockAll();
        const double entered = walkTo(kOnTile);
        // The first payment is still to come at this point, as walkTo runs a single frame. The
        // keeper entered with 50 coins, which started the draining, and the step then meets -20
        // and ends it.
        if (c.balanceAtFirstStep)
            f.engine().prefs().setInt(keys::TotalCoins.name, *c.balanceAtFirstStep);

        expectSteps(test::watchBalance(f, entered, 1.0f), c.payments);
        EXPECT_EQ(test::storedBalance(f), c.balanceAfter);
        // The fallback is the case's own price, which is the right remainder when no payment has
        // been stored.
        EXPECT_EQ(stored("Cage1_currPrice", c.price), c.remainingAfter);
        EXPECT_EQ(stored("Cage1", 0), c.bought ? 1 : 0);
        EXPECT_EQ(shown("unlocked"), c.bought);
        EXPECT_EQ(draining(), c.stillDraining);
        if (!c.bought) {
            EXPECT_EQ(text("price"), std::to_string(c.remainingAfter));
            // The pop-up runs exactly as long as the draining call does, so it stays on for a tile
            // that waits.
            EXPECT_EQ(popup(), c.stillDraining);
        }
        const int bounces = c.bought && !c.payments.empty() ? 1 : 0;
        EXPECT_EQ(played("cube0"), bounces) << "no bounce for a price that was 0 when the step began";
    }
}

TEST_F(TileTest, EnteringWithABalanceOfZeroOrBelowLogsNotEnoughCoinsAndStartsNothing) {
    for (const int balance : {0, -10}) {
        SCOPED_TRACE(balance);
        start(tileLevel(), balance, true);
        // The animation is off in the level, so it is switched on first. Otherwise the check below
        // would pass even if entering did not stop it.
        f.component<NamedAnimation>("locked").setEnabled(true);

        testing::internal::CaptureStdout();
        const double entered = walkTo(kOnTile);
        // The exact match also shows that the line is written once. The capture ends before the
        // wait that follows and before the next balance starts its own.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Not Enough Coins\n");
        EXPECT_FALSE(popup());
        EXPECT_FALSE(draining());
        EXPECT_THAT(test::watchBalance(f, entered, 0.5f), IsEmpty());
        EXPECT_EQ(text("price"), "100");
    }
}

TEST_F(TileTest, APurchaseUnlocksTheCageAndMovesTheKeeperOnlyFromItsUpgradeTile) {
    struct Case {
        const char* name;
        std::string tileName;
        nlohmann::json fields;
        bool bare;
        int zooUnlocks;
        bool animalShown;
        float keeperZ;
    };
    // The three coordinates differ from one another and from 0, so a move along the wrong axis or
    // a reset to the tile's position would show.
    constexpr glm::vec3 kStand{0.5f, 0.25f, -0.5f};
    // The stored count begins at 3 and rises to 4 only where the tile has a cage. For the upgrade
    // tile the keeper ends at z = 12, the level's zOffsetPlayer, and not at -0.5 + 12 = 11.5.
    // Without its PlayerManager, in the bare level, it stays at -0.5.
    const Case cases[] = {
        {"a cage's tile", "Cage1", nlohmann::json::object(), false, 4, true, kStand.z},
        {"a tile without a cage", "Cage1", {{"zooCage", nullptr}}, false, 3, false, kStand.z},
        {"the keeper's upgrade tile",
         TileManager::kPlayerUpgradeTile,
         {{"zooCage", nullptr}},
         false,
         3,
         false,
         12},
        {"the upgrade tile with none of its partners", TileManager::kPlayerUpgradeTile,
         nlohmann::json::object(), true, 3, false, kStand.z},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json fields = c.fields;
        // A price of 5 is paid in one step, so the 0.2 s below are enough for the purchase and the
        // balance drops from 1000 to 995.
        fields["PriceVal"] = 5;
        start(tileLevel(fields, c.tileName, c.bare), 1000, true, {{keys::TotalZooUnlock.name, 3}});
        walkTo(kStand);
        f.run(0.2f);

        EXPECT_EQ(stored(c.tileName), 1);
        EXPECT_EQ(test::storedBalance(f), 995);
        EXPECT_EQ(text("counter"), "995");
        EXPECT_EQ(stored(keys::TotalZooUnlock.name), c.zooUnlocks);
        // A bare level has no animal to look up, so the check is left out there.
        if (!c.bare) {
            EXPECT_EQ(shown("animal"), c.animalShown);
        }
        const glm::vec3 keeper = f.object("keeper").position();
        EXPECT_FLOAT_EQ(keeper.x, kStand.x);
        EXPECT_FLOAT_EQ(keeper.y, kStand.y);
        EXPECT_FLOAT_EQ(keeper.z, c.keeperZ);
    }
}

TEST_F(TileTest, TheEntryJoinsTheVisitorExitsOnceThePoolExistsAndAgainAtEveryUnlockAll) {
    // The pool is looked up on every call, so the same helper works for the second level, which
    // has a pool of its own.
    auto exits = [] {
        std::vector<std::string> ids;
        for (const auto& exit : CustomerManager::_instance->customerExitPosList)
            ids.emplace_back(exit->id);
        return ids;
    };

    // A bought tile at level start: the pool comes 3 s later, so the start adds nothing.
    start(tileLevel(), std::nullopt, false, {{keys::TutorialDone.name, 1}, {"Cage1", 1}});
    EXPECT_TRUE(shown("unlocked"));
    EXPECT_FALSE(shown("locked"));
    EXPECT_FALSE(tile().collider->enabled());
    EXPECT_FALSE(CustomerManager::_instance);
    f.run(3.0f);
    // The test has to stop here if the pool is absent, because the next lines read through the
    // pointer.
    ASSERT_TRUE(CustomerManager::_instance);
    EXPECT_THAT(exits(), ElementsAre("exit"));
    // Each call adds the entry again without looking for an existing one, so two calls leave it in
    // the list twice.
    tile().unlockAll();
    tile().unlockAll();
    EXPECT_THAT(exits(), ElementsAre("exit", "entry", "entry"));

    // A purchase once the pool exists adds the entry and arms one more release.
    start(tileLevel({{"PriceVal", 5}}), std::nullopt, false,
          {{keys::TutorialDone.name, 1}, {keys::ZooEntrance.name, 1}});
    // The wait comes before the walk so that the purchase finds a pool to add its entry to.
    f.run(3.0f);
    ASSERT_TRUE(CustomerManager::_instance);
    // No release is pending before the purchase, so the one found at the end must come from it.
    EXPECT_FALSE(CustomerManager::_instance->isInvoking("CustomerControlling"));
    walkTo(kOnTile);
    f.run(0.2f);
    EXPECT_EQ(stored("Cage1"), 1);
    EXPECT_THAT(exits(), ElementsAre("exit", "entry"));
    EXPECT_TRUE(CustomerManager::_instance->isInvoking("CustomerControlling"));
}

TEST_F(TileTest, SteppingOnAgainWhileDrainingKeepsOneDrainingCall) {
    // A second volume on the keeper, 3 behind the first: at z = 1.5 both stand on the tile.
    f.engine().prefs().wipe();
    f.load(tileLevel());
    auto* back = f.object("keeper").addComponent<BoxCollider>();
    back->size = {0.6f, 1.8f, 0.6f};
    back->center = {0.0f, 0.9f, -3.0f};
    f.activate();
    f.step();
    f.engine().prefs().setInt(keys::TotalCoins.name, 1000);
    // The tile is hidden until this call, as the wiped store has no finished tutorial, and without
    // it the keeper's steps would be ignored.
    tile().unlockAll();

    const double entered = walkTo({0.0f, 0.0f, -1.0f});
    std::vector<test::Payment> paid = test::watchBalance(f, entered, 0.3f);
    // Moving forward keeps the first volume on the tile, at z 1.2..1.8, while the second arrives
    // at -1.8..-1.2. The tile thus sees an entry with no exit before it.
    f.object("keeper").setPosition({0.0f, 0.0f, 1.5f}); // the second volume steps on in the next frame
    for (const test::Payment& p : test::watchBalance(f, entered, 0.4f))
        paid.push_back(p);
    // 13 payments in 0.7 s is the pace of one call. They come to 65, which leaves the 35 checked
    // at the end.
    expectSteps(paid, std::vector<int>(13, 5));
    EXPECT_TRUE(draining());

    walkTo(kAway);
    EXPECT_FALSE(draining());
    EXPECT_EQ(stored("Cage1_currPrice"), 35);
}

TEST_F(TileTest, AHalfPaidTileShowsItsRemainingPriceAfterTheSceneIsRebuilt) {
    // The finished tutorial is stored so that the tile is for sale after the rebuild too, without
    // another unlockAll.
    start(tileLevel(), std::nullopt, false, {{keys::TutorialDone.name, 1}});
    f.engine().prefs().setInt(keys::TotalCoins.name, 1000);
    const double entered = walkTo(kOnTile);
    expectSteps(test::watchBalance(f, entered, 0.25f), {5, 5, 5, 5});
    walkTo(kAway);
    EXPECT_FALSE(popup());
    EXPECT_FALSE(draining());
    EXPECT_EQ(stored("Cage1_currPrice"), 80);

    // Nothing is wiped, so the tile starts from the stored 80. The keeper is back at its starting
    // place and can enter afresh.
    open(tileLevel());
    EXPECT_EQ(text("price"), "80");
    EXPECT_TRUE(shown("locked"));
    walkTo(kOnTile);
    // On entry the tile takes the remaining 80 as the amount to drain, not the full price of 100.
    EXPECT_EQ(tile().currentCoin, 80);
}

TEST_F(TileTest, TheCubeBounceGrowsEveryCubeBackAndPlaysOnlyTheEffectsThereAre) {
    // Both cubes stay in cubeList while the effect list shrinks to one, so the second cube has no
    // partner at its index. It still carries a ParticleEffect, which lets the test read a play
    // count of 0.
    start(tileLevel({{"unlockCubeParticle", nlohmann::json::array({"cube0"})}}), std::nullopt, true);
    // The bounce is called directly, with no purchase, so nothing else changes the cubes.
    tile().btnClick();
    EXPECT_FLOAT_EQ(cubeScale("cube0"), 0.9f);
    EXPECT_FLOAT_EQ(cubeScale("cube1"), 0.9f);
    EXPECT_EQ(played("cube0"), 1);
    EXPECT_EQ(played("cube1"), 0) << "a cube without an effect bounces without one";

    f.run(0.15f);
    // The growth from 0.9 to 1.0 takes 0.3 s, so 0.15 s is the half of it. Linear growth would
    // stand at 0.95 here, and the expected value follows the bounce curve instead.
    const float halfway = 0.9f + 0.1f * ease(Ease::OutBounce, 0.5f);
    EXPECT_NEAR(cubeScale("cube0"), halfway, 1e-4f);
    EXPECT_NEAR(cubeScale("cube1"), halfway, 1e-4f);
    f.run(0.15f);
    EXPECT_FLOAT_EQ(cubeScale("cube0"), 1.0f);
    EXPECT_FLOAT_EQ(cubeScale("cube1"), 1.0f);
}

} // namespace
} // namespace tz
