// A cage's upgrade shop: the keeper walking into the area in front of the cage opens its panel, each
// purchase adds an animal to the cage, and after the second the shop shows "Max" and goes away for good.
// The keeper is a kinematic box moved by hand over real trigger volumes; the buttons are real buttons.
#include "economy/ZooShopManager.h"
#include "frame/StoredKeys.h"
#include "platform/button.h"
#include "platform/text_label.h"
#include "support/scene_fixture.h"
#include "zoo/ZooCageController.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace tz {
namespace {

using test::SceneFixture;

// The cage's volume covers x -5..5, the shop's x 4..8: at x 4.5 the keeper stands in both. Prices: 100 from
// level 0, 250 from level 1, 600 from level 2.
constexpr const char* kLevel = R"({
  "objects": [
    {"id": "canvas", "components": [{"type": "Canvas"}],
     "children": [
       {"id": "counter", "components": [{"type": "TextLabel"}]},
       {"id": "target", "position": [400, 800, 0]},
       {"id": "panel", "active": false,
        "children": [
          {"id": "frame", "scale": [0.5, 0.5, 0.5],
           "children": [
             {"id": "title", "components": [{"type": "TextLabel", "text": "-"}]},
             {"id": "fixedAnimalNo"},
             {"id": "fixedCoinNo"},
             {"id": "animals", "components": [{"type": "TextLabel", "text": "-"}]},
             {"id": "pay", "components": [{"type": "TextLabel", "text": "-"}]},
             {"id": "buy", "components": [{"type": "Button", "onClickTarget": "cageShop",
                                           "onClickMethod": "buyButtonClick"}]},
             {"id": "buttonPrice", "components": [{"type": "TextLabel", "text": "-"}]},
             {"id": "close", "components": [{"type": "Button", "onClickTarget": "cageShop",
                                             "onClickMethod": "closeBtnClick"}]}]}]}]},
    {"id": "coinTemplate", "tag": "Money", "active": false, "components": [{"type": "Moeny"}]},
    {"id": "screenCoinTemplate", "active": false},
    {"id": "wallet",
     "components": [{"type": "CoinManager", "mainUIText": "counter", "animatedCoinPrefab": "screenCoinTemplate",
                     "target": "target", "moneyPrefb": "coinTemplate"}]},
    {"id": "cage", "name": "Cage1", "tag": "Zoo",
     "components": [
       {"type": "BoxCollider", "isTrigger": true, "size": [10, 4, 10], "center": [0, 2, 0]},
       {"type": "ZooCageController", "totalAnimals": ["a0", "a1", "a2"]}],
     "children": [{"id": "a0", "active": false}, {"id": "a1", "active": false}, {"id": "a2", "active": false}]},
    {"id": "cageShop", "position": [6, 0, 0],
     "components": [
       {"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4], "center": [0, 2, 0]},
       {"type": "ZooShopManager", "shopPanel": "panel", "shopPanelBg": "frame", "title": "title",
        "fixedAnimalNo": "fixedAnimalNo", "fixedCoinNo": "fixedCoinNo", "currentTotalAnimal": "animals",
        "currentPrice": "pay", "zooCageController": "cage", "upgradeLevelPrice": [100, 250, 600],
        "buyButton": "buy", "buttonPrice": "buttonPrice"}]},
    {"id": "keeper", "tag": "Player", "position": [-20, 0, 0],
     "components": [{"type": "Rigidbody", "kind": "Kinematic"},
                    {"type": "BoxCollider", "size": [0.6, 1.8, 0.6], "center": [0, 0.9, 0]},
                    {"type": "PlayerManager"}]}
  ]
})";

constexpr glm::vec3 kInShop{7.0f, 0.0f, 0.0f};
constexpr glm::vec3 kInCage{0.0f, 0.0f, 0.0f};
constexpr glm::vec3 kInCageAndShop{4.5f, 0.0f, 0.0f};
constexpr glm::vec3 kOutside{-20.0f, 0.0f, 0.0f};

constexpr glm::vec4 kGreen{0, 1, 0, 1};
constexpr glm::vec4 kRed{1, 0, 0, 1};

/// The stored progress a run starts from.
struct Progress {
    int balance = 1000;
    int level = 0;
    int totalNo = 0;
    bool cageBought = true;
    bool tutorialDone = true;
};

class ZooShopTest : public testing::Test {
  protected:
    /// A fresh level over `progress`, stored anew.
    void start(const Progress& progress) {
        f.engine().prefs().wipe();
        f.engine().prefs().setInt(keys::TotalCoins.name, progress.balance);
        f.engine().prefs().setInt(keys::TutorialDone.name, progress.tutorialDone ? 1 : 0);
        f.engine().prefs().setInt("Cage1", progress.cageBought ? 1 : 0);
        f.engine().prefs().setInt("Cage1_Level", progress.level);
        f.engine().prefs().setInt("Cage1_TotalNo", progress.totalNo);
        restart();
    }
    /// The level built again over the progress stored now, as when the game starts anew.
    void restart() {
        f.load(kLevel);
        f.activate();
        f.step();
    }
    void walkTo(glm::vec3 at) {
        f.object("keeper").setPosition(at);
        f.step(2);
    }

    int stored(const char* key, int fallback = 0) { return f.engine().prefs().getInt(key, fallback); }
    int balance() { return stored(keys::TotalCoins.name, keys::TotalCoins.fallback); }
    std::string text(const char* id) { return f.component<TextLabel>(id).text; }
    bool shown(const char* id) { return f.object(id).activeSelf(); }
    Button& buy() { return f.component<Button>("buy"); }
    ZooShopManager& shop() { return f.component<ZooShopManager>("cageShop"); }
    ZooCageController& cage() { return f.component<ZooCageController>("cage"); }

    /// The panel as a level shows it: title, animals, payment, and the button line.
    void expectPanel(const std::string& title, const std::string& animals, const std::string& pay,
                     const std::string& price, bool on) {
        EXPECT_EQ(text("title"), title);
        EXPECT_EQ(text("animals"), animals);
        EXPECT_EQ(text("pay"), pay);
        EXPECT_EQ(text("buttonPrice"), price);
        EXPECT_EQ(f.component<TextLabel>("buttonPrice").color, on ? kGreen : kRed);
        EXPECT_EQ(buy().interactable, on);
    }

    SceneFixture f;
};

TEST_F(ZooShopTest, OpeningShowsTheCageAtItsLevelAndThePriceOfTheNextAnimal) {
    struct Case {
        const char* name;
        Progress progress;
        const char *title, *animals, *pay, *price;
        bool on;
    };
    const Case cases[] = {
        {"level 0", {.balance = 1000}, "Level 1", "1", "10", "100", true},
        {"a balance equal to the price", {.balance = 100}, "Level 1", "1", "10", "100", true},
        {"one coin short", {.balance = 99}, "Level 1", "1", "10", "100", false},
        {"level 1", {.balance = 250, .level = 1, .totalNo = 1}, "Level 2", "2", "20", "250", true},
        {"level 1, one coin short",
         {.balance = 249, .level = 1, .totalNo = 1},
         "Level 2",
         "2",
         "20",
         "250",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.progress);
        walkTo(kInShop);
        EXPECT_TRUE(shown("panel"));
        expectPanel(c.title, c.animals, c.pay, c.price, c.on);
        EXPECT_TRUE(shown("fixedAnimalNo"));
        EXPECT_TRUE(shown("fixedCoinNo"));
        EXPECT_EQ(shop().upgradeLevel, c.progress.level);
        f.run(0.25f);
        EXPECT_EQ(f.object("frame").localScale(), glm::vec3(1.0f));

        walkTo(kOutside);
        f.run(0.25f);
        EXPECT_FALSE(shown("panel")) << "leaving the area closes the panel";
        EXPECT_TRUE(f.object("cageShop").activeSelf()) << "below Max the shop area stays";
    }
}

TEST_F(ZooShopTest, TwoPurchasesFillTheCageThenTheShopShowsMaxAndGoesAwayForGood) {
    start({.balance = 1000});
    walkTo(kInShop);
    ASSERT_EQ(cage().animalNos, 1);

    EXPECT_TRUE(buy().click());
    EXPECT_EQ(balance(), 900);
    EXPECT_EQ(text("counter"), "900");
    EXPECT_EQ(stored("Cage1_Level"), 1);
    EXPECT_EQ(stored("Cage1_TotalNo"), 1);
    expectPanel("Level 2", "2", "20", "250", true);
    EXPECT_TRUE(shown("a1")) << "the cage shows its second animal";
    EXPECT_FALSE(shown("a2"));
    EXPECT_EQ(cage().animalNos, 2);

    EXPECT_TRUE(buy().click());
    EXPECT_EQ(balance(), 650);
    EXPECT_EQ(stored("Cage1_Level"), 2);
    expectPanel("Max", "3", "30", "Max", false);
    EXPECT_FALSE(shown("fixedAnimalNo"));
    EXPECT_FALSE(shown("fixedCoinNo"));
    EXPECT_TRUE(shown("a2"));
    EXPECT_EQ(cage().animalNos, 3);

    // 650 coins still cover the listed 600, yet nothing more is sold.
    EXPECT_FALSE(buy().click());
    shop().buyButtonClick();
    EXPECT_EQ(balance(), 650);
    EXPECT_EQ(stored("Cage1_Level"), 2);
    EXPECT_EQ(stored("Cage1_TotalNo"), 2);
    expectPanel("Max", "3", "30", "Max", false);

    // Back in while the panel closes: the closing is stopped, and the shop stays.
    walkTo(kOutside);
    f.run(0.1f);
    walkTo(kInShop);
    f.run(0.5f);
    EXPECT_TRUE(shown("panel"));
    EXPECT_TRUE(f.object("cageShop").activeSelf());
    EXPECT_EQ(f.object("frame").localScale(), glm::vec3(1.0f));

    // The close button shuts it, and with it the shop area.
    EXPECT_TRUE(f.component<Button>("close").click());
    f.run(0.25f);
    EXPECT_FALSE(shown("panel"));
    EXPECT_FALSE(f.object("cageShop").activeSelf());

    restart();
    EXPECT_FALSE(f.object("cageShop").activeSelf()) << "at Max the shop is gone from the start";
    EXPECT_EQ(cage().animalNos, 3);
    walkTo(kInShop);
    EXPECT_FALSE(shown("panel"));
    EXPECT_EQ(text("title"), "-");
}

TEST_F(ZooShopTest, OnlyTheKeeperOutsideCagesOpensTheShopOfABoughtCageOnceTheTutorialIsDone) {
    struct Case {
        const char* name;
        Progress progress;
        const char* tag;
        bool throughTheCage; // walks into the cage first, then on into the shop's part of it
        bool opens;
    };
    const Case cases[] = {
        {"the keeper", {}, "Player", false, true},
        {"during the tutorial", {.tutorialDone = false}, "Player", false, false},
        {"from inside the cage", {}, "Player", true, false},
        {"another object", {}, "Visitor", false, false},
        {"a cage not bought", {.cageBought = false}, "Player", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.progress);
        f.object("keeper").tag = c.tag;
        if (c.throughTheCage) {
            walkTo(kInCage);
            walkTo(kInCageAndShop);
        } else {
            walkTo(kInShop);
        }
        EXPECT_EQ(shown("panel"), c.opens);
        EXPECT_EQ(text("title"), c.opens ? "Level 1" : "-");
    }

    // Nor is an animal sold for a cage not bought, even when the purchase is asked for directly.
    start({.cageBought = false});
    shop().buyButtonClick();
    EXPECT_EQ(balance(), 1000);
    EXPECT_EQ(stored("Cage1_Level"), 0);
    EXPECT_EQ(stored("Cage1_TotalNo"), 0);
    EXPECT_EQ(text("buttonPrice"), "-");
}

} // namespace
} // namespace tz
