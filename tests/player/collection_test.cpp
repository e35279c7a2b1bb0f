// The keeper's chore: vacuuming dung in a cage, stacking it in the bag up to its capacity, emptying the bag
// into a dustbin. A kinematic keeper is moved by hand over real trigger volumes.
#include "frame/StoredKeys.h"
#include "platform/animator.h"
#include "platform/collider.h"
#include "platform/named_animation.h"
#include "platform/rigidbody.h"
#include "platform/text_label.h"
#include "player/PlayerManager.h"
#include "support/scene_fixture.h"
#include "zoo/ZooCageController.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tz {
namespace {

using test::SceneFixture;

// The cage (trigger over x, z in -5..5, and a solid trough tagged like it) on layer 2, which the vacuum's
// layer 1 ignores, so only the keeper's own box enters and leaves the cage. The bin stands outside.
constexpr const char* kLevel = R"({
  "settings": {"physics": {"ignoreLayers": [[1, 2]]}},
  "objects": [
    {"id": "cage", "name": "Cage1", "tag": "Zoo", "layer": 2,
     "components": [
       {"type": "BoxCollider", "isTrigger": true, "size": [10, 4, 10], "center": [0, 2, 0]},
       {"type": "BoxCollider", "size": [1, 1, 1], "center": [4, 0.5, -4]},
       {"type": "ZooCageController", "dungHolder": "dungHolder", "dustBinIndicationArrow": "arrow",
        "dustBinIndicationParticleSystem": "binFx", "upgradeArea": "upgrade"}],
     "children": [{"id": "dungHolder"}]},
    {"id": "arrow", "active": false},
    {"id": "binFx", "active": false},
    {"id": "upgrade", "active": false},
    {"id": "bin", "tag": "DustBin", "position": [20, 0, 0],
     "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2], "center": [0, 1, 0]}]},
    {"id": "dungTemplate", "tag": "Dung", "active": false,
     "components": [
       {"type": "Rigidbody", "kind": "Kinematic"},
       {"type": "BoxCollider", "size": [0.3, 0.3, 0.3]},
       {"type": "NamedAnimation", "enabled": false, "clip": "PopUp"}]},
    {"id": "keeper", "tag": "Player", "position": [-20, 0, 0],
     "components": [
       {"type": "Rigidbody", "kind": "Kinematic"},
       {"type": "BoxCollider", "size": [0.6, 1.8, 0.6], "center": [0, 0.9, 0]},
       {"type": "Animator", "layerWeights": [1, 0]},
       {"type": "PlayerManager", "vaccumeCleaner": "vacuumModel", "vaccumeCleanerCollider": "vacuum",
        "poopBag": "bag", "poopBagTextBg": "bagTextBg", "poopBagStackText": "bagText",
        "poopStackParent": "stack", "poopStackYOffset": 0.3, "priceText": "count",
        "CharacterAnimator": "keeper", "maxObjectText": "full"}],
     "children": [
       {"id": "vacuum", "layer": 1, "position": [0, 0.5, 1],
        "components": [{"type": "BoxCollider", "enabled": false, "isTrigger": true, "size": [0.8, 1, 0.8]}]},
       {"id": "vacuumModel", "active": false},
       {"id": "bag", "active": false},
       {"id": "bagTextBg", "active": false},
       {"id": "bagText", "components": [{"type": "TextLabel"}]},
       {"id": "count", "components": [{"type": "TextLabel"}]},
       {"id": "stack", "position": [0, 1, -0.4]},
       {"id": "full"}]}
  ]
})";

/// Where the keeper stands so that its vacuum covers the dung spot `spot` (the vacuum reaches 1 ahead).
glm::vec3 standFor(glm::vec3 spot) {
    // The vacuum hangs 1 unit ahead of a keeper that is not turned. For kSpotA the keeper stands
    // at (-3, 0, 2) and the vacuum box covers x -3.4 to -2.6 and z 2.6 to 3.4. The height is set
    // to 0 because the keeper stands on the ground, whatever the spot's height.
    return {spot.x, 0.0f, spot.z - 1.0f};
}

constexpr glm::vec3 kSpotA{-3.0f, 0.25f, 3.0f};
constexpr glm::vec3 kSpotB{0.0f, 0.25f, 3.0f};
// Here the vacuum covers z -0.9 to -0.1, well short of both spots at z = 3, so entering the cage
// picks nothing up.
constexpr glm::vec3 kInsideCage{0.0f, 0.0f, -1.5f};
constexpr glm::vec3 kOutside{-20.0f, 0.0f, 0.0f};
constexpr glm::vec3 kAtBin{20.0f, 0.0f, 0.0f};
// The keeper's box reaches back to z = -3.7 and so overlaps the trough, whose near side is at
// -3.5, while staying inside the cage's trigger.
constexpr glm::vec3 kAtTrough{4.0f, 0.0f, -3.4f};

class CollectionTest : public testing::Test {
  protected:
    // The level starts with the keeper at x = -20, outside the cage, and one frame has run before
    // a test body begins.
    CollectionTest() {
        f.load(kLevel);
        f.activate();
        f.step();
    }

    PlayerManager& keeper() { return f.component<PlayerManager>("keeper"); }
    ZooCageController& cage() { return f.component<ZooCageController>("cage"); }
    // Reads the object's own flag only, not whether a parent is hidden.
    bool shown(const char* id) { return f.object(id).activeSelf(); }
    std::string text(const char* id) { return f.component<TextLabel>(id).text; }

    /// A piece dropped at `at` and listed in the cage, as an animal drops it.
    GameObject& drop(glm::vec3 at) {
        GameObject* piece = f.scene().instantiate(f.object("dungTemplate"), &f.object("dungHolder"));
        // Placed before it is switched on, so the piece is at its spot from the moment it is
        // active and not first where the template lies.
        piece->setPosition(at);
        piece->setActive(true);
        // Being a child of the holder is not enough: the cage keeps its own list of pieces, which
        // the tests check separately from the parent.
        cage().addDung(piece);
        return *piece;
    }
    /// Puts the keeper at `at` and runs the frames in which its volumes meet what is there.
    void walkTo(glm::vec3 at, int frames = 2) {
        // The position is set in one jump, with no points in between where the keeper could meet
        // something else.
        f.object("keeper").setPosition(at);
        f.step(frames);
    }
    void runUntil(double time) {
        // The epsilon keeps a time that falls short of the target by rounding alone from costing
        // an extra frame. If the target is already past, no frame runs.
        while (f.scene().time() + kTimeEpsilon < time)
            f.step();
    }
    std::vector<GameObject*> stacked() {
        // Returns a copy, so the list keeps its entries when the stack's children change later.
        const auto& children = f.object("stack").children();
        return {children.begin(), children.end()};
    }

    SceneFixture f;
};

TEST_F(CollectionTest, VacuumComesOutInACageAndTheBagKeepsItsDungOutside) {
    EXPECT_FALSE(shown("full")) << "the bag-full sign is hidden at start";
    walkTo(kInsideCage);
    EXPECT_EQ(keeper().zooController.get(), &cage());
    EXPECT_TRUE(shown("vacuumModel"));
    EXPECT_TRUE(f.component<BoxCollider>("vacuum").enabled());
    EXPECT_FLOAT_EQ(f.component<Animator>("keeper").getLayerWeight(1), 0.5f);
    EXPECT_TRUE(shown("bag"));
    // With nothing stored in the prefs the capacity is 5.
    EXPECT_EQ(text("bagText"), "0 / 5");
    EXPECT_FALSE(shown("arrow")) << "no arrow with an empty bag";

    // Both pieces lie on the same spot, so a single stand picks up two.
    drop(kSpotA);
    drop(kSpotA);
    walkTo(standFor(kSpotA));
    ASSERT_EQ(keeper().tempDungCounter, 2);
    EXPECT_TRUE(shown("arrow"));
    EXPECT_TRUE(shown("binFx"));

    walkTo(kOutside);
    EXPECT_EQ(keeper().zooController.get(), nullptr);
    EXPECT_TRUE(shown("bag")) << "a bag with dung stays on the keeper's back";
    EXPECT_FALSE(shown("arrow"));
    EXPECT_FALSE(shown("binFx"));
    EXPECT_TRUE(shown("upgrade"));
    EXPECT_FALSE(shown("vacuumModel"));
    EXPECT_FALSE(f.component<BoxCollider>("vacuum").enabled());
    EXPECT_FLOAT_EQ(f.component<Animator>("keeper").getLayerWeight(1), 0.0f);
    EXPECT_EQ(keeper().tempDungCounter, 2) << "the count survives leaving the cage";

    // The label and the arrow must come from the count kept while outside, as no piece is picked
    // up on this second visit.
    walkTo(kInsideCage);
    EXPECT_TRUE(shown("arrow")) << "re-entering with dung points at the bin again";
    EXPECT_EQ(text("bagText"), "2 / 5");
}

TEST_F(CollectionTest, TheBagTakesPiecesUpToItsCapacityAndRefusesTheRest) {
    struct Case {
        const char* name;
        int capacity;
        int taken;
        bool fullLogged;
        bool signShown;
    };
    // The number taken is the smaller of 6 and the capacity. The sign depends on the bag being
    // full, the log line on a piece being refused: with 6 of 6 the sign shows but nothing is
    // logged, and with 6 of 10 neither appears.
    const Case cases[] = {
        {"nothing bought: the sixth of six is refused", 5, 5, true, true},
        {"six fit exactly", 6, 6, false, true},
        {"one bag upgrade", 10, 6, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.load(kLevel);
        // Stored after loading and before activation, so the capacity is in place when the keeper
        // comes alive.
        f.engine().prefs().setInt(keys::MaxDungCollect.name, c.capacity);
        f.activate();
        walkTo(kInsideCage);
        std::vector<GameObject*> pieces;
        pieces.reserve(6);
        for (int i = 0; i < 6; ++i)
            pieces.push_back(&drop(kSpotA));

        // Only the pick-up frames are captured, and the text is compared whole. A second "Dirt Bag
        // full" line for the refused piece would therefore fail the test.
        testing::internal::CaptureStdout();
        walkTo(standFor(kSpotA));
        const std::string log = testing::internal::GetCapturedStdout();

        EXPECT_EQ(keeper().tempDungCounter, c.taken);
        EXPECT_EQ(log, c.fullLogged ? "Dirt Bag full\n" : "");
        EXPECT_EQ(shown("full"), c.signShown);
        EXPECT_EQ(text("count"), std::to_string(c.taken));
        EXPECT_EQ(text("bagText"), std::to_string(c.taken) + " / " + std::to_string(c.capacity));
        // An ASSERT, because front() is read further down and needs a list that is not empty. The
        // expected size is 1 for capacity 5 and 0 for the others.
        ASSERT_EQ(cage().animalDungList.size(), static_cast<size_t>(6 - c.taken));
        // Pieces are taken in the order they were dropped. A taken one hangs under the stack
        // without its Rigidbody, with its collider off and its animation on. A refused one keeps
        // all it got from the template.
        for (int i = 0; i < 6; ++i) {
            GameObject& piece = *pieces[static_cast<size_t>(i)];
            const bool taken = i < c.taken;
            EXPECT_EQ(piece.parent() == &f.object("stack"), taken) << "piece " << i;
            EXPECT_EQ(piece.getComponent<Rigidbody>() == nullptr, taken) << "piece " << i;
            EXPECT_EQ(piece.getComponent<BoxCollider>()->enabled(), !taken) << "piece " << i;
            EXPECT_EQ(piece.getComponent<NamedAnimation>()->enabled(), taken) << "piece " << i;
        }
        // With all six taken the list is empty and has no front.
        if (c.taken < 6) {
            EXPECT_EQ(cage().animalDungList.front().get(), pieces.back()) << "the refused piece stays listed";
        }
    }
}

TEST_F(CollectionTest, StackedPiecesRestInAColumnAboveTheStackOrigin) {
    walkTo(kInsideCage);
    std::vector<GameObject*> pieces;
    pieces.reserve(3);
    for (int i = 0; i < 3; ++i)
        pieces.push_back(&drop(kSpotA));
    walkTo(standFor(kSpotA));
    f.run(0.8f); // the pieces settle over 0.75 s

    // Compares the order too, since the heights below rely on piece k being the k-th child.
    ASSERT_EQ(stacked(), pieces);
    for (int k = 0; k < 3; ++k) {
        const glm::vec3 local = pieces[static_cast<size_t>(k)]->localPosition();
        EXPECT_NEAR(local.x, 0.0f, 1e-5f);
        // The step is the level's poopStackYOffset of 0.3, so the three pieces rest at 0, 0.3 and
        // 0.6.
        EXPECT_NEAR(local.y, 0.3f * static_cast<float>(k), 1e-5f) << "piece " << k;
        EXPECT_NEAR(local.z, 0.0f, 1e-5f);
    }
    // Holds the place for the next piece: after three pieces, 3 * 0.3 = 0.9.
    EXPECT_NEAR(keeper().stackPoopPos.y, 0.9f, 1e-5f);
}

TEST_F(CollectionTest, EmptyingFliesEveryPieceIntoTheBinAndDestroysItOnArrival) {
    walkTo(kInsideCage);
    for (int i = 0; i < 5; ++i)
        drop(kSpotA);
    walkTo(standFor(kSpotA));
    // Longer than the 0.75 s settling time, so the positions noted below are resting ones. Five
    // pieces fill the default bag, hence the sign.
    f.run(1.0f);
    ASSERT_TRUE(shown("full"));
    const std::vector<GameObject*> inBag = stacked();
    // A Ref turns false when its object is destroyed, while the raw pointers of inBag would be
    // left dangling. The checks after the flight depend on that.
    const std::vector<Ref<GameObject>> pieces(inBag.begin(), inBag.end());
    std::vector<glm::vec3> resting;
    resting.reserve(pieces.size());
    for (const auto& p : pieces)
        resting.push_back(p->position());

    // Set directly instead of through walkTo, whose two frames could run past the frame of
    // contact. The loop stops in the very frame that empties the count, which makes `touch` exact
    // to a frame.
    f.object("keeper").setPosition(kAtBin);
    while (keeper().tempDungCounter != 0)
        f.step();
    const double touch = f.scene().time();
    EXPECT_EQ(text("count"), "0");
    EXPECT_EQ(text("bagText"), "0 / 5");
    EXPECT_FALSE(shown("full"));
    EXPECT_EQ(keeper().stackPoopPos, glm::vec3(0.0f));
    EXPECT_TRUE(PlayerManager::isPopTut) << "the first emptying of the tutorial is reported";

    const glm::vec3 bin = f.object("bin").position();
    // (20, 0, 0) - (-3, 0, 2) = (23, 0, -2). Pieces still in the bag are carried along by exactly
    // this much.
    const glm::vec3 keeperMove = kAtBin - standFor(kSpotA);
    runUntil(touch + 0.15);
    for (size_t i = 0; i < pieces.size(); ++i)
        EXPECT_NEAR(glm::distance(pieces[i]->position(), resting[i] + keeperMove), 0.0f, 1e-4f)
            << "still in the bag before 0.2 s";
    // The two checks at 0.65 s and 0.72 s enclose the arrival: every piece must still exist near
    // the bin at the first and be gone at the second.
    runUntil(touch + 0.65);
    for (const auto& p : pieces) {
        ASSERT_TRUE(p) << "not yet at the bin";
        EXPECT_LT(glm::distance(p->position(), bin), 0.5f);
    }
    runUntil(touch + 0.72);
    for (const auto& p : pieces)
        EXPECT_FALSE(p) << "destroyed on reaching the bin";
    EXPECT_TRUE(stacked().empty());
}

TEST_F(CollectionTest, AnEmptyBagAtTheBinChangesNothing) {
    walkTo(kInsideCage);
    // The bag has been put on in the cage but holds nothing, so reaching the bin must leave both
    // labels and the count as they were.
    walkTo(kAtBin);
    EXPECT_FALSE(PlayerManager::isPopTut) << "no tutorial cue";
    EXPECT_EQ(text("count"), "0");
    EXPECT_EQ(text("bagText"), "0 / 5");
    EXPECT_EQ(keeper().tempDungCounter, 0);
}

TEST_F(CollectionTest, TheBagLabelShowsInACageAndHidesTwoSecondsAfterLeavingIt) {
    EXPECT_FALSE(shown("bagTextBg"));
    walkTo(kInsideCage);
    EXPECT_TRUE(shown("bagTextBg")) << "shown on entering, before any pick-up";
    drop(kSpotA);
    walkTo(standFor(kSpotA));
    ASSERT_EQ(keeper().tempDungCounter, 1);
    // Longer than the 2 s delay, so a hiding set off by the pick-up would have come due by now.
    f.run(3.0f);
    EXPECT_TRUE(shown("bagTextBg")) << "the pick-up's delayed hiding leaves it while in the cage";

    // One frame only, so `left` is the time of the frame in which the keeper leaves. The default
    // of two would make it a frame late.
    walkTo(kOutside, 1);
    const double left = f.scene().time();
    // Stops one fixed step short of the 2 s, so that the next single step is the one that hides
    // the label.
    runUntil(left + 2.0 - kFixedStep);
    EXPECT_TRUE(shown("bagTextBg"));
    f.step();
    EXPECT_FALSE(shown("bagTextBg")) << "hidden 2 s after leaving";

    // Back in the cage before the 2 s are over: it stays.
    walkTo(kInsideCage);
    walkTo(kOutside, 1);
    f.run(1.0f);
    walkTo(kInsideCage);
    // By now 3 s have passed since the keeper left, so the hiding due after 2 s has had its chance
    // to act.
    f.run(2.0f);
    EXPECT_TRUE(shown("bagTextBg"));
}

TEST_F(CollectionTest, APieceMetWithoutACurrentCageIsLeftInItsCage) {
    walkTo(kInsideCage);
    GameObject& piece = drop(kSpotB);
    // The trough is a second collider on the cage object and has the same tag, so touching it also
    // makes this the current cage.
    walkTo(kAtTrough);
    EXPECT_EQ(keeper().zooController.get(), &cage()) << "touching the cage's solid part";
    // The keeper stays inside the cage's trigger all along, so there is no new entry to set the
    // cage again after it leaves the trough.
    walkTo(kInsideCage);
    ASSERT_EQ(keeper().zooController.get(), nullptr) << "stepping off it leaves no current cage";

    walkTo(standFor(kSpotB));
    EXPECT_EQ(keeper().tempDungCounter, 0);
    // The parent and the cage's list are both checked, since a pick-up changes both.
    EXPECT_EQ(piece.parent(), &f.object("dungHolder"));
    ASSERT_EQ(cage().animalDungList.size(), 1u);
    EXPECT_EQ(cage().animalDungList.front().get(), &piece);
}

} // namespace
} // namespace tz
