// One visitor on the real navmesh: its choice of cage and place, its mood by the cage's dung, its payment,
// moving on, leaving through an exit point and its return to the pool.
#include "platform/animator.h"
#include "platform/named_animation.h"
#include "platform/particle_effect.h"
#include "visitors/visitor_scene.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace tz {
namespace {

using test::VisitorScene;
using test::VisitorSceneSetup;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

// Straight-line distance between world positions, height included, so a visitor standing off the
// level of its place counts as further away.
float distance(const GameObject& a, const GameObject& b) {
    return glm::distance(a.position(), b.position());
}

// The four outward signs of a mood, compared as one value so that a check also fails on a sign
// that should be off. The stream operator lets a failed expectation print all four flags by name.
struct Mood {
    bool happyShown, sadShown, waving, cheering;
    friend bool operator==(const Mood&, const Mood&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Mood& m) {
        return os << "{happy " << m.happyShown << ", sad " << m.sadShown << ", waving " << m.waving
                  << ", cheering " << m.cheering << "}";
    }
};
// The clean-cage mood on arrival has no arm animation; cheering belongs only to the moment the
// last dung is cleared in front of a standing visitor.
constexpr Mood kHappy{true, false, false, false};
constexpr Mood kSadWaving{false, true, true, false};
constexpr Mood kHappyCheering{true, false, false, true};

// Reads what a player would see, the active state of the two mood objects and the animator's two
// flags, rather than any mood stored in the visitor.
Mood moodOf(CustomerPetrol& v) {
    return {VisitorScene::part(v, "Happy").activeSelf(), VisitorScene::part(v, "Sad").activeSelf(),
            v.custAnimator->getBool("IsWavingArm"), v.custAnimator->getBool("IsCheering")};
}

TEST(CustomerPetrolTest, ArrivesAtAFreePlaceOfTheBoughtCageAndShowsTheCagesState) {
    for (const bool dirty : {false, true}) {
        SCOPED_TRACE(dirty ? "dirty cage" : "clean cage");
        VisitorScene s({.tutorialDone = 0});
        // The dung has to lie in the cage before the visitor gets there, because this case checks
        // the mood chosen on arrival, not a later change.
        if (dirty)
            s.cage().addDung(s.f.scene().createObject("Dung"));
        s.manager().CustomerControlling();
        CustomerPetrol& v = s.visitor(0);
        EXPECT_EQ(CustomerPetrol::_instance.get(), &v);
        EXPECT_EQ(v.selectedZooForVisit.get(), &s.cage());
        ASSERT_TRUE(v.selectedPath == &s.place(0) || v.selectedPath == &s.place(1));
        EXPECT_THAT(s.cage().customerPos, Not(Contains(v.selectedPath))); // reserved while walking

        ASSERT_TRUE(s.arrive(v));
        EXPECT_LE(distance(*v.gameObject(), *v.selectedPath), v.distanceToTarget);
        EXPECT_THAT(s.cage().visitors, ElementsAre(Ref<CustomerPetrol>(&v)));
        EXPECT_EQ(moodOf(v), dirty ? kSadWaving : kHappy);
        EXPECT_EQ(v.custAnimator->getFloat("MoveSpeed"), 0.0f);
        EXPECT_TRUE(CustomerPetrol::isTutPosSet);

        // While the tutorial runs the visitor neither pays nor moves on by itself.
        s.f.run(20.0f);
        // Twenty seconds is well past the 7 s payment and the 8 s departure seen once the tutorial
        // is done, so a timer armed by mistake would have fired by now.
        EXPECT_TRUE(v.isAssigningNewPos);
        EXPECT_EQ(v.priceText->text, "");
        EXPECT_FALSE(v.isInvoking("ActivateCoins"));
        EXPECT_FALSE(v.isInvoking("AssignNewPosition"));
    }
}

TEST(CustomerPetrolTest, MoodFollowsTheDungWhileStanding) {
    // With the tutorial running the visitor stays at its place and never pays, so no payment can
    // hide the mood objects during the checks.
    VisitorScene s({.tutorialDone = 0});
    s.manager().CustomerControlling();
    CustomerPetrol& v = s.visitor(0);
    ASSERT_TRUE(s.arrive(v));
    ASSERT_EQ(moodOf(v), kHappy);

    GameObject* first = s.f.scene().createObject("Dung");
    GameObject* second = s.f.scene().createObject("Dung");
    // No frame runs between here and the last check, so the mood has to change inside addDung and
    // removeDung themselves, not in a later update.
    s.cage().addDung(first);
    EXPECT_EQ(moodOf(v), kSadWaving);
    s.cage().addDung(second);
    s.cage().removeDung(first);
    EXPECT_EQ(moodOf(v), kSadWaving) << "a piece still lies in the cage";
    s.cage().removeDung(second);
    EXPECT_EQ(moodOf(v), kHappyCheering);
}

// The amount is (animals beyond the first + 1) * 10, so 2 beyond the first gives 30 whatever the
// mood. The last case arrives at a cage with one animal and still pays 30: the count is taken at
// payment, as one fixed on arrival would give 10.
TEST(CustomerPetrolTest, PaysTheAnimalCountTimesTenSevenSecondsAfterArriving) {
    const struct Case {
        const char* name;
        int animalsBeyondFirst;
        bool dirty;
        int boughtBeforePaying; // stored animals beyond the first, set between arrival and payment; -1 none
    } cases[] = {
        {"three animals, happy", 2, false, -1},
        {"three animals, sad", 2, true, -1},
        {"one animal at arrival, three at payment", 0, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VisitorScene s({.animalsBeyondFirst = c.animalsBeyondFirst});
        if (c.dirty)
            s.cage().addDung(s.f.scene().createObject("Dung"));
        s.manager().CustomerControlling();
        CustomerPetrol& v = s.visitor(0);
        ASSERT_TRUE(s.arrive(v));
        const double arrived = s.f.scene().time();
        if (c.boughtBeforePaying >= 0) {
            s.f.engine().prefs().setInt("Cage1_TotalNo", c.boughtBeforePaying);
            s.cage().unlockAnimal();
        }

        // The price text is empty until the visitor pays, so the first frame with text is the
        // payment frame. The tolerance below is far smaller than one frame.
        ASSERT_TRUE(s.runUntil([&] { return !v.priceText->text.empty(); }));
        EXPECT_NEAR(s.f.scene().time() - arrived, 7.0, 1e-3);
        EXPECT_EQ(v.priceText->text, "30");
        EXPECT_EQ(s.coinsInPile(), 6); // one coin per 5 of the amount
        GameObject& price = VisitorScene::part(v, "Price");
        EXPECT_TRUE(price.activeSelf());
        EXPECT_EQ(price.getComponent<NamedAnimation>()->restartCount(), 1);
        // The price takes the place of both mood objects, in the sad case as well as the happy
        // ones.
        EXPECT_FALSE(VisitorScene::part(v, "Happy").activeSelf());
        EXPECT_FALSE(VisitorScene::part(v, "Sad").activeSelf());
    }
}

TEST(CustomerPetrolTest, OnlyThePlaceNamedExactlyLeftPaysToTheLeftSide) {
    // Coins paid from the left place lie at the cage's sideways offset (7 here); others where the visitor
    // stands (2 m to the left of the pile).
    const struct Case {
        const char* placeName;
        bool left;
    } cases[] = {
        {"Left_Visitorpos", true},  {"Left_Visitorpos (1)", false}, {"Left_VisitorposB", false},
        {"left_visitorpos", false}, {"Right_Visitorpos", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placeName);
        // A single place leaves the visitor no choice, so the name under test is certainly the one
        // it pays from.
        VisitorScene s({.placeNames = {c.placeName}});
        s.manager().CustomerControlling();
        CustomerPetrol& v = s.visitor(0);
        ASSERT_TRUE(s.runUntil([&] { return !v.priceText->text.empty(); }));
        ASSERT_EQ(s.coinsInPile(), 2);
        for (GameObject* coin : s.f.object("pile").children()) {
            // Inactive children of the pile are not paid coins, and their positions say nothing
            // about this payment.
            if (!coin->activeSelf())
                continue;
            // Comparing the two booleans checks both directions: coins from the left place must
            // lie at 7, and coins from the other places must not.
            EXPECT_EQ(coin->localPosition().x == 7.0f, c.left);
        }
    }
}

TEST(CustomerPetrolTest, AfterItsOnlyCageTheVisitorWalksOutAndIsReusedByTheNextRelease) {
    VisitorScene s({.poolSize = 2});
    // The third call finds both copies out and must change nothing.
    for (int i = 0; i < 3; ++i)
        s.manager().CustomerControlling();
    EXPECT_EQ(s.out(), 2);
    CustomerPetrol& v = s.visitor(0);
    ASSERT_TRUE(s.arrive(v));
    // Copied now because moving on points selectedPath at the exit.
    const Ref<GameObject> place = v.selectedPath;

    ASSERT_TRUE(s.runUntil([&] { return !v.isAssigningNewPos; }, 9.0f)); // moving on, 8 s after arrival
    EXPECT_THAT(s.cage().customerPos, Contains(place));
    EXPECT_THAT(s.cage().visitors, Not(Contains(Ref<CustomerPetrol>(&v))));
    // A visited cage leaves the visitor's list; with the only one gone, the exit is the next goal.
    EXPECT_THAT(v.cageArea, IsEmpty());
    EXPECT_TRUE(v.isExitWay);
    EXPECT_EQ(v.selectedPath.get(), &s.exit());
    EXPECT_FALSE(VisitorScene::part(v, "Price").activeSelf());
    EXPECT_EQ(v.gameObject()->getComponent<ParticleEffect>()->playCount(), 1);
    EXPECT_EQ(v.custAnimator->getFloat("MoveSpeed"), 0.1f);

    // All copies are out until the first one has walked out.
    GameObject& first = *v.gameObject();
    // A release is tried on every frame of the walk, so a copy freed too early would be caught.
    // The time limit turns a visitor that never gets out into a failure instead of an endless
    // loop.
    while (first.activeSelf()) {
        s.manager().CustomerControlling();
        ASSERT_EQ(s.out(), 2);
        s.f.step();
        ASSERT_LT(s.f.scene().time(), 60.0);
    }
    EXPECT_LE(distance(first, s.exit()), v.distanceToTarget);
    EXPECT_EQ(v.selectedPath.get(), nullptr);

    s.manager().CustomerControlling();
    EXPECT_TRUE(first.activeSelf());
    EXPECT_LT(distance(first, s.exit()), 0.01f); // released at the exit, put onto the mesh there
    // The cage list was empty when this visitor left, so getting a place again shows that the list
    // is rebuilt on each release.
    ASSERT_TRUE(v.selectedPath == &s.place(0) || v.selectedPath == &s.place(1));
    EXPECT_TRUE(s.arrive(v));
}

TEST(CustomerPetrolTest, AReleasedVisitorListsTheCagesBoughtByThenInSceneOrder) {
    using nlohmann::json;
    json extra = json::array();
    for (const int n : {2, 3}) {
        const std::string cage = "cage" + std::to_string(n), place = "extraPlace" + std::to_string(n);
        // Cage 2 stands at x = 10 and cage 3 at x = 20, each with one place 4 m in front of it.
        const float x = 10.0f * static_cast<float>(n - 1);
        extra.push_back({{"id", cage},
                         {"name", "Cage" + std::to_string(n)},
                         {"tag", "Zoo"},
                         {"position", {x, 0, 10}},
                         {"components", {{{"type", "ZooCageController"}, {"customerPos", {place}}}}}});
        extra.push_back({{"id", place}, {"name", "Right_Visitorpos"}, {"position", {x, 0, 6}}});
    }
    VisitorScene s({.poolSize = 2, .extraObjects = extra});
    const auto listed = [](const CustomerPetrol& v) {
        std::vector<std::string> names;
        for (const Ref<ZooCageController>& cage : v.cageArea)
            names.push_back(cage->gameObject()->name);
        return names;
    };
    Prefs& prefs = s.f.engine().prefs();
    // A cage counts as bought by a stored value under its object's name. Cage2 is in the scene but
    // has no such value yet, so the first visitor must leave it out.
    prefs.setInt("Cage3", 1);
    s.manager().CustomerControlling();
    EXPECT_THAT(listed(s.visitor(0)), ElementsAre("Cage1", "Cage3"));

    prefs.setInt("Cage2", 1);
    // The stored purchase of Cage3 remains, so only the missing object can keep it off the second
    // visitor's list.
    s.f.scene().destroy(&s.f.object("cage3"));
    s.f.step();
    s.manager().CustomerControlling();
    ASSERT_EQ(s.out(), 2);
    EXPECT_THAT(listed(s.visitor(1)), ElementsAre("Cage1", "Cage2"));
}

TEST(CustomerPetrolTest, AVisitorFindingEveryPlaceTakenGoesBackToThePool) {
    VisitorScene s({.poolSize = 3, .tutorialDone = 0});
    // No frame runs between the releases and the checks: the third visitor looks for a place and
    // switches itself off within its own release.
    for (int i = 0; i < 3; ++i)
        s.manager().CustomerControlling();
    EXPECT_TRUE(s.copy(0).activeSelf());
    EXPECT_TRUE(s.copy(1).activeSelf());
    EXPECT_FALSE(s.copy(2).activeSelf()) << "two places, three visitors";
    EXPECT_THAT(s.cage().customerPos, IsEmpty());
    EXPECT_EQ(CustomerPetrol::_instance.get(), nullptr) << "any visitor's disabling empties it";

    ASSERT_TRUE(s.arrive(s.visitor(0)));
    ASSERT_TRUE(s.arrive(s.visitor(1)));
    // The place is free again the moment its visitor moves on, and the next release takes it.
    const Ref<GameObject> freed = s.visitor(0).selectedPath;
    // Called directly because visitors do not move on by themselves while the tutorial runs.
    s.visitor(0).AssignNewPosition();
    // Exactly one place is free, as the second visitor still holds the other.
    EXPECT_THAT(s.cage().customerPos, ElementsAre(freed));
    s.manager().CustomerControlling();
    ASSERT_TRUE(s.copy(2).activeSelf());
    EXPECT_EQ(s.visitor(2).selectedPath, freed);
    EXPECT_THAT(s.cage().customerPos, IsEmpty());
    EXPECT_EQ(CustomerPetrol::_instance.get(), &s.visitor(2));
}

TEST(CustomerPetrolTest, WithNoBoughtCageAReleasedVisitorGoesBackToThePool) {
    VisitorScene s({.cageBought = false});
    s.manager().CustomerControlling();
    EXPECT_FALSE(s.copy(0).activeSelf());
    EXPECT_THAT(s.visitor(0).cageArea, IsEmpty());
    EXPECT_EQ(s.visitor(0).selectedPath.get(), nullptr);
    // Time passes to show that nothing switches the returned visitor on again.
    s.f.run(1.0f);
    EXPECT_EQ(s.out(), 0);
}

TEST(CustomerPetrolTest, WithNoExitPointALeavingVisitorSwitchesOffWhereItStands) {
    VisitorScene s;
    s.manager().CustomerControlling();
    CustomerPetrol& v = s.visitor(0);
    ASSERT_TRUE(s.arrive(v));
    GameObject& place = *v.selectedPath;
    // Cleared only after the arrival, since a release needs an exit point too and would otherwise
    // put nobody out.
    s.manager().customerExitPosList.clear();
    ASSERT_TRUE(s.runUntil([&] { return !v.gameObject()->activeSelf(); }, 9.0f));
    // Still within reach of its place, so it did not set off anywhere before switching off. The
    // place and the cage's visitor list must be given up all the same, or the place would stay
    // taken.
    EXPECT_LE(distance(*v.gameObject(), place), v.distanceToTarget);
    EXPECT_THAT(s.cage().customerPos, Contains(Ref<GameObject>(&place)));
    EXPECT_THAT(s.cage().visitors, IsEmpty());
}

} // namespace
} // namespace tz
