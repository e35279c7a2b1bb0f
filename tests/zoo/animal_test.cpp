// An animal's day: walks between route points, eats and performs now and then, drops dung on about one turn
// in three once the tutorial is over, greets the keeper, and during the tutorial drops only when asked.
#include "frame/StoredKeys.h"
#include "platform/animator.h"
#include "platform/particle_effect.h"
#include "platform/random.h"
#include "support/scene_fixture.h"
#include "zoo/AnimalController.h"
#include "zoo/ZooCageController.h"

#include <cmath>
#include <cstdint>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace tz {
namespace {

using test::SceneFixture;

// An unlocked cage shows its one animal, which carries its own trigger, effects and dung spot. The keeper
// waits outside; a tutorial controller is published.
constexpr const char* kLevel = R"({
  "objects": [
    {"id": "tutorial", "components": [{"type": "TutorialManager"}]},
    {"id": "cage", "name": "Cage1", "tag": "Zoo",
     "components": [{"type": "ZooCageController", "dungHolder": "dungHolder", "totalAnimals": ["lion"]}],
     "children": [
       {"id": "dungHolder"},
       {"id": "p0", "position": [3, 0, 3]},
       {"id": "p1", "position": [-3, 0, 3]},
       {"id": "p2", "position": [3, 0, -3]},
       {"id": "lion", "active": false,
        "components": [
          {"type": "Animator", "rig": "Animal"},
          {"type": "BoxCollider", "isTrigger": true, "size": [1, 1, 1], "center": [0, 0.5, 0]},
          {"type": "AnimalController", "dungPrefab": "dungTemplate", "animal": "lion",
           "happyParticle": "happyFx", "loveParticle": "loveFx", "dungPos": "dungSpot",
           "animalMovePos": ["p0", "p1", "p2"], "zooController": "cage", "animator": "lion"}],
        "children": [
          {"id": "happyFx", "active": false, "components": [{"type": "ParticleEffect"}]},
          {"id": "loveFx", "active": false, "components": [{"type": "ParticleEffect", "kind": "Hearts"}]},
          {"id": "dungSpot", "position": [0, 0.1, -0.6]}]}]},
    {"id": "dungTemplate", "tag": "Dung", "active": false,
     "components": [{"type": "Rigidbody", "kind": "Kinematic"},
                    {"type": "BoxCollider", "size": [0.3, 0.3, 0.3]}]},
    {"id": "keeper", "tag": "Player", "position": [-20, 0, 0],
     "components": [{"type": "Rigidbody", "kind": "Kinematic"},
                    {"type": "BoxCollider", "size": [0.6, 1.8, 0.6], "center": [0, 0.9, 0]}]}
  ]
})";

// The tests tell walking from standing by comparing the animator's "MoveSpeed" with these two
// values using ==, so both must be exactly the floats the controller sets. A changed speed there
// has to be repeated here.
constexpr float kWalking = 0.2f;
constexpr float kStanding = 0.05f;

// The constructor starts every test in the tutorial state. A test that needs the state after it
// calls start(1), which loads the level again into the same fixture.
class AnimalTest : public testing::Test {
  protected:
    AnimalTest() { start(0); }

    /// A fresh level with "TutorialDone" at `tutorialDone`, activated.
    void start(int tutorialDone) {
        // The stored values go in before activate(), because the cage reads them as it comes
        // alive. The lion is inactive in the level and is shown only if "Cage1" is 1 by then. The
        // wipe removes what an earlier start() in the same test left behind.
        f.load(kLevel);
        f.engine().prefs().wipe();
        f.engine().prefs().setInt("Cage1", 1);
        f.engine().prefs().setInt(keys::TutorialDone.name, tutorialDone);
        f.activate();
    }

    AnimalController& animal() { return f.component<AnimalController>("lion"); }
    Animator& animator() { return f.component<Animator>("lion"); }
    ZooCageController& cage() { return f.component<ZooCageController>("cage"); }
    float moveSpeed() { return animator().getFloat("MoveSpeed"); }
    // Counts the tweens that move the lion: 1 during a walk, 0 while it stands.
    int walks() { return f.scene().tweens().count(f.object("lion")); }
    double now() { return f.scene().time(); }

    /// Runs frames until `done` holds; returns the game time of that frame. Fails after `limit` seconds.
    template <typename Done> double runUntil(Done done, double limit = 20.0) {
        // The condition is tested before the first step, so a state that already holds returns the
        // current time without running a frame. The limit is game time, not real time.
        const double until = now() + limit;
        while (!done()) {
            if (now() > until) {
                // ADD_FAILURE is used because FAIL and the ASSERT macros return without a value
                // and so don't compile in a function that returns one. The test is marked failed
                // but goes on with the time reached.
                ADD_FAILURE() << "timed out";
                break;
            }
            f.step();
        }
        return now();
    }

    SceneFixture f;
};

TEST_F(AnimalTest, AfterTheTutorialAboutOneTurnInThreeIsADrop) {
    start(1);
    constexpr int kTurns = 3000;
    int drops = 0;
    for (int i = 0; i < kTurns; ++i) {
        // No frame runs in this loop, so the last turn's walk would still be there and walks()
        // could count two. Killing it first leaves only what this turn starts.
        f.scene().tweens().kill(f.object("lion"));
        animal().startAnimalMovement();
        const bool dropping = moveSpeed() == kStanding;
        drops += dropping ? 1 : 0;
        // A drop turn stops the walk at once and leaves nothing to interrupt it.
        EXPECT_EQ(walks(), dropping ? 0 : 1);
        // The invoke of a preceding walk turn is not cancelled here by the test, so a drop turn
        // passes only if startAnimalMovement() itself removes a pending "animationSetup".
        EXPECT_EQ(animal().isInvoking("animationSetup"), !dropping);
    }
    // A standard deviation is 26 turns; one in two or in four is far off.
    EXPECT_NEAR(drops, kTurns / 3.0, 120);
}

TEST_F(AnimalTest, ADropTurnFacesTheNewPointAndDropsWhereItStands) {
    start(1);
    // Whether a turn is a drop is random, so turns are repeated until one is, about three on
    // average. As above, the walk of a rejected turn is killed before the next try.
    do {
        f.scene().tweens().kill(f.object("lion"));
        animal().startAnimalMovement();
    } while (moveSpeed() != kStanding);
    GameObject& lion = f.object("lion");
    // Both vectors have length 1, so their dot product is the cosine of the angle between them,
    // and 1 means that the lion looks straight at its target. The route points lie at the lion's
    // height, so no tilt is involved.
    const glm::vec3 facing = glm::normalize(animal().target->position() - lion.position());
    EXPECT_NEAR(glm::dot(lion.forward(), facing), 1.0f, 1e-4f);
    const glm::vec3 standing = lion.position();

    // The turn only starts the drop. The piece is listed after a random wait, and the exact
    // position check that follows shows that the lion did not move at all in the meantime.
    runUntil([&] { return !cage().animalDungList.empty(); });
    EXPECT_EQ(lion.position(), standing);
    GameObject* piece = cage().animalDungList.front().get();
    ASSERT_NE(piece, nullptr);
    EXPECT_TRUE(piece->activeInHierarchy());
    EXPECT_EQ(piece->tag, "Dung");
    EXPECT_EQ(piece->parent(), &f.object("dungHolder"));
    // The spot is a child of the lion and turned with it towards the target, so the piece is
    // compared with the spot's present world position, not with the offset in the level. The piece
    // hangs under the cage's holder, so its local position would not do.
    EXPECT_NEAR(glm::distance(piece->position(), f.object("dungSpot").position()), 0.0f, 1e-5f);
}

TEST_F(AnimalTest, DuringTheTutorialTheFirstDropIsReportedOnceASecondAfterTheSecondWait) {
    f.run(10.0f);
    EXPECT_EQ(walks(), 0) << "animals stand until the tutorial asks for dung";

    // The drop's two waits are the generator's next two draws.
    auto drop = [&](std::uint64_t seed) {
        // The same seed gives the same sequence, so a second generator can tell the waits in
        // advance. This holds only while poopShowTime() draws the two waits first, in this order
        // and with this range. A further draw before or between them would break the bounds below.
        f.engine().random().reseed(seed);
        Random replay(seed);
        const float firstWait = replay.range(0.0f, 1.5f);
        const float secondWait = replay.range(0.0f, 1.5f);
        const size_t before = cage().animalDungList.size();
        const double asked = now();
        animal().poopShowTime();
        EXPECT_EQ(moveSpeed(), kStanding);
        const double listed = runUntil([&] { return cage().animalDungList.size() == before + 1; });
        // A wait can end only on a frame, so the piece is listed at the end of the first wait or
        // up to one fixed step later. The epsilon absorbs rounding in the sums of times.
        EXPECT_GE(listed + kTimeEpsilon, asked + firstWait);
        EXPECT_LE(listed, asked + firstWait + kFixedStep + kTimeEpsilon);
        const double walking = runUntil([&] { return moveSpeed() == kWalking; });
        // What remains is the delay beyond the second wait. If the piece is listed at 12.0, the
        // second wait is 0.5 and the walk begins at 13.5, the result is 1.0, the report's second.
        return walking - listed - secondWait;
    };

    const double firstDelay = drop(7);
    EXPECT_TRUE(AnimalController::isPopTut);
    EXPECT_GE(firstDelay + kTimeEpsilon, 1.0) << "the report waits one second after the second wait";
    // Two waits follow each other here, the second wait and the report's second, and each may end
    // up to one step late, hence two steps of slack. The unreported drop below has one wait and
    // gets one step.
    EXPECT_LE(firstDelay, 1.0 + 2 * kFixedStep + kTimeEpsilon);

    // This drop begins while the animal is walking, as the first call returned at the start of a
    // walk. It therefore also shows that poopShowTime() stops a walk.
    const double secondDelay = drop(11);
    EXPECT_GE(secondDelay + kTimeEpsilon, 0.0);
    EXPECT_LE(secondDelay, kFixedStep + kTimeEpsilon) << "a later drop is not reported";
    EXPECT_EQ(cage().animalDungList.size(), 2u);
}

TEST_F(AnimalTest, TheKeeperStopsAWalkingAnimalWhichGreetsAndWalksOn) {
    GameObject& lion = f.object("lion");
    animal().startAnimalMovement(); // during the tutorial a walk is only a walk
    f.run(0.5f);
    // Without a walk under way, the later check for 0 walks would prove nothing.
    ASSERT_EQ(walks(), 1);

    // The keeper's collider is put inside the lion's trigger, and the next step lets physics
    // notice the overlap. The keeper leaves right after that step, so he is no longer in the way
    // when the animal walks on.
    f.object("keeper").setPosition(lion.position());
    f.step();
    const double greeted = now();
    f.object("keeper").setPosition({-20, 0, 0});
    EXPECT_EQ(walks(), 0);
    EXPECT_EQ(moveSpeed(), kStanding);
    EXPECT_TRUE(animator().getBool("IsPerforming"));
    // The greeting is performance 1 with the hearts. The happy effect belongs to performance 0 and
    // must stay off.
    EXPECT_EQ(animator().getInteger("PerformIndex"), 1);
    EXPECT_TRUE(f.component<ParticleEffect>("loveFx").isPlaying());
    EXPECT_FALSE(f.object("happyFx").activeSelf());
    const glm::vec3 stopped = lion.position();

    const double walksOn = runUntil([&] { return moveSpeed() == kWalking; });
    EXPECT_EQ(lion.position(), stopped);
    EXPECT_FALSE(animator().getBool("IsPerforming"));
    const double pause = walksOn - greeted;
    // The generator is not seeded here, so either length of the pause, 2 or 3 whole seconds, is
    // accepted, but nothing in between.
    EXPECT_TRUE(std::abs(pause - 2.0) < 1e-4 || std::abs(pause - 3.0) < 1e-4) << pause;
    EXPECT_FALSE(f.object("loveFx").activeSelf()) << "a new walk puts the hearts away";
}

TEST_F(AnimalTest, AWalkIsInterruptedToEatOrPerformByTheDraw) {
    struct Case {
        const char* name;
        int choice;                     ///< the draw from 0 to 4
        std::optional<int> performance; ///< the draw from 0 to 2 after a 4
        bool eats, performs, happyEffect;
        int shortestPause, longestPause; ///< whole seconds until the walk goes on; 0 = the walk goes on
    };
    const Case cases[] = {
        {"perform with the happy effect", 4, 0, false, true, true, 2, 3},
        {"perform without an effect", 4, 1, false, true, false, 2, 3},
        {"the other performance", 4, 2, false, true, false, 2, 3},
        {"eat", 2, std::nullopt, true, false, false, 1, 3},
        {"walk on", 0, std::nullopt, false, false, false, 0, 0},
        {"walk on too", 3, std::nullopt, false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A seed whose next draws are this case's.
        std::uint64_t seed = 1;
        // Each seed is tried on a fresh generator. The upper bound of an integer range is
        // excluded, so range(0, 5) gives 0 to 4. A case with a performance fits about one seed in
        // 15 (1/5 times 1/3), so the search is short. Without one, the second draw is not looked
        // at.
        for (;; ++seed) {
            Random replay(seed);
            if (replay.range(0, 5) != c.choice)
                continue;
            if (!c.performance || replay.range(0, 3) == *c.performance)
                break;
        }
        // A fresh level for each case clears the animator's flags and the effect's play count,
        // which would otherwise carry over from the case before.
        start(0);
        animal().startAnimalMovement();
        f.step();
        // Reseeding comes after the walk has started, since starting one may draw numbers too.
        // animationSetup() is then called directly instead of waiting for its invoke, so its draws
        // are the first ones from the seed.
        f.engine().random().reseed(seed);
        animal().animationSetup();

        EXPECT_EQ(animator().getBool("IsEating"), c.eats);
        EXPECT_EQ(animator().getBool("IsPerforming"), c.performs);
        if (c.performance) {
            EXPECT_EQ(animator().getInteger("PerformIndex"), *c.performance);
        }
        EXPECT_EQ(f.component<ParticleEffect>("happyFx").playCount(), c.happyEffect ? 1 : 0);
        EXPECT_EQ(f.object("happyFx").activeSelf(), c.happyEffect);
        // For these draws the walk must be untouched: the same single tween, walking speed and no
        // "AnimationControll" pending that would cut in later.
        if (c.longestPause == 0) {
            EXPECT_EQ(walks(), 1);
            EXPECT_EQ(moveSpeed(), kWalking);
            EXPECT_FALSE(animal().isInvoking("AnimationControll"));
            continue;
        }
        EXPECT_EQ(walks(), 0);
        EXPECT_EQ(moveSpeed(), kStanding);
        const double stopped = now();
        const double pause = runUntil([&] { return moveSpeed() == kWalking; }) - stopped;
        // The length of the pause is random within the case's range, so the test checks that it is
        // a whole number of seconds and then that it lies between the two bounds.
        EXPECT_NEAR(pause, std::round(pause), 1e-4);
        EXPECT_GE(pause, c.shortestPause - 1e-4);
        EXPECT_LE(pause, c.longestPause + 1e-4);
        EXPECT_FALSE(animator().getBool("IsEating"));
        EXPECT_FALSE(animator().getBool("IsPerforming"));
    }
}

} // namespace
} // namespace tz
