// Unlock spots: drained 5 coins at a time straight from the stored balance while the keeper stands on them,
// bought one step after the price reaches 0, when they open what they guard and remove themselves. A
// kinematic keeper is moved onto the spot's real trigger; the spot opens a real cage.
#include "economy/UnlockSpotManager.h"
#include "frame/StoredKeys.h"
#include "platform/collider.h"
#include "platform/text_label.h"
#include "support/draining.h"
#include "support/scene_fixture.h"
#include "support/wallet_objects.h"
#include "zoo/ZooCageController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace tz {
namespace {

using test::expectSteps;
using test::SceneFixture;
using testing::IsEmpty;

// The spot "Spot1" stands at the origin with a trigger over x, z in -2..2 and opens the hidden cage "Cage5".
const std::string kLevel = std::string(R"({
  "objects": [
)") + test::kWalletObjects +
                           R"(
    {"id": "gameManager", "components": [{"type": "GameManager", "totalCoinstxt": "startUpLabel"}]},
    {"id": "cage", "name": "Cage5", "tag": "Zoo", "active": false, "position": [0, 0, 20],
     "components": [{"type": "ZooCageController", "totalAnimals": ["animal"]}],
     "children": [{"id": "animal", "active": false}]},
    {"id": "spot", "name": "Spot1",
     "components": [
       {"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 4], "center": [0, 1, 0]},
       {"type": "UnlockSpotManager", "priceText": "price", "objToUnlock": "cage", "priceCoins": 100}],
     "children": [{"id": "price", "position": [0, 1, 0], "components": [{"type": "TextLabel", "worldSpace": true}]}]},
    {"id": "keeper", "tag": "Player", "position": [-20, 0, 0],
     "components": [{"type": "Rigidbody", "kind": "Kinematic"},
                    {"type": "BoxCollider", "size": [0.6, 1.8, 0.6], "center": [0, 0.9, 0]},
                    {"type": "PlayerManager"}]}
  ]
})";

// At the origin the keeper's box, 0.6 wide and deep, lies well inside the trigger, so a single
// move there is enough to enter it.
constexpr glm::vec3 kOnSpot{0.0f, 0.0f, 0.0f};
// This is also where the level puts the keeper, so after each rebuild the next walk onto the spot
// counts as a new entry.
constexpr glm::vec3 kAway{-20.0f, 0.0f, 0.0f};

class SpotTest : public testing::Test {
  protected:
    /// Builds the level on the stored settings as they are, runs its first frame (in which the start-up
    /// manager stores its balance) and then stores `balance`.
    void open(std::optional<int> balance = std::nullopt) {
        // The store is left alone here, so a test that wants a new game has to wipe it first, and
        // a test of saved progress calls this twice without a wipe.
        f.load(kLevel);
        f.activate();
        f.step();
        // The balance has to be written after the first frame. Written earlier, it would be
        // overwritten by the one the start-up manager stores.
        if (balance)
            f.engine().prefs().setInt(keys::TotalCoins.name, *balance);
    }

    UnlockSpotManager& spot() { return f.component<UnlockSpotManager>("spot"); }
    std::string text(const char* id) { return f.component<TextLabel>(id).text; }
    // The fallback of -999 is a value none of the tests expect, so a key that was never written
    // fails the comparison. Tests that accept a missing key pass their own fallback.
    int stored(const std::string& key, int fallback = -999) {
        return f.engine().prefs().getInt(key, fallback);
    }
    // The pending call is found by its name as a string, so this text has to match the one the
    // spot schedules.
    bool draining() { return spot().isInvoking("TestFunction"); }
    // The returned time is taken after the frame in which the trigger sees the keeper, and serves
    // as the moment of entry when payments are watched.
    double walkTo(glm::vec3 at) {
        f.object("keeper").setPosition(at);
        f.step();
        return f.scene().time();
    }

    SceneFixture f;
};

TEST_F(SpotTest, StartShowsTheStoredRemainingPriceAndHidesABoughtSpot) {
    struct Case {
        const char* name;
        std::optional<int> flag;
        std::optional<int> remaining;
        bool active;
        const char* shown;
    };
    // The flag is stored under the spot's own name and the remaining price under that name plus
    // "_currPrice". Just the value 1 counts as bought: a flag of 2 leaves the spot visible at its
    // full price of 100.
    const Case cases[] = {
        {"never paid into", std::nullopt, std::nullopt, true, "100"},
        {"half paid", 0, 80, true, "80"},
        {"bought", 1, 0, false, "0"},
        {"any other flag leaves it as the level has it", 2, std::nullopt, true, "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case shares one store, so without the wipe the 80 left by "half paid" would still
        // be there for the last case, which expects 100.
        f.engine().prefs().wipe();
        if (c.flag)
            f.engine().prefs().setInt("Spot1", *c.flag);
        if (c.remaining)
            f.engine().prefs().setInt("Spot1_currPrice", *c.remaining);
        open();
        EXPECT_EQ(f.object("spot").activeSelf(), c.active);
        EXPECT_EQ(text("price"), c.shown);
        EXPECT_EQ(spot().priceCoins, std::stoi(c.shown));
        EXPECT_FALSE(f.object("cage").activeSelf()) << "a later start does not open the cage again";
    }
}

TEST_F(SpotTest, APriceOf100OnABalanceOf1000IsPaidInTwentyStepsAndBoughtOnTheTwentyFirst) {
    f.engine().prefs().wipe();
    open(1000);
    // The counter's text is remembered instead of a number, because the balance of 1000 went
    // straight into the store and the label need not show it.
    const std::string walletCounter = text("counter");
    // The handle is taken while the spot still exists. It tests false once the spot is gone, when
    // looking the component up again would no longer work.
    const Ref<UnlockSpotManager> self = &spot();
    const double entered = walkTo(kOnSpot);
    EXPECT_TRUE(draining());

    // The counts in these tests fit a first payment about 0.1 s after entry and then one every
    // 0.05 s: 1.05 s holds 20 payments, and 20 times 5 is the whole price.
    expectSteps(test::watchBalance(f, entered, 1.05f), std::vector<int>(20, 5));
    EXPECT_EQ(test::storedBalance(f), 900);
    EXPECT_EQ(spot().totalCoins, 900);
    EXPECT_EQ(text("price"), "0");
    EXPECT_EQ(stored("Spot1_currPrice"), 0);
    EXPECT_EQ(stored("Spot1", 0), 0) << "not bought yet: one more step";
    EXPECT_EQ(text("startUpLabel"), "900");
    EXPECT_EQ(text("counter"), walletCounter) << "the wallet's counter is bypassed";

    // One more interval is enough for the purchase. It takes no coins, so the balance is still 900
    // afterwards.
    f.run(0.05f);
    EXPECT_FALSE(self) << "the spot removed itself";
    EXPECT_EQ(stored("Spot1"), 1);
    EXPECT_EQ(stored("Cage5"), 1);
    EXPECT_TRUE(f.object("cage").activeSelf());
    EXPECT_TRUE(f.object("animal").activeSelf()) << "the cage set itself up from its flag";
    EXPECT_EQ(f.component<ZooCageController>("cage").animalNos, 1);
    EXPECT_EQ(test::storedBalance(f), 900);
}

TEST_F(SpotTest, DrainingStopsBelowABalanceOfFiveWithTheRemainingPriceStored) {
    struct Case {
        int balance;
        std::vector<int> payments;
        int remainingAfter;
        int balanceAfter;
    };
    // A step needs a balance of at least 5: 12 pays 5 and 5 and keeps 2, leaving 100 - 10 = 90 to
    // pay. The remainder is not taken as a smaller payment, unlike on a tile.
    const Case cases[] = {
        {12, {5, 5}, 90, 2}, {5, {5}, 95, 0}, {4, {}, 100, 4}, {0, {}, 100, 0}, // nothing starts
        {-3, {}, 100, -3},                                                      // nothing starts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balance);
        f.engine().prefs().wipe();
        open(c.balance);
        // The capture begins before the keeper enters, so it covers the entry itself as well as
        // the steps. It has to be ended before the next case, since the test library allows one
        // capture at a time.
        testing::internal::CaptureStdout();
        const double entered = walkTo(kOnSpot);
        expectSteps(test::watchBalance(f, entered, 1.0f), c.payments);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a spot logs nothing";
        EXPECT_FALSE(draining());
        EXPECT_EQ(test::storedBalance(f), c.balanceAfter);
        // The fallback is the full price, since a case without a payment may never have written
        // this key.
        EXPECT_EQ(stored("Spot1_currPrice", 100), c.remainingAfter);
        EXPECT_EQ(text("price"), std::to_string(c.remainingAfter));
        EXPECT_EQ(stored("Spot1", 0), 0);
        EXPECT_TRUE(f.object("spot").activeSelf());
    }
}

TEST_F(SpotTest, LeavingKeepsTheRemainingPriceAcrossARebuildAndSteppingOnAgainResumes) {
    f.engine().prefs().wipe();
    open(1000);
    double entered = walkTo(kOnSpot);
    expectSteps(test::watchBalance(f, entered, 0.25f), {5, 5, 5, 5});
    walkTo(kAway);
    EXPECT_FALSE(draining());
    EXPECT_EQ(stored("Spot1_currPrice"), 80);

    // Building again without a wipe keeps the stored 80, while the balance goes back to 1000.
    open(1000);
    EXPECT_EQ(text("price"), "80");
    entered = walkTo(kOnSpot);
    expectSteps(test::watchBalance(f, entered, 0.1f), {5});
    EXPECT_EQ(text("price"), "75");
}

TEST_F(SpotTest, SteppingOnAgainWhileDrainingKeepsOneDrainingCall) {
    // A second volume on the keeper, 3 behind the first: at z = 1.5 both stand on the spot.
    f.engine().prefs().wipe();
    // The steps of open() are repeated by hand because the second volume has to be added between
    // loading and activating.
    f.load(kLevel);
    auto* back = f.object("keeper").addComponent<BoxCollider>();
    back->size = {0.6f, 1.8f, 0.6f};
    back->center = {0.0f, 0.9f, -3.0f};
    f.activate();
    f.step();
    f.engine().prefs().setInt(keys::TotalCoins.name, 1000);

    // At z = -1 the first volume covers -1.3..-0.7 and is on the spot, while the second covers
    // -4.3..-3.7 and is still outside.
    const double entered = walkTo({0.0f, 0.0f, -1.0f});
    std::vector<test::Payment> paid = test::watchBalance(f, entered, 0.3f);
    f.object("keeper").setPosition({0.0f, 0.0f, 1.5f}); // the second volume steps on in the next frame
    for (const test::Payment& p : test::watchBalance(f, entered, 0.4f))
        paid.push_back(p);
    // Five payments fall in the first 0.3 s and eight in the next 0.4 s. A second draining call
    // would add payments, and a restarted one would delay them.
    expectSteps(paid, std::vector<int>(13, 5));
    EXPECT_TRUE(draining());

    walkTo(kAway);
    EXPECT_FALSE(draining());
    EXPECT_THAT(test::watchBalance(f, entered, 0.5f), IsEmpty());
    // 13 payments of 5 make 65, so 35 of the 100 remain.
    EXPECT_EQ(stored("Spot1_currPrice"), 35);
}

} // namespace
} // namespace tz
