// A hired helper at work on a real navmesh with real physics: it walks to the dung of its two cages, takes
// it by touching it, empties its bag into the cage's dustbin and rests when both cages are clean. Its
// upgrade shop raises its speed and capacity with effect at once.
#include "helpers/HelperScript.h"
#include "helpers/HelperShopUpgrade.h"
#include "platform/collider.h"
#include "platform/nav_agent.h"
#include "platform/scene.h"
#include "platform/text_label.h"
#include "platform/timers.h"
#include "support/scene_fixture.h"
#include "support/wallet_objects.h"
#include "zoo/ZooCageController.h"

#include <functional>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tz {
namespace {

using test::SceneFixture;

// Two cages side by side (triggers on layer 8, which the vacuum's and the dung's layer 10 ignores), each with
// its dustbin's trigger in a corner; the rest spot lies south of them. The helper "HelperA" is stored where
// the rest spot is. Its upgrade shop sells speed at 100, 200 and capacity at 150, 300.
const std::string kLevel = std::string(R"({
  "settings": {"physics": {"ignoreLayers": [[8, 10]]}},
  "objects": [)") + test::kWalletObjects +
                           R"(
    {"id": "ground", "position": [0, -0.5, 0],
     "components": [{"type": "NavSurface", "size": [40, 1, 40]}, {"type": "BoxCollider", "size": [40, 1, 40]}]},
    {"id": "cageA", "name": "CageA", "tag": "Zoo", "layer": 8, "position": [-6, 0, 0],
     "components": [{"type": "BoxCollider", "isTrigger": true, "size": [8, 3, 8], "center": [0, 1.5, 0]},
                    {"type": "ZooCageController", "dungHolder": "holderA", "dustBin": "binA"}],
     "children": [{"id": "holderA"},
                  {"id": "binA", "tag": "DustBin", "position": [-3, 0, -3],
                   "components": [{"type": "BoxCollider", "isTrigger": true, "size": [1.6, 2, 1.6],
                                   "center": [0, 1, 0]}]}]},
    {"id": "cageB", "name": "CageB", "tag": "Zoo", "layer": 8, "position": [6, 0, 0],
     "components": [{"type": "BoxCollider", "isTrigger": true, "size": [8, 3, 8], "center": [0, 1.5, 0]},
                    {"type": "ZooCageController", "dungHolder": "holderB", "dustBin": "binB"}],
     "children": [{"id": "holderB"},
                  {"id": "binB", "tag": "DustBin", "position": [3, 0, -3],
                   "components": [{"type": "BoxCollider", "isTrigger": true, "size": [1.6, 2, 1.6],
                                   "center": [0, 1, 0]}]}]},
    {"id": "dungTemplate", "tag": "Dung", "layer": 10, "active": false,
     "components": [{"type": "Rigidbody", "kind": "Kinematic"},
                    {"type": "BoxCollider", "size": [0.36, 0.34, 0.36], "center": [0, 0.17, 0]},
                    {"type": "NamedAnimation", "enabled": false, "clip": "Wobble"}]},
    {"id": "rest", "position": [0, 0, -9]},
    {"id": "keeperStack", "position": [15, 1, 15]},
    {"id": "helper", "name": "HelperA", "tag": "Helper",
     "components": [
       {"type": "Rigidbody", "kind": "Kinematic"},
       {"type": "CapsuleCollider", "radius": 0.35, "height": 1.8, "center": [0, 0.9, 0]},
       {"type": "NavAgent", "radius": 0.35},
       {"type": "Animator", "rig": "Helper", "layerWeights": [1, 0]},
       {"type": "HelperScript", "zooCage": ["cageA", "cageB"], "startPos": "rest",
        "vaccumeCleaner": "vacuumModel", "vaccumeCleanerCollider": "vacuum", "priceText": "count",
        "poopBag": "bag", "poopBagStackText": "bagText", "poopBagTextBg": "bagTextBg",
        "CharacterAnimator": "helper", "poopStackParent": "stack", "poopStackYOffset": 0.3}],
     "children": [
       {"id": "vacuum", "layer": 10, "position": [0, 0.3, 0.7],
        "components": [{"type": "BoxCollider", "enabled": false, "size": [1.2, 0.6, 1.2]}]},
       {"id": "vacuumModel", "active": false},
       {"id": "bag", "active": false},
       {"id": "bagTextBg", "active": false},
       {"id": "bagText", "components": [{"type": "TextLabel"}]},
       {"id": "count", "components": [{"type": "TextLabel"}]},
       {"id": "stack", "position": [0, 1.5, -0.4]}]},
    {"id": "upgradePanel", "components": [
       {"type": "HelperShopUpgrade", "helper": "helper", "shopPanel": "upgradePanel", "shopPanelBg": "upgradePanel",
        "currentSpeedText": "speedText", "currentSpeedPrice": "speedPrice", "speedBuyButton": "speedBuy",
        "speedUpgradeLevelPrice": [100, 200, 0], "currentPoopText": "poopText", "currentPoopPrice": "poopPrice",
        "poopBuyButton": "poopBuy", "poopUpgradeLevelPrice": [150, 300, 0]}],
     "children": [
       {"id": "speedText", "components": [{"type": "TextLabel"}]},
       {"id": "speedPrice", "components": [{"type": "TextLabel"}]},
       {"id": "speedBuy", "components": [{"type": "Button"}]},
       {"id": "poopText", "components": [{"type": "TextLabel"}]},
       {"id": "poopPrice", "components": [{"type": "TextLabel"}]},
       {"id": "poopBuy", "components": [{"type": "Button"}]}]}
  ]
})";

// Must match the position of the "rest" object in the level: start() stores it as the helper's
// saved place, and the resting test measures the helper's distance from it.
constexpr glm::vec3 kRest{0.0f, 0.0f, -9.0f};
/// Dung spots inside cage A, spread so that the helper walks between them.
const std::vector<glm::vec3> kSpotsA = {{-8, 0, 2},        {-4.5f, 0, 2}, {-4, 0, -1},
                                        {-7.5f, 0, -1.5f}, {-6, 0, 0.5f}, {-8, 0, -0.5f}};

// Each test calls start() or loads the level itself, and the table tests load it again for every
// case. Components are therefore looked up by id on each call instead of being kept in members,
// where a reload would leave them stale.
class HelperWorkTest : public testing::Test {
  protected:
    /// Starts the level with the helper hired at its rest spot, both cages bought.
    void start(int capacity = 0, bool secondCageBought = true) {
        // The order matters. The preferences go in after the level is loaded and before it is
        // activated, because the helper already reads its stored position on activation. The
        // single step at the end then runs the start phase, so tests begin with a helper that has
        // made its first choice.
        f.load(kLevel);
        Prefs& p = f.engine().prefs();
        p.setInt("TotalCoins", 1000);
        p.setInt("HelperA", 1);
        p.setFloat("HelperA_x", kRest.x);
        p.setFloat("HelperA_y", kRest.y);
        p.setFloat("HelperA_z", kRest.z);
        p.setInt("CageA", 1);
        // Written as 0 rather than left out, so that a second start() in the same test overwrites
        // the value of the case before.
        p.setInt("CageB", secondCageBought ? 1 : 0);
        // Zero leaves the key unset and the helper falls back to its default of 5, which the bag
        // label "5 / 5" relies on.
        if (capacity > 0)
            p.setInt("HelperA_MaxDung", capacity);
        f.activate();
        f.step();
    }

    HelperScript& helper() { return f.component<HelperScript>("helper"); }
    ZooCageController& cage(const char* id) { return f.component<ZooCageController>(id); }
    glm::vec3 helperAt() { return f.object("helper").position(); }

    // Puts a piece into a cage the way an animal would: under the cage's holder and in its list.
    // Both are needed, since the helper chooses its work from the list and the tests check the
    // parent to see who holds the piece.
    GameObject& drop(const char* cageId, glm::vec3 at) {
        // The fifth character of the id picks the holder, so "cageA" gives "holderA". An id of
        // another shape would name no object of this level.
        const std::string holder = std::string("holder") + cageId[4];
        GameObject* piece = f.scene().instantiate(f.object("dungTemplate"), &f.object(holder));
        // The template is inactive, so the copy gets its place before it is switched on and its
        // collider does not appear anywhere else first.
        piece->setPosition(at);
        piece->setActive(true);
        cage(cageId).addDung(piece);
        return *piece;
    }

    /// Steps until `done` holds, at most `seconds` of game time; whether it came to hold.
    bool runUntil(const std::function<bool()>& done, float seconds = 60.0f) {
        // The limit is game time, not wall time, so a slow machine does not change the outcome.
        // The condition is tested before the clock: one that already holds costs no step, and one
        // that comes true on the last step still counts.
        const double until = f.scene().time() + seconds;
        while (!done()) {
            if (f.scene().time() > until)
                return false;
            f.step();
        }
        return true;
    }

    SceneFixture f;
};

// Follows one load from the first touch to the bin. With 6 drops the bag fills at 5 and one piece
// stays listed; with 2 drops the list runs empty at 2 of 5. Either reason must send the helper to
// the bin.
TEST_F(HelperWorkTest, AFullBagOrACleanCageSendsTheHelperToTheDustbinWithWhatItCarries) {
    const struct {
        const char* name;
        int drops;
        int taken;
    } cases[] = {
        {"capacity 5: the fifth dung fills the bag", 6, 5},
        {"the last dung of the cage, the bag part-filled", 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        for (int i = 0; i < c.drops; ++i)
            drop("cageA", kSpotsA[static_cast<std::size_t>(i)]);
        // Stops on the very step that takes the last piece, so the checks below prove that the bin
        // is chosen at the touch itself and not at some later look.
        ASSERT_TRUE(runUntil([&] { return helper().collectedDungNo == c.taken; }));
        EXPECT_EQ(helper().path.get(), &f.object("binA"));
        EXPECT_EQ(helper().zooController.get(), &cage("cageA"));
        EXPECT_EQ(cage("cageA").animalDungList.size(), static_cast<std::size_t>(c.drops - c.taken));
        EXPECT_EQ(f.object("stack").childCount(), c.taken);
        EXPECT_EQ(f.component<TextLabel>("count").text, std::to_string(c.taken));
        EXPECT_EQ(f.component<TextLabel>("bagText").text, std::to_string(c.taken) + " / 5");

        if (c.drops > c.taken) {
            // The piece left over touches the full helper: it stays where it lies, listed.
            GameObject& left = *cage("cageA").animalDungList.front();
            // Moving the piece onto the helper forces the contact instead of hoping for one on the
            // way. Three steps give physics time to report it while the helper is still far from
            // finished with its walk.
            left.setPosition(helperAt());
            f.step(3);
            EXPECT_EQ(helper().collectedDungNo, c.taken);
            EXPECT_EQ(left.parent(), &f.object("holderA"));
            EXPECT_EQ(helper().path.get(), &f.object("binA"));
        }

        // Collected while the pieces still hang on the stack. A Ref turns false once its object is
        // destroyed, where a plain pointer would dangle, so the last check can ask whether each
        // piece is gone.
        std::vector<Ref<GameObject>> carried;
        carried.reserve(static_cast<std::size_t>(c.taken));
        for (GameObject* piece : f.object("stack").children())
            carried.emplace_back(piece);
        ASSERT_TRUE(runUntil([&] { return helper().collectedDungNo == 0; }));
        EXPECT_EQ(helper().stackPoopPos, glm::vec3(0.0f));
        EXPECT_EQ(f.component<TextLabel>("count").text, "0");
        // The count drops to 0 as soon as the bag is emptied, but the pieces are still in flight
        // then. One second lets them arrive and be destroyed.
        f.run(1.0f);
        for (const Ref<GameObject>& piece : carried)
            EXPECT_FALSE(piece) << "the emptied pieces flew into the bin and are gone";
    }
}

TEST_F(HelperWorkTest, TheBinWithAnEmptyBagChangesNothing) {
    start();
    f.run(0.5f);
    ASSERT_TRUE(helper().isExit) << "clean cages: the helper rests";
    // The number of pending timers serves as a witness: emptying a bag that holds nothing must not
    // schedule anything. Half a second plus three steps is well short of the 5 s look, so the
    // helper's own timer does not disturb the comparison.
    const double pendingBefore = static_cast<double>(f.scene().timers().size());
    f.object("helper").setPosition(f.object("binA").position());
    f.step(3);
    EXPECT_EQ(helper().collectedDungNo, 0);
    EXPECT_TRUE(helper().isExit);
    EXPECT_EQ(helper().path.get(), &f.object("rest"));
    EXPECT_EQ(static_cast<double>(f.scene().timers().size()), pendingBefore);
}

TEST_F(HelperWorkTest, ADungTakenByTheKeeperHoldsTheHelperThereUntilItIsDestroyed) {
    start();
    const glm::vec3 spot = kSpotsA[0];
    GameObject& piece = drop("cageA", spot);
    // The cages were clean at the start, so the helper may notice the piece only at its next look,
    // up to 5 s later. Ten seconds leaves room for that.
    ASSERT_TRUE(runUntil([&] { return helper().path.get() == &piece; }, 10.0f));

    // The keeper's vacuum takes it: out of the cage's list and onto the keeper's back, far away.
    piece.getComponent<BoxCollider>()->setEnabled(false);
    // The collider goes off first so that the helper cannot take the piece by touch. After that
    // the list no longer names it, yet the helper still holds it as its destination and makes no
    // new choice while it exists.
    cage("cageA").removeDung(&piece);
    piece.setParent(&f.object("keeperStack"), false);
    f.run(20.0f);
    EXPECT_FALSE(helper().isExit);
    EXPECT_EQ(helper().path.get(), &piece);
    // The stack stands at (15, 1, 15), so a helper that followed the moved piece would end up far
    // outside this distance.
    EXPECT_LT(glm::distance(helperAt(), spot), 1.5f) << "it stands where the dung was";

    f.scene().destroy(&piece);
    // One step carries out the destruction and the next lets the helper find its destination gone
    // and choose again.
    f.step(2);
    EXPECT_TRUE(helper().isExit) << "both cages clean: it chooses to rest";
    EXPECT_EQ(helper().path.get(), &f.object("rest"));
}

// The index of the current cage is forced back to the first cage while the second is not bought.
TEST_F(HelperWorkTest, ALockedSecondCageSendsEveryChoiceToTheFirst) {
    const struct {
        bool secondBought;
        int indexAfter;
    } cases[] = {{false, 0}, {true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondBought ? "second cage bought" : "second cage locked");
        start(0, c.secondBought);
        drop("cageA", kSpotsA[0]);
        for (int choice = 0; choice < 3; ++choice) {
            // Set again before each choice, because the choice may change it. From 1 it falls to 0
            // while the second cage is locked and stays 1 once it is bought, even though the dung
            // lies in the first.
            helper().zooCageNo = 1;
            helper().checkingDunkStatus();
            EXPECT_EQ(helper().zooCageNo, c.indexAfter);
            // The choices come about 0, 1 and 2 s after the start. At speed 4 the helper has
            // walked 8 of the roughly 13.6 units to the dung by the last one, so all three see the
            // same dirty cage.
            f.run(1.0f);
        }
    }
}

TEST_F(HelperWorkTest, ARestingHelperKeepsOneLookForWorkPending) {
    start();
    // Three minutes hold about 36 looks at one every 5 s. If each look scheduled another without
    // replacing itself, the timer count below would show the pile.
    f.run(180.0f);
    EXPECT_TRUE(helper().isExit);
    EXPECT_LT(glm::distance(helperAt(), kRest), 1.0f);
    EXPECT_FLOAT_EQ(f.component<Animator>("helper").getFloat("PlanarSpeed"), 0.0f) << "the resting pose";
    EXPECT_TRUE(helper().isInvoking("checkingDunkStatus"));
    EXPECT_EQ(f.scene().timers().size(), 1u) << "the helper's repeating look is the level's only timer";

    // Dung in the second cage: the next look (every 5 s) finds it and stops looking.
    drop("cageB", {6, 0, 2});
    // A little more than one interval, so one look falls inside it wherever the timer stood when
    // the dung was dropped.
    f.run(5.5f);
    EXPECT_FALSE(helper().isExit);
    EXPECT_FALSE(helper().isInvoking("checkingDunkStatus"));
    EXPECT_EQ(helper().zooController.get(), &cage("cageB"));
}

// Does without start(), which would step before the position could be checked between creation and
// start.
TEST_F(HelperWorkTest, TheStoredPositionPlacesTheHelperWhenCreatedAndStarted) {
    const struct {
        const char* name;
        bool hired;
    } cases[] = {{"hired", true}, {"not hired: placed, then switched off", false}};
    constexpr glm::vec3 kStored{3.0f, 0.0f, -12.0f};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.load(kLevel);
        Prefs& p = f.engine().prefs();
        // Clears whatever the case before left, so that the four values below are all the helper
        // can read.
        p.wipe();
        p.setInt("HelperA", c.hired ? 1 : 0);
        p.setFloat("HelperA_x", kStored.x);
        p.setFloat("HelperA_y", kStored.y);
        p.setFloat("HelperA_z", kStored.z);
        f.activate();
        EXPECT_LT(glm::distance(helperAt(), kStored), 1e-3f) << "when created";
        // Moves the helper away on purpose: without this, the second check would pass on the
        // position set at creation and prove nothing about the start.
        f.object("helper").setPosition({0, 0, 0});
        f.step();
        EXPECT_LT(glm::distance(helperAt(), kStored), 0.05f) << "when started";
        EXPECT_EQ(f.object("helper").activeSelf(), c.hired);
    }
}

TEST_F(HelperWorkTest, UpgradesRaiseSpeedAndCapacityWithEffectAtOnce) {
    start();
    HelperShopUpgrade& shop = f.component<HelperShopUpgrade>("upgradePanel");
    NavAgent& agent = f.component<NavAgent>("helper");
    const auto text = [&](const char* id) { return f.component<TextLabel>(id).text; };
    EXPECT_EQ(text("speedText"), "4");
    EXPECT_EQ(text("poopText"), "5");
    EXPECT_EQ(text("speedPrice"), "100");
    EXPECT_EQ(text("poopPrice"), "150");
    EXPECT_FLOAT_EQ(agent.speed, 4.0f);

    const struct {
        int speed;
        int capacity;
        const char* speedPrice;
        const char* poopPrice;
        // Coins left after both purchases of the round, counted from 1000: the first costs 100 +
        // 150 and leaves 750, the second costs 200 + 300 and leaves 250.
        int coins;
    } steps[] = {{5, 10, "200", "300", 1000 - 100 - 150}, {6, 15, "Max", "Max", 1000 - 300 - 450}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.speed);
        shop.buySpeedUpgradeButtonClick();
        shop.buyPoopUpgradeButtonClick();
        EXPECT_FLOAT_EQ(agent.speed, static_cast<float>(s.speed)) << "the agent walks faster at once";
        EXPECT_EQ(f.engine().prefs().getInt("HelperA_CurrentSpeed", 0), s.speed);
        EXPECT_EQ(f.engine().prefs().getInt("HelperA_MaxDung", 0), s.capacity);
        EXPECT_EQ(text("speedText"), std::to_string(s.speed));
        EXPECT_EQ(text("poopText"), std::to_string(s.capacity));
        EXPECT_EQ(text("speedPrice"), s.speedPrice);
        EXPECT_EQ(text("poopPrice"), s.poopPrice);
        EXPECT_EQ(f.engine().prefs().getInt("TotalCoins", 0), s.coins);
    }
    // The 250 coins left would still pay either speed price, so an unchanged balance shows that
    // the top level stops the sale, not a lack of money.
    shop.buySpeedUpgradeButtonClick();
    EXPECT_EQ(f.engine().prefs().getInt("TotalCoins", 0), 1000 - 300 - 450) << "Max sells nothing";
    EXPECT_FALSE(f.component<Button>("speedBuy").interactable);

    // The raised capacity counts at the next touch: a bag of 5 takes a sixth piece.
    for (const glm::vec3& spot : kSpotsA)
        drop("cageA", spot);
    // Stops at the touch that empties the list, before the bin resets the count. With a capacity
    // of 5 the helper would have emptied its bag after the fifth piece and would stand at 1 here
    // instead of 6.
    ASSERT_TRUE(runUntil([&] { return cage("cageA").animalDungList.empty(); }));
    EXPECT_EQ(helper().collectedDungNo, 6);
}

} // namespace
} // namespace tz
