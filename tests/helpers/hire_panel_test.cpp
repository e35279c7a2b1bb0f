// The helper hire panel: three slots, each for a helper and its pair of cages, bought by a tap on the slot's
// buy button; the zone that opens it. Real buttons bound by name, real trigger volumes, stored settings in
// memory.
#include "helpers/HelperHireUIManager.h"
#include "helpers/HelperScript.h"
#include "platform/button.h"
#include "platform/text_label.h"
#include "support/scene_fixture.h"
#include "support/wallet_objects.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <string>

namespace tz {
namespace {

using test::SceneFixture;

/// One slot of the panel, its helper and its pair of cages, as level objects.
std::string slotObjects(int n, int x) {
    // The number ties the slot together: buy1, price1, lock1 and upgrade1 are the ids that the
    // hire object in kLevel refers to, and the same number is the argument its buy button passes
    // to buyBtnClick.
    const std::string i = std::to_string(n);
    // The text ends in a comma, so slots can be joined but another object has to follow the last
    // one; in kLevel that is the close button. The lock comes after the buy button, at the same
    // place and larger (220 x 140 over 200 x 120), so while it is shown it covers the button.
    return R"({"id": "slot)" + i + R"(", "position": [)" + std::to_string(x) + R"(, 0, 0], "children": [
        {"id": "buy)" +
           i + R"(", "name": "Buy)" + i + R"(",
         "components": [{"type": "Image", "size": [200, 120]},
                        {"type": "Button", "onClickTarget": "hire", "onClickMethod": "buyBtnClick",
                         "argument": "Int", "onClickInt": )" +
           i + R"(}],
         "children": [{"id": "price)" +
           i + R"(", "components": [{"type": "TextLabel"}]}]},
        {"id": "lock)" +
           i + R"(", "components": [{"type": "Image", "size": [220, 140]}, {"type": "Button"}]},
        {"id": "upgrade)" +
           i + R"(", "active": false}]},)";
}

// Builds both cages, the helper and its upgrade area for one slot, again with a trailing comma.
// The area starts switched off, so a test that sees it shown knows the hire did it. The helper is
// not switched off here, although the tests expect an unhired one to be hidden.
std::string helperObjects(int n) {
    const std::string i = std::to_string(n);
    return R"({"id": "cage)" + i + R"(a", "name": "Cage)" + i +
           R"(a", "components": [{"type": "ZooCageController"}]},
      {"id": "cage)" +
           i + R"(b", "name": "Cage)" + i + R"(b", "components": [{"type": "ZooCageController"}]},
      {"id": "helper)" +
           i + R"(", "name": "Helper)" + i + R"(", "tag": "Helper",
       "components": [{"type": "CapsuleCollider"}, {"type": "NavAgent"},
                      {"type": "HelperScript", "zooCage": ["cage)" +
           i + R"(a", "cage)" + i + R"(b"],
                       "startPos": "helper)" +
           i + R"(", "shopUpdateArea": "area)" + i + R"("}]},
      {"id": "area)" +
           i + R"(", "active": false},)";
}

// Prices 300, 500 and 800; the panel starts hidden and opens in the zone around the origin.
const std::string kLevel = std::string(R"({"objects": [)") + test::kWalletObjects + helperObjects(1) +
                           helperObjects(2) + helperObjects(3) + R"(
    {"id": "keeper", "tag": "Player", "position": [-10, 0, 0],
     "components": [{"type": "Rigidbody", "kind": "Kinematic"}, {"type": "BoxCollider"},
                    {"type": "PlayerManager"}]},
    {"id": "zone", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4]},
                                  {"type": "HelperShopUpdateUI", "shopPanelBg": "panel"}]},
    {"id": "ui", "components": [{"type": "Canvas"}], "children": [
      {"id": "panel", "active": false, "children": [)" +
                           slotObjects(1, -300) + slotObjects(2, 0) + slotObjects(3, 300) + R"(
        {"id": "close", "name": "Close", "position": [0, 300, 0],
         "components": [{"type": "Image", "size": [100, 100]},
                        {"type": "Button", "onClickTarget": "hire", "onClickMethod": "closeBtnClick",
                         "argument": "Object", "onClickObject": "panel"}]}]}]},
    {"id": "hire", "components": [{"type": "HelperHireUIManager", "shopBg": "panel",
      "helperScript_1": "helper1", "helperScript_1_UpgradeBtn": "upgrade1", "zooCageName_1": "Cage1a",
      "zooCageName_2": "Cage1b", "helperScript_1_lockBtn": "lock1", "price": 300, "priceHelperText": "price1",
      "priceBtn": "buy1",
      "helperScript_2": "helper2", "helperScript_2_UpgradeBtn": "upgrade2", "zooCageName_3": "Cage2a",
      "zooCageName_4": "Cage2b", "helperScript_2_lockBtn": "lock2", "price_1": 500, "priceHelperText_1": "price2",
      "priceBtn_1": "buy2",
      "helperScript_3": "helper3", "helperScript_3_UpgradeBtn": "upgrade3", "zooCageName_5": "Cage3a",
      "zooCageName_6": "Cage3b", "helperScript_3_lockBtn": "lock3", "price_2": 800, "priceHelperText_2": "price3",
      "priceBtn_2": "buy3"}]}
  ]
})";

// Label colours are compared exactly with these: green for a price the coins cover, red for one
// they do not.
constexpr glm::vec4 kGreen{0, 1, 0, 1};
constexpr glm::vec4 kRed{1, 0, 0, 1};

// Starts each test with the keeper outside the zone, the panel shut and enough coins for any one
// helper but not for all three.
class HirePanelTest : public testing::Test {
  protected:
    HirePanelTest() {
        f.load(kLevel);
        Prefs& p = f.engine().prefs();
        p.setInt("TutorialDone", 1);
        // 1000 covers each price by itself. After a hire at 300 the 700 left still cover 500 but
        // not 800, so one purchase is enough to turn a price red.
        p.setInt("TotalCoins", 1000);
        p.setInt("Cage1b", 1); // one cage of slot 1's pair and one of slot 2's: slot 3 stays locked
        p.setInt("Cage2a", 1);
        // The settings are stored before activation, so whatever the components read as they start
        // is already there.
        f.activate();
        f.step();
    }

    Prefs& prefs() { return f.engine().prefs(); }
    // Reads the object's own flag, not that of its parents, so a lock can count as shown inside a
    // hidden panel. Tests therefore check the panel separately.
    bool shown(const std::string& id) { return f.object(id).activeSelf(); }
    glm::vec4 colour(const std::string& id) { return f.component<TextLabel>(id).color; }
    // Places the keeper instead of moving him along a path, then runs two steps, because the zone
    // can only notice him while frames run. The zone reaches 2 units from the origin, so x = -10
    // is well outside it.
    void walkKeeperTo(glm::vec3 at) {
        f.object("keeper").setPosition(at);
        f.step(2);
    }

    SceneFixture f;
};

TEST_F(HirePanelTest, TheZoneOpensThePanelWithLocksAndPricesAndTheCloseButtonShrinksItAway) {
    EXPECT_FALSE(shown("panel"));
    walkKeeperTo({0, 0, 0});
    ASSERT_TRUE(shown("panel"));
    // Either cage of a pair is enough to unlock: slot 1 has only its second cage bought and slot 2
    // only its first.
    EXPECT_FALSE(shown("lock1"));
    EXPECT_FALSE(shown("lock2"));
    EXPECT_TRUE(shown("lock3")) << "neither cage of slot 3's pair is bought";
    // Slot 3 is green although it is locked: the colour follows the coins (1000 against 800), not
    // the lock.
    for (const char* id : {"price1", "price2", "price3"})
        EXPECT_EQ(colour(id), kGreen) << id;
    // The level gives the label no text, so the number must come from price_2 of the hire
    // component.
    EXPECT_EQ(f.component<TextLabel>("price3").text, "800");

    ASSERT_TRUE(clickButtonOn(f.scene(), "Close"));
    // Closing is animated, so the panel is checked only after 0.4 s.
    f.run(0.4f);
    EXPECT_FALSE(shown("panel"));
    EXPECT_EQ(f.object("panel").localScale(), glm::vec3(1.0f)) << "full size again for the next opening";

    // The close button leaves the keeper standing in the zone; he has to go out and come back in
    // to open the panel again.
    walkKeeperTo({-10, 0, 0});
    walkKeeperTo({0, 0, 0});
    EXPECT_TRUE(shown("panel"));
    walkKeeperTo({-10, 0, 0});
    EXPECT_FALSE(shown("panel")) << "leaving the zone hides it at once";
}

TEST_F(HirePanelTest, AHireChargesOnceStoresTheHelperAndRefreshesEverySlot) {
    // A spot inside the zone whose x, y and z all differ, so that coordinates stored under the
    // wrong key would show.
    walkKeeperTo({1, 0, 0.5f});
    const glm::vec3 keeperAt = f.object("keeper").position();
    ASSERT_TRUE(clickButtonOn(f.scene(), "Buy1"));

    // 1000 - 300 = 700.
    EXPECT_EQ(prefs().getInt("TotalCoins", 0), 700);
    EXPECT_EQ(prefs().getInt("Helper1", 0), 1);
    EXPECT_EQ(glm::vec3(prefs().getFloat("Helper1_x"), prefs().getFloat("Helper1_y"),
                        prefs().getFloat("Helper1_z")),
              keeperAt);
    EXPECT_TRUE(shown("helper1"));
    EXPECT_TRUE(shown("area1")) << "its upgrade area";
    EXPECT_TRUE(shown("upgrade1")) << "the slot's upgrade button, at once";
    EXPECT_FALSE(shown("upgrade2"));
    EXPECT_EQ(colour("price1"), kGreen);
    EXPECT_EQ(colour("price2"), kGreen);
    EXPECT_EQ(colour("price3"), kRed) << "700 left does not cover 800";
    EXPECT_FALSE(f.component<Button>("buy3").interactable);

    // A second tap on the hired slot changes nothing, wherever the keeper stands now.
    f.object("keeper").setPosition({-1, 0, -1});
    // The result of the click is ignored, since it does not matter whether the button refuses it
    // or the handler does. A second hire would leave 400 coins and store x = -1 instead of 1.
    clickButtonOn(f.scene(), "Buy1");
    EXPECT_EQ(prefs().getInt("TotalCoins", 0), 700);
    EXPECT_EQ(prefs().getFloat("Helper1_x"), keeperAt.x);
}

TEST_F(HirePanelTest, ALockedSlotCannotBeBought) {
    // Far more than the price of 800, so that only the lock can stop the sale.
    prefs().setInt("TotalCoins", 5000);
    walkKeeperTo({0, 0, 0});
    ASSERT_TRUE(shown("lock3"));
    // A tap where the slot's button lies lands on its lock.
    const glm::vec3 at = f.object("buy3").position();
    pressButtonAt(f.scene(), {at.x, at.y});
    clickButtonOn(f.scene(), "Buy3"); // and the button pressed by name
    EXPECT_EQ(prefs().getInt("TotalCoins", 0), 5000);
    EXPECT_EQ(prefs().getInt("Helper3", 0), 0);
    EXPECT_FALSE(shown("helper3"));

    // Once a cage of the pair is bought the lock goes at the next opening, and the slot sells.
    prefs().setInt("Cage3a", 1);
    walkKeeperTo({-10, 0, 0});
    walkKeeperTo({0, 0, 0});
    EXPECT_FALSE(shown("lock3"));
    pressButtonAt(f.scene(), {at.x, at.y});
    // 5000 - 800 = 4200, from a tap at the very point that hit the lock before.
    EXPECT_EQ(prefs().getInt("TotalCoins", 0), 4200);
    EXPECT_EQ(prefs().getInt("Helper3", 0), 1);
}

TEST_F(HirePanelTest, TheZoneWaitsForTheTutorial) {
    // The fixture has already started the level with the tutorial done, so this passes only if the
    // zone reads the setting when the keeper enters, not once at the start.
    prefs().setInt("TutorialDone", 0);
    walkKeeperTo({0, 0, 0});
    EXPECT_FALSE(shown("panel"));
}

} // namespace
} // namespace tz
