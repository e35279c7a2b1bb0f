// The rules shared by the shop panels: a price against the stored balance, upgrade lines by level, and the
// panel's frame growing when it opens and shrinking before it hides when it closes, over real frames.
#include "economy/ShopPanel.h"
#include "frame/StoredKeys.h"
#include "platform/easing.h"
#include "support/scene_fixture.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tz {
namespace {

using test::SceneFixture;

// A hidden panel whose frame holds a price line: its label and its buy button.
constexpr const char* kLevel = R"({
  "objects": [
    {"id": "canvas", "components": [{"type": "Canvas"}],
     "children": [
       {"id": "panel", "active": false,
        "children": [
          {"id": "frame", "scale": [0.5, 0.5, 0.5],
           "children": [
             {"id": "price", "components": [{"type": "TextLabel", "text": "-"}]},
             {"id": "buy", "components": [{"type": "Button"}]}]}]}]}
  ]
})";

constexpr glm::vec4 kGreen{0, 1, 0, 1};
constexpr glm::vec4 kRed{1, 0, 0, 1};
constexpr glm::vec4 kWhite{1, 1, 1, 1};
constexpr const char* kUnset = "?";

class ShopPanelTest : public testing::Test {
  protected:
    // Each test starts with the panel hidden, its frame at half size and no stored balance.
    ShopPanelTest() {
        f.load(kLevel);
        f.engine().prefs().wipe();
        f.activate();
        f.step();
    }

    /// Stores `total` as the balance; none removes it, so that the default of 400 counts.
    void storeBalance(std::optional<int> total) {
        f.engine().prefs().wipe();
        if (total)
            f.engine().prefs().setInt(keys::TotalCoins.name, *total);
    }
    // Panel, frame, label and button are looked up by id even while the panel is inactive, as it
    // is at the start.
    TextLabel& label() { return f.component<TextLabel>("price"); }
    Button& button() { return f.component<Button>("buy"); }
    GameObject& panel() { return f.object("panel"); }
    GameObject& frame() { return f.object("frame"); }
    /// Puts the line in a state no rule leaves it in, so that each case shows what it changes.
    void scrambleLine(bool interactable) {
        // Moved in: GCC 12 warns falsely (-Wrestrict) when a short literal is assigned here.
        label().text = std::string(kUnset);

        // White is neither of the two colours a rule sets, so a colour left alone cannot pass for
        // one that was applied.
        label().color = kWhite;
        button().interactable = interactable;
    }
    // Text, colour and button are checked together because they must agree: green goes with a
    // button that can be pressed, red with one that cannot.
    void expectLine(const std::string& text, bool on) {
        EXPECT_EQ(label().text, text);
        EXPECT_EQ(label().color, on ? kGreen : kRed);
        EXPECT_EQ(button().interactable, on);
    }
    void expectScale(float s) {
        const glm::vec3 scale = frame().localScale();
        EXPECT_NEAR(scale.x, s, 1e-5f);
        EXPECT_NEAR(scale.y, s, 1e-5f);
        EXPECT_NEAR(scale.z, s, 1e-5f);
    }

    SceneFixture f;
};

TEST_F(ShopPanelTest, APriceIsAffordableWhileTheStoredBalanceMinusItIsNotBelowZero) {
    // Taking 1 from the lowest int does not fit in an int. If it wrapped round, the result would
    // be a large positive number and the price would look affordable.
    constexpr int kLowest = std::numeric_limits<int>::min();
    struct Case {
        std::optional<int> balance;
        int price;
        bool affordable;
    };
    // A balance equal to the price is enough, since 250 - 250 is 0. A balance of -20 cannot even
    // pay a price of 0, because the difference is still negative.
    const Case cases[] = {
        {std::nullopt, 400, true}, {std::nullopt, 401, false}, {250, 249, true},
        {250, 250, true},          {250, 251, false},          {0, 0, true},
        {-20, 0, false},           {kLowest, 1, false},
    };
    // The balance is stored anew between cases and never reloaded: each check reads it afresh.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.balance.value_or(400) << " coins, price " << c.price);
        storeBalance(c.balance);
        // The button starts opposite to the expected result, so the check fails if showPrice
        // leaves it alone.
        scrambleLine(!c.affordable);
        EXPECT_EQ(affordable(c.price), c.affordable);
        showPrice(&label(), &button(), c.price);
        expectLine(std::to_string(c.price), c.affordable);
    }
}

TEST_F(ShopPanelTest, AnUpgradeLineShowsThePriceOfItsLevelOrMaxAtTheTop) {
    const std::vector<int> prices{150, 300, 600};
    struct Case {
        const char* name;
        int balance;
        std::vector<int> prices;
        int level;
        std::optional<std::string> shown; // none: the line is left as it is
        bool on;
    };
    // The level picks the price by index: 150 at level 0 and 300 at level 1. From level 2 on the
    // line reads "Max" and cannot be bought whatever the balance, so the third price, 600, is
    // never shown. A negative level changes nothing, and neither does a list of two prices, even
    // at level 0 where a price exists.
    const Case cases[] = {
        {"level 0", 150, prices, 0, "150", true},
        {"level 0, short of coins", 149, prices, 0, "150", false},
        {"level 1", 300, prices, 1, "300", true},
        {"level 1, short of coins", 299, prices, 1, "300", false},
        {"level 2", 100000, prices, 2, "Max", false},
        {"past level 2", 100000, prices, 3, "Max", false},
        {"a negative level", 100000, prices, -1, std::nullopt, false},
        {"two prices only", 100000, {150, 300}, 0, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeBalance(c.balance);
        // For the cases that leave the line alone `on` is false, so the button starts enabled and
        // must still be enabled afterwards.
        scrambleLine(!c.on);
        showUpgrade(&label(), &button(), c.prices, c.level);
        if (c.shown) {
            expectLine(*c.shown, c.on);
        } else {
            EXPECT_EQ(label().text, kUnset);
            EXPECT_EQ(label().color, kWhite);
            EXPECT_EQ(button().interactable, !c.on);
        }
    }
}

TEST_F(ShopPanelTest, OpeningGrowsTheFrameAndClosingShrinksItThenHidesThePanel) {
    struct Case {
        const char* name;
        bool open;
        float from, to;
    };
    const Case cases[] = {{"open", true, 0.5f, 1.0f}, {"close", false, 1.0f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening starts from a hidden panel and closing from a shown one, so in both cases the
        // final state has to be brought about by the call.
        panel().setActive(!c.open);
        frame().setLocalScale(glm::vec3(c.from));
        const double start = f.scene().time();
        // Adds 1 if the panel is already hidden when the callback runs and 100 if it is still
        // shown. A final value of 1 therefore proves both a single call and the right order.
        int afterHiding = 0; // runs, and sees the panel hidden, when a closing ends
        if (c.open)
            openPanel(&panel(), &frame());
        else
            closePanel(&panel(), &frame(), [&] { afterHiding += panel().activeSelf() ? 100 : 1; });
        EXPECT_TRUE(panel().activeSelf()) << "shown while the frame moves";

        f.step(3);
        // The move lasts 0.25 s, and the expected size follows its easing curve: opening goes from
        // 0.5 towards 1 by the eased share of the time elapsed.
        const float progress = static_cast<float>((f.scene().time() - start) / 0.25);
        expectScale(c.from + (c.to - c.from) * ease(Ease::InOutBounce, progress));

        // 3 + 11 makes 14 frames, and the move ends with the fifteenth.
        f.step(11);
        EXPECT_TRUE(panel().activeSelf()) << "one frame before the end";
        EXPECT_EQ(afterHiding, 0);
        f.step();
        expectScale(c.to);
        EXPECT_EQ(panel().activeSelf(), c.open);
        // Runs on well past the end to show that the size stays put and the callback is not called
        // again.
        f.run(0.5f);
        expectScale(c.to);
        EXPECT_EQ(panel().activeSelf(), c.open);
        EXPECT_EQ(afterHiding, c.open ? 0 : 1);
    }
}

TEST_F(ShopPanelTest, OpeningAPanelThatIsClosingKeepsItShown) {
    openPanel(&panel(), &frame());
    // Lets the first opening finish, so that the closing starts from full size.
    f.run(0.25f);
    bool afterHiding = false;
    closePanel(&panel(), &frame(), [&] { afterHiding = true; });
    // Only 0.1 s of the closing's 0.25 s has passed when the panel is opened again.
    f.run(0.1f);
    openPanel(&panel(), &frame());
    // Long enough for the stopped closing to have hidden the panel, had it still been running, and
    // for the second opening to reach full size.
    f.run(0.5f);
    EXPECT_TRUE(panel().activeSelf());
    expectScale(1.0f);
    EXPECT_FALSE(afterHiding) << "the closing was stopped before its end";
}

TEST_F(ShopPanelTest, MissingReferencesAreSkipped) {
    // With 100 coins both the price of 200 and the first upgrade price of 150 are out of reach.
    // The button starts enabled, so it is visible which call turns it off.
    storeBalance(100);
    scrambleLine(true);
    showPrice(&label(), nullptr, 200);
    EXPECT_EQ(label().text, "200");
    EXPECT_EQ(label().color, kRed);
    EXPECT_TRUE(button().interactable) << "untouched";
    showUpgrade(nullptr, &button(), std::vector<int>{150, 300, 600}, 0);
    EXPECT_FALSE(button().interactable);
    EXPECT_EQ(label().text, "200") << "untouched";
    showPrice(nullptr, nullptr, 5);

    // The frame still grows when no panel is given, even though the panel above it is hidden and
    // stays so.
    openPanel(nullptr, &frame());
    f.run(0.25f);
    expectScale(1.0f);
    EXPECT_FALSE(panel().activeSelf());
    openPanel(&panel(), nullptr);
    EXPECT_TRUE(panel().activeSelf());
    bool afterHiding = false;
    // Without a frame there is no move to wait for, so the callback has run by the time the call
    // returns.
    closePanel(&panel(), nullptr, [&] { afterHiding = true; });
    EXPECT_FALSE(panel().activeSelf()) << "with no frame to shrink it hides at once";
    EXPECT_TRUE(afterHiding);
    closePanel(nullptr, &frame());
    f.run(0.25f);
    expectScale(0.5f);
    // With nothing to show or move, these calls only have to return.
    closePanel(nullptr, nullptr);
    openPanel(nullptr, nullptr);
}

} // namespace
} // namespace tz
