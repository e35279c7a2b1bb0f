// The coin wallet: the stored balance and its counter, payments laid as coins into a cage's pile, and
// collected coins flying to the counter, credited on landing. Both coin pools are real scene objects.
#include "economy/CoinManager.h"
#include "economy/Moeny.h"
#include "frame/StoredKeys.h"
#include "platform/camera.h"
#include "support/scene_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace tz {
namespace {

using test::SceneFixture;

// Flights take exactly 0.5 s. The pile stands at (0, 0, 5) and the paying visitor's face at (2, 1.5, 3),
// that is at (2, 1.5, -2) in the pile's space.
constexpr const char* kLevel = R"({
  "objects": [
    {"id": "camera", "position": [0, 10, -10], "rotation": [45, 0, 0], "components": [{"type": "Camera"}]},
    {"id": "canvas", "components": [{"type": "Canvas"}],
     "children": [
       {"id": "counter", "components": [{"type": "TextLabel"}]},
       {"id": "target", "position": [400, 800, 0]},
       {"id": "flyParent"}]},
    {"id": "coinTemplate", "tag": "Money", "active": false,
     "components": [{"type": "Moeny"}, {"type": "SphereCollider", "isTrigger": true, "radius": 0.2}]},
    {"id": "screenCoinTemplate", "active": false},
    {"id": "wallet",
     "components": [{"type": "CoinManager", "mainUIText": "counter",
                     "animatedCoinPrefab": "screenCoinTemplate", "target": "target",
                     "animatedMoneyParent": "flyParent", "minAnimDuration": 0.5, "maxAnimDuration": 0.5,
                     "easeType": "Linear", "moneyPrefb": "coinTemplate"}]},
    {"id": "pile", "position": [0, 0, 5]},
    {"id": "emoji", "position": [2, 1.5, 3]},
    {"id": "keeper", "tag": "Player", "position": [-20, 0, 0],
     "components": [{"type": "Rigidbody", "kind": "Kinematic"},
                    {"type": "BoxCollider", "size": [0.6, 1.8, 0.6], "center": [0, 0.9, 0]},
                    {"type": "PlayerManager"}]}
  ]
})";

constexpr glm::vec3 kFaceInPile{2.0f, 1.5f, -2.0f};

// The accessors look their object up by id at each call, so they stay right after start() has
// loaded the level anew in the middle of a test.
class CoinWalletTest : public testing::Test {
  protected:
    // A test that never calls start() itself runs with no stored total, so its balance reads as
    // the fallback of 400.
    CoinWalletTest() { start(std::nullopt); }

    /// A fresh level with "TotalCoins" stored as `total` (none = never stored), activated.
    void start(std::optional<int> total) {
        f.load(kLevel);
        // One test can start several levels on the same engine, so the total left by the previous
        // case has to go. The new total must be in the store before activation, because the wallet
        // fills its counter from it then.
        f.engine().prefs().wipe();
        if (total)
            f.engine().prefs().setInt(keys::TotalCoins.name, *total);
        f.activate();
    }

    CoinManager& wallet() { return f.component<CoinManager>("wallet"); }
    GameObject& pile() { return f.object("pile"); }
    int stored() { return f.engine().prefs().getInt(keys::TotalCoins.name, keys::TotalCoins.fallback); }
    std::string counter() { return f.component<TextLabel>("counter").text; }
    // `amount` is money, not a number of coins. `min` and `max` are handed on as the scatter
    // range, which the left place applies to the pile's x axis.
    void pay(int amount, bool isLeft = false, float min = -1.0f, float max = 1.0f) {
        wallet().AddCoins(&f.object("emoji"), amount, &pile(), isLeft, min, max);
    }
    static int value(const GameObject& coin) { return coin.getComponent<Moeny>()->money; }
    // Counts occurrences instead of testing for presence, so an expected 1 also shows that the
    // coin was not put back twice.
    long pooled(GameObject& coin) {
        return std::count(wallet().coinsQueue.begin(), wallet().coinsQueue.end(), Ref<GameObject>(&coin));
    }
    /// Fills the pile with 51 coins, the most it takes.
    void fillPile() {
        // 50 coins at 5 each is a payment of 250, and the single payment after it brings the pile
        // to 51. From the starting pool of 20, growing by five whenever it is empty, this makes 55
        // coins and leaves 4 pooled.
        pay(50 * CoinManager::kAmountPerCoin);
        pay(CoinManager::kAmountPerCoin);
        ASSERT_EQ(pile().childCount(), 51);
    }

    SceneFixture f;
};

TEST_F(CoinWalletTest, OnCreationTheCounterShowsTheStoredTotalAndBothPoolsAreFilled) {
    struct Case {
        std::optional<int> total;
        const char* shown;
    };
    // A negative balance is shown as it stands, with no clamping to zero.
    for (const Case& c : {Case{std::nullopt, "400"}, Case{1234, "1234"}, Case{-20, "-20"}}) {
        SCOPED_TRACE(c.shown);
        start(c.total);
        EXPECT_EQ(counter(), c.shown);
    }
    // The level has been started four times by now, once by the constructor and once per case, and
    // the instance must be the wallet of the latest one.
    EXPECT_EQ(CoinManager::_instance.get(), &wallet());
    ASSERT_EQ(wallet().coinsQueue.size(), 20u);
    for (const auto& coin : wallet().coinsQueue) {
        EXPECT_FALSE(coin->activeSelf());
        EXPECT_EQ(coin->parent(), &f.object("wallet"));
    }
    ASSERT_EQ(wallet().animatedMoneyQueue.size(), 20u);
    // Screen coins wait under the canvas's own parent, while the coins of the world wait under the
    // wallet.
    for (const auto& coin : wallet().animatedMoneyQueue) {
        EXPECT_FALSE(coin->activeSelf());
        EXPECT_EQ(coin->parent(), &f.object("flyParent"));
    }
}

TEST_F(CoinWalletTest, APaymentLaysOneCoinWorthTenPerFiveIntoThePile) {
    struct Case {
        int amount;
        bool isLeft;
        int coins;
    };
    // The number of coins is the amount divided by 5, rounded down: 4 lays none, and 12 lays two
    // with the remaining 2 dropped. The largest case needs 6 coins, so the pool of 20 never has to
    // grow here.
    const Case cases[] = {{4, false, 0}, {5, false, 1}, {12, true, 2}, {30, false, 6}, {30, true, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.amount) + (c.isLeft ? " from the left place" : ""));
        start(std::nullopt);
        // Spoils the worth of the pooled coins first, so that the 10 checked below can only come
        // from laying them.
        for (const auto& coin : wallet().coinsQueue)
            coin->getComponent<Moeny>()->money = 99;
        pay(c.amount, c.isLeft, -1.0f, 0.5f);

        ASSERT_EQ(pile().childCount(), c.coins);
        EXPECT_EQ(wallet().coinsQueue.size(), static_cast<size_t>(20 - c.coins));
        for (GameObject* coin : pile().children()) {
            EXPECT_TRUE(coin->activeSelf());
            EXPECT_EQ(value(*coin), 10) << "a coin from the pool is worth 10 again";
            const glm::vec3 local = coin->localPosition();
            EXPECT_FLOAT_EQ(local.y, kFaceInPile.y);
            // The left place spreads coins along x within the range passed in and keeps the face's
            // z. The other place keeps x and spreads along z, within 0.25 of the pile's centre
            // although the range passed was -1 to 0.5.
            if (c.isLeft) {
                EXPECT_GE(local.x, -1.0f);
                EXPECT_LE(local.x, 0.5f);
                EXPECT_FLOAT_EQ(local.z, kFaceInPile.z);
            } else {
                EXPECT_FLOAT_EQ(local.x, kFaceInPile.x);
                EXPECT_GE(local.z, -0.25f);
                EXPECT_LE(local.z, 0.25f);
            }
        }
    }
    EXPECT_EQ(stored(), 400) << "laying coins credits nothing";
}

// The first 20 coins empty the pool. The next one makes five, of which one is laid and four stay
// pooled.
TEST_F(CoinWalletTest, TheTwentyFirstCoinGrowsThePoolByFiveAndIsNotScattered) {
    pay(21 * CoinManager::kAmountPerCoin);
    ASSERT_EQ(pile().childCount(), 21);
    EXPECT_EQ(wallet().coinsQueue.size(), 4u);
    // A scattered coin lies within 0.25 of z 0 in the pile's space, well away from the face's z of
    // -2, so a differing z is enough to tell that it was moved.
    for (int i = 0; i < 20; ++i)
        EXPECT_NE(pile().child(i)->localPosition().z, kFaceInPile.z) << "coin " << i;
    const glm::vec3 last = pile().child(20)->localPosition();
    EXPECT_NEAR(glm::distance(last, kFaceInPile), 0.0f, 1e-5f) << "it stays where the visitor stands";
}

TEST_F(CoinWalletTest, AFullPileHoldsTheNextCoinForThreeSecondsAndKeepsItsCoinsWorthTen) {
    fillPile();
    const size_t poolBefore = wallet().coinsQueue.size();
    // The pool hands out from its front, so this is the coin the next payment takes. It has to be
    // picked before paying, while it is still in the queue.
    GameObject& held = *wallet().coinsQueue.front();
    pay(CoinManager::kAmountPerCoin);

    EXPECT_EQ(pile().childCount(), 51);
    EXPECT_EQ(value(*pile().child(0)), 10);
    EXPECT_TRUE(held.activeSelf());
    // A held coin never becomes a child of the pile: it keeps the wallet as its parent and only
    // stands where the visitor's face is.
    EXPECT_EQ(held.parent(), &f.object("wallet"));
    EXPECT_NEAR(glm::distance(held.position(), f.object("emoji").position()), 0.0f, 1e-5f);
    EXPECT_EQ(pooled(held), 0);

    // Stops one step short of the three seconds, so that the single step after it pins the end of
    // the hold to the exact frame.
    f.run(3.0f - kFixedStep);
    EXPECT_TRUE(held.activeSelf());
    f.step();
    EXPECT_FALSE(held.activeSelf());
    EXPECT_EQ(pooled(held), 1);
    EXPECT_EQ(wallet().coinsQueue.size(), poolBefore);

    // Four coins are pooled at this point, so the fifth finds the queue empty and makes it grow.
    // Even then the pile must keep its count and its coins their worth.
    pay(5 * CoinManager::kAmountPerCoin); // the pool runs dry on the way
    EXPECT_EQ(pile().childCount(), 51);
    EXPECT_EQ(value(*pile().child(0)), 10);
}

TEST_F(CoinWalletTest, AHeldCoinTouchedDuringItsHoldIsNotCollected) {
    fillPile();
    GameObject& held = *wallet().coinsQueue.front();
    pay(CoinManager::kAmountPerCoin);
    f.run(1.0f);
    // Calls the collecting method directly, in place of the keeper's touch, one second into the
    // hold of three.
    wallet().animateMoney(&held);
    EXPECT_TRUE(held.activeSelf()) << "it is still shown";
    EXPECT_EQ(pooled(held), 0);
    // Together with the first second this makes 3.5 s, past the end of the hold. A count of 1
    // afterwards means that the early touch did not pool the coin as well.
    f.run(2.5f);
    EXPECT_FALSE(held.activeSelf());
    EXPECT_EQ(pooled(held), 1) << "the end of the hold takes it back";
    EXPECT_EQ(stored(), 400) << "its payment was never laid: it credits nothing";
}

TEST_F(CoinWalletTest, ACoinTheKeeperWalksOverIsCreditedWhenItsFlightLands) {
    pay(CoinManager::kAmountPerCoin);
    GameObject& coin = *pile().child(0);
    GameObject& flying = *wallet().animatedMoneyQueue.front();
    // Read before the touch, since collecting hides the coin and hands it back to the wallet.
    const glm::vec3 from = Camera::main(f.scene())->worldToScreenPoint(coin.position());

    const glm::vec3 at = coin.position();
    // The keeper's box reaches from the ground to 1.8, so standing on the coin's x and z is enough
    // to touch it at its height of 1.5.
    f.object("keeper").setPosition({at.x, 0.0f, at.z});
    f.step();
    // The flight begins within the step just made, so its landing is timed from here.
    const double touched = f.scene().time();
    EXPECT_FALSE(coin.activeSelf());
    EXPECT_EQ(coin.parent(), &f.object("wallet"));
    EXPECT_EQ(pooled(coin), 1);
    EXPECT_TRUE(flying.activeSelf());
    EXPECT_NEAR(glm::distance(flying.position(), from), 0.0f, 1e-3f) << "from the coin's screen point";

    f.run(0.5f - kFixedStep);
    EXPECT_EQ(stored(), 400) << "not credited before it lands";
    // Steps up to the frame in which the half second is complete. The epsilon keeps rounding in
    // the summed time from adding one frame more.
    while (f.scene().time() + kTimeEpsilon < touched + 0.5)
        f.step();
    EXPECT_EQ(stored(), 410);
    EXPECT_EQ(counter(), "410");
    EXPECT_FALSE(flying.activeSelf());
    // Screen coins are taken from the front and returned to the back, so the one that has just
    // landed is the last in line.
    EXPECT_EQ(wallet().animatedMoneyQueue.back().get(), &flying);
    EXPECT_NEAR(glm::distance(flying.position(), f.object("target").position()), 0.0f, 1e-3f);
}

TEST_F(CoinWalletTest, TouchingACoinWhileEveryScreenCoinFliesMakesFiveMore) {
    pay(21 * CoinManager::kAmountPerCoin);
    // A copy is needed because collecting moves coins out of the pile, which would change the list
    // of children during the loop.
    const std::vector<GameObject*> coins(pile().children().begin(), pile().children().end());
    for (GameObject* coin : coins)
        wallet().animateMoney(coin);

    // The 21st touch finds no screen coin left and makes five: 20 + 5 = 25 under the parent, with
    // 21 flying and 4 waiting.
    EXPECT_EQ(f.object("flyParent").childCount(), 25);
    EXPECT_EQ(wallet().animatedMoneyQueue.size(), 4u);
    GameObject& last = *coins.back();
    EXPECT_EQ(last.parent(), &pile()) << "the coin stays under its pile";
    EXPECT_FALSE(last.activeSelf());
    EXPECT_EQ(pooled(last), 1);
    EXPECT_EQ(coins.front()->parent(), &f.object("wallet"));

    // Longer than the flight of 0.5 s, so the 21 flights have landed, including the one that
    // needed a new screen coin: 400 + 210 = 610.
    f.run(0.6f);
    EXPECT_EQ(stored(), 400 + 21 * 10);
}

TEST_F(CoinWalletTest, DeductCoinAddsAnyAmountToTheStoredTotalAndShowsIt) {
    struct Case {
        std::optional<int> total;
        int amount;
        int after;
    };
    // The amount is added with its sign, so spending passes a negative one: 30 and -50 give -20,
    // with no floor at zero. An absent total counts as 400 before the amount is added.
    const Case cases[] = {{30, -50, -20}, {std::nullopt, 10, 410}, {100000, -5, 99995}, {-20, 0, -20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        start(c.total);
        wallet().deductCoin(c.amount);
        EXPECT_EQ(stored(), c.after);
        EXPECT_EQ(counter(), std::to_string(c.after));
    }

    start(30);
    wallet().setCoins(100);
    // The getter returns the value last written, 100, and not the balance, which has become 30 +
    // 100 = 130.
    EXPECT_EQ(wallet().Coins(), 100);
    EXPECT_EQ(stored(), 130) << "writing the property adds to the balance";
    EXPECT_EQ(counter(), "130");
}

} // namespace
} // namespace tz
