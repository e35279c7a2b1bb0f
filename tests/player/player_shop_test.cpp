// The keeper's upgrade shop: walking speed and bag capacity bought with coins in a panel that opens while
// the keeper stands in the shop's area. The keeper walks on a real character controller; the buttons are
// real buttons bound by name.
#include "frame/StoredKeys.h"
#include "platform/button.h"
#include "platform/character_controller.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/text_label.h"
#include "player/PlayerShopUpdate.h"
#include "support/scene_fixture.h"
#include "tutorial/TutorialManager.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace tz {
namespace {

using test::SceneFixture;

// The shop's volume covers x -4..4 on a wide ground; the keeper starts outside it at x -6. Speed prices:
// 100, 200, 400; bag prices: 150, 300, 600.
constexpr const char* kLevel = R"({
  "objects": [
    {"id": "ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [200, 1, 200]}]},
    {"id": "canvas", "components": [{"type": "Canvas"}],
     "children": [
       {"id": "counter", "components": [{"type": "TextLabel"}]},
       {"id": "target", "position": [400, 800, 0]},
       {"id": "panel", "active": false,
        "children": [
          {"id": "frame", "scale": [0.5, 0.5, 0.5],
           "children": [
             {"id": "speedText", "components": [{"type": "TextLabel", "text": "-"}]},
             {"id": "speedIncrease"},
             {"id": "speedPrice", "components": [{"type": "TextLabel", "text": "-"}]},
             {"id": "speedBuy", "components": [{"type": "Button", "onClickTarget": "playerShop",
                                                "onClickMethod": "buySpeedUpgradeButtonClick"}]},
             {"id": "poopText", "components": [{"type": "TextLabel", "text": "-"}]},
             {"id": "poopIncrease"},
             {"id": "poopPrice", "components": [{"type": "TextLabel", "text": "-"}]},
             {"id": "poopBuy", "components": [{"type": "Button", "onClickTarget": "playerShop",
                                               "onClickMethod": "buyPoopUpgradeButtonClick"}]}]}]}]},
    {"id": "coinTemplate", "tag": "Money", "active": false, "components": [{"type": "Moeny"}]},
    {"id": "screenCoinTemplate", "active": false},
    {"id": "wallet",
     "components": [{"type": "CoinManager", "mainUIText": "counter", "animatedCoinPrefab": "screenCoinTemplate",
                     "target": "target", "moneyPrefb": "coinTemplate"}]},
    {"id": "tutorial", "components": [{"type": "TutorialManager"}]},
    {"id": "playerShop",
     "components": [
       {"type": "BoxCollider", "isTrigger": true, "size": [8, 4, 8], "center": [0, 2, 0]},
       {"type": "PlayerShopUpdate", "shopPanel": "panel", "shopPanelBg": "frame",
        "currentSpeedText": "speedText", "currentSpeedIncreaseTextObject": "speedIncrease",
        "currentSpeedPrice": "speedPrice", "speedUpgradeLevelPrice": [100, 200, 400],
        "speedBuyButton": "speedBuy", "currentPoopText": "poopText",
        "currentPoopIncreaseTextObject": "poopIncrease", "currentPoopPrice": "poopPrice",
        "poopUpgradeLevelPrice": [150, 300, 600], "poopBuyButton": "poopBuy"}]},
    {"id": "keeper", "tag": "Player", "position": [-6, 0, 0], "components": [{"type": "CharacterController"}]}
  ]
})";

// The centre of the trigger box, which spans x and z from -4 to 4 and y from 0 to 4. The outside
// point below is 6 m beyond its nearest face.
constexpr glm::vec3 kInShop{0.0f, 0.0f, 0.0f};
constexpr glm::vec3 kOutside{-10.0f, 0.0f, 0.0f};
/// The controller's planar speed at full stick before the stored factor. [Units: m/s]
constexpr float kMoveSpeed = 1.6f;

// Compared exactly in expectLine, so the shop has to set precisely these components; a near shade
// fails.
constexpr glm::vec4 kGreen{0, 1, 0, 1};
constexpr glm::vec4 kRed{1, 0, 0, 1};

/// The stored progress a run starts from; none leaves a key to its default.
struct Progress {
    // Enough that money never limits a test that leaves it alone: both offers bought to Max cost
    // 300 + 450 = 750. Without a value the key stays absent and the game's own starting balance
    // applies.
    std::optional<int> balance = 100000;
    std::optional<float> speed = std::nullopt;
    // Consulted only when `speed` is set. With true the speed is cut to an integer, so a
    // fractional one such as 2.5 needs false here.
    bool speedWhole = true; // written as an integer, as purchases write it, or as a decimal
    int speedLevel = 0;
    int poopLevel = 0;
    std::optional<int> capacity = std::nullopt;
    int tutorialDone = 1;
    bool tutorial = true; // the level's tutorial behaviour is there
};

/// One offer: its parts of the panel by object id, its stored keys and its purchase.
struct Offer {
    const char* text;
    const char* price;
    const char* button;
    const char* increase;
    keys::IntKey level;
    // For the speed this is an integer view of a key that is otherwise read as a float. It gives
    // the full value only once the stored speed is whole, as it is after a purchase.
    keys::IntKey value; // read whole
    void (PlayerShopUpdate::*buy)();
    int firstTwoPrices; // what levels 0 and 1 cost together
};
// The value key is built by hand from the speed key's name, with 2, the speed of a fresh game, as
// its fallback.
const Offer kSpeed{"speedText",
                   "speedPrice",
                   "speedBuy",
                   "speedIncrease",
                   keys::PlayerSpeedUpdate_Level,
                   {keys::PlayerCurrentSpeed.name, 2},
                   &PlayerShopUpdate::buySpeedUpgradeButtonClick,
                   100 + 200};
const Offer kPoop{"poopText",
                  "poopPrice",
                  "poopBuy",
                  "poopIncrease",
                  keys::PlayerPoopUpdate_Level,
                  keys::MaxDungCollect,
                  &PlayerShopUpdate::buyPoopUpgradeButtonClick,
                  150 + 300};

// Each case goes through start(), which rebuilds settings and scene, then walkTo() to enter or
// leave the area, then clicks and checks. One test may call start() many times. Each call destroys
// the previous scene, so a reference to an object or component must not be kept across it.
class PlayerShopTest : public testing::Test {
  protected:
    // Centres the stick even when a failed ASSERT left the test early, so that no held direction
    // outlives the test. The body runs before `f` is destroyed, while the engine still exists.
    ~PlayerShopTest() override { input().setJoystick({0, 0}); }

    void start(const Progress& p) {
        Prefs& prefs = f.engine().prefs();
        // The settings live in the engine, which outlasts a scene; without the wipe, purchases of
        // the previous case would carry over into this one.
        prefs.wipe();
        if (p.balance)
            prefs.setInt(keys::TotalCoins.name, *p.balance);
        if (p.speed && p.speedWhole)
            prefs.setInt(keys::PlayerCurrentSpeed.name, static_cast<int>(*p.speed));
        else if (p.speed)
            prefs.setFloat(keys::PlayerCurrentSpeed.name, *p.speed);
        // The levels are written even when they are 0, unlike the optional values, whose keys stay
        // absent to exercise the defaults.
        prefs.setInt(keys::PlayerSpeedUpdate_Level.name, p.speedLevel);
        prefs.setInt(keys::PlayerPoopUpdate_Level.name, p.poopLevel);
        if (p.capacity)
            prefs.setInt(keys::MaxDungCollect.name, *p.capacity);
        prefs.setInt(keys::TutorialDone.name, p.tutorialDone);
        f.load(kLevel);
        // Done between load and activate, so that a level without a tutorial is already without it
        // when the behaviours are created.
        f.object("tutorial").setActive(p.tutorial);
        // This also resets the once-per-run flags. A test that needs such a flag in a certain
        // state has to set it after start().
        f.activate();
        f.step();
    }
    // Places the keeper directly instead of steering it, so no time is spent on the way. The two
    // frames let the shop notice the change of area; the panel's scaling takes longer and needs a
    // further run().
    void walkTo(glm::vec3 at) {
        f.object("keeper").setPosition(at);
        f.step(2);
    }

    // Falls back to the key's own default, so a key that was never written reads as the game would
    // read it.
    int stored(keys::IntKey key) { return f.engine().prefs().getInt(key.name, key.fallback); }
    int balance() { return stored(keys::TotalCoins); }
    std::string text(const char* id) { return f.component<TextLabel>(id).text; }
    bool shown(const char* id) { return f.object(id).activeSelf(); }
    // Goes through the binding by name in the level, so it also checks that the button reaches its
    // shop method. The result is false when the button is switched off.
    bool click(const char* id) { return f.component<Button>(id).click(); }
    PlayerShopUpdate& shop() { return f.component<PlayerShopUpdate>("playerShop"); }

    /// An offer's price line: its text, and green with the button on or red with it off.
    void expectLine(const Offer& offer, const std::string& price, bool on) {
        EXPECT_EQ(text(offer.price), price);
        EXPECT_EQ(f.component<TextLabel>(offer.price).color, on ? kGreen : kRed);
        EXPECT_EQ(f.component<Button>(offer.button).interactable, on);
    }
    // Max looks like an unaffordable price, red with the button off, but holds whatever the
    // balance is and also hides the increase hint.
    void expectMax(const Offer& offer) {
        expectLine(offer, "Max", false);
        EXPECT_FALSE(shown(offer.increase));
    }

    SceneFixture f;
};

TEST_F(PlayerShopTest, OpeningShowsBothOffersFromTheStoredProgress) {
    struct Shown {
        const char* value;
        const char* price; // "Max": the offer is in its Max state
        bool on;
    };
    struct Case {
        const char* name;
        Progress progress;
        Shown speed, bag;
    };
    // The level picks the price from the list and a balance equal to it is enough: 150 coins light
    // both offers, 149 only the speed at 100. At level 1 with 250 coins the speed at 200 is on and
    // the bag at 300 is off. Level 2 is already Max, so the third listed prices do not appear.
    const Case cases[] = {
        {"a fresh game: 400 coins", {.balance = std::nullopt}, {"2", "100", true}, {"5", "150", true}},
        {"a balance equal to the bag's price", {.balance = 150}, {"2", "100", true}, {"5", "150", true}},
        {"one coin short of the bag", {.balance = 149}, {"2", "100", true}, {"5", "150", false}},
        {"level 1 of each",
         {.balance = 250, .speed = 3.0f, .speedLevel = 1, .poopLevel = 1, .capacity = 10},
         {"3", "200", true},
         {"10", "300", false}},
        {"a speed stored as a decimal",
         {.speed = 2.5f, .speedWhole = false},
         {"2.5", "100", true},
         {"5", "150", true}},
        {"both at Max",
         {.speed = 4.0f, .speedLevel = 2, .poopLevel = 2, .capacity = 15},
         {"4", "Max", false},
         {"15", "Max", false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.progress);
        walkTo(kInShop);
        // Stops the whole test, not just this case: with the panel closed the labels below would
        // still hold their placeholders.
        ASSERT_TRUE(shown("panel"));
        for (const auto& [offer, expected] : {std::pair{kSpeed, c.speed}, std::pair{kPoop, c.bag}}) {
            EXPECT_EQ(text(offer.text), expected.value);
            expectLine(offer, expected.price, expected.on);
            EXPECT_EQ(shown(offer.increase), std::string(expected.price) != "Max");
        }
        EXPECT_EQ(shop().speedUpgradeLevel, c.progress.speedLevel);
        EXPECT_EQ(shop().poopUpgradeLevel, c.progress.poopLevel);
        // 15 frames, enough for the frame to grow from the level's 0.5 to full size. The
        // comparison is exact, so the growth has to end on 1 and not merely near it.
        f.run(0.25f);
        EXPECT_EQ(f.object("frame").localScale(), glm::vec3(1.0f));

        walkTo(kOutside);
        f.run(0.25f);
        EXPECT_FALSE(shown("panel")) << "leaving the area closes the panel";
        // Back at the starting scale, so the next opening can grow from the same size.
        EXPECT_EQ(f.object("frame").localScale(), glm::vec3(0.5f));
    }
}

TEST_F(PlayerShopTest, ASpeedPurchaseMakesTheKeeperWalkFasterAtOnce) {
    start({.balance = 1000});
    const CharacterController& keeper = f.component<CharacterController>("keeper");
    input().setJoystick({1, 0});
    // At 2 * 1.6 = 3.2 m/s the keeper gets from x -6 to about -2.8 in this second, past the shop's
    // edge at -4.
    f.run(1.0f);
    ASSERT_TRUE(shown("panel")) << "the keeper has walked into the shop";
    EXPECT_NEAR(glm::length(keeper.velocity()), 2.0f * kMoveSpeed, 1e-3f);

    // No frame runs between the click and the next four checks, so the purchase itself must update
    // balance, counter, stored speed and label.
    EXPECT_TRUE(click("speedBuy"));
    EXPECT_EQ(balance(), 900);
    EXPECT_EQ(text("counter"), "900");
    // Read as a float although purchases write an integer: the setting must be readable both ways.
    EXPECT_EQ(f.engine().prefs().getFloat(keys::PlayerCurrentSpeed.name), 3.0f);
    EXPECT_EQ(text("speedText"), "3");
    // The stick is still held, so the new speed has to reach the walk without a new input. A
    // quarter second at 4.8 m/s adds about 1.2 m, well short of the far edge at 4.
    f.run(0.25f);
    EXPECT_NEAR(glm::length(keeper.velocity()), 3.0f * kMoveSpeed, 1e-3f);
    EXPECT_LT(f.object("keeper").position().x, 4.0f) << "still in the shop";
}

TEST_F(PlayerShopTest, EachOfferIsBoughtTwiceThenShowsMaxWhateverTheOtherDoes) {
    struct Case {
        const char* name;
        Progress progress;
        // References to the file's constants, not copies, so a case must not name a temporary
        // offer here.
        const Offer &offer, &other;
        const char* values[3]; // shown on opening, after one purchase, after two
    };
    // A purchase from 2.5 gives 3, not 3.5: the fraction is lost and the steps continue in whole
    // numbers. The bag grows by 5 each time.
    const Case cases[] = {
        {"speed", {}, kSpeed, kPoop, {"2", "3", "4"}},
        {"speed from a decimal: whole after a purchase",
         {.speed = 2.5f, .speedWhole = false},
         kSpeed,
         kPoop,
         {"2.5", "3", "4"}},
        {"bag", {}, kPoop, kSpeed, {"5", "10", "15"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.progress);
        walkTo(kInShop);
        EXPECT_EQ(text(c.offer.text), c.values[0]);

        EXPECT_TRUE(click(c.offer.button));
        EXPECT_EQ(text(c.offer.text), c.values[1]);
        EXPECT_EQ(stored(c.offer.level), 1);
        EXPECT_TRUE(shown(c.offer.increase));
        EXPECT_TRUE(click(c.offer.button));
        EXPECT_EQ(text(c.offer.text), c.values[2]);
        // Ties the setting to the label: the stored number has to read exactly as the panel shows
        // it.
        EXPECT_EQ(std::to_string(stored(c.offer.value)), c.values[2]);
        EXPECT_EQ(stored(c.offer.level), 2);
        expectMax(c.offer);
        // What is left after both purchases, 99700 for the speed or 99550 for the bag. The refused
        // third purchase is measured against it.
        const int spent = balance();
        EXPECT_EQ(spent, 100000 - c.offer.firstTwoPrices);

        EXPECT_FALSE(click(c.offer.button));
        // Asked for directly, a third purchase still sells nothing.
        (shop().*c.offer.buy)();
        EXPECT_EQ(balance(), spent);
        EXPECT_EQ(stored(c.offer.level), 2);
        EXPECT_EQ(text(c.offer.text), c.values[2]);

        // Buying the other offer refreshes the panel with plenty of coins left, which must not
        // switch the finished offer's button back on.
        EXPECT_TRUE(click(c.other.button));
        EXPECT_TRUE(click(c.other.button));
        expectMax(c.offer);
        expectMax(c.other);
    }
}

TEST_F(PlayerShopTest, BuyingOneOfferCanTurnTheOtherRed) {
    struct Case {
        int balance;
        bool bagStillAffordable; // the bag costs 150
    };
    // The speed costs 100 first: 250 leaves exactly 150, still enough for the bag, while 249
    // leaves 149, one short.
    const Case cases[] = {{250, true}, {249, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.balance << " coins");
        start({.balance = c.balance});
        walkTo(kInShop);
        expectLine(kPoop, "150", true);
        EXPECT_TRUE(click("speedBuy"));
        EXPECT_EQ(balance(), c.balance - 100);
        // The next speed price is 200, above what is left in both cases, so the offer just bought
        // turns red too.
        expectLine(kSpeed, "200", false);
        expectLine(kPoop, "150", c.bagStillAffordable);
    }
}

TEST_F(PlayerShopTest, OnlyTheKeeperOpensTheShopAfterTheTutorialAndTheFirstOpeningEndsIt) {
    struct Case {
        const char* name;
        Progress progress;
        const char* tag;
        bool opens;
        bool completeAfter;
    };
    // Opening needs both the finished tutorial and the Player tag. The completion flag needs a
    // tutorial behaviour as well: without one the panel opens but the flag stays false.
    const Case cases[] = {
        {"after the tutorial", {}, "Player", true, true},
        {"a level without a tutorial", {.tutorial = false}, "Player", true, false},
        {"during the tutorial", {.tutorialDone = 0}, "Player", false, false},
        {"another object", {}, "Visitor", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.progress);
        // As in the run in which the tutorial finished: a later run starts complete.
        TutorialManager::isComplete = false;
        // Changed before the move, so the shop meets the new tag when the object enters; at its
        // start position it is still outside.
        f.object("keeper").tag = c.tag;
        walkTo(kInShop);
        EXPECT_EQ(shown("panel"), c.opens);
        // The dash is the level's placeholder. Finding it untouched shows that a refused visitor
        // does not even fill in the panel.
        EXPECT_EQ(text("speedText"), c.opens ? "2" : "-");
        EXPECT_EQ(TutorialManager::isComplete, c.completeAfter);
    }
}

} // namespace
} // namespace tz
