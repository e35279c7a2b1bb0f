// The visitor pool: the copies it makes, and when it releases them (start-up burst, tutorial burst,
// repeating releases by the number of bought cages). The template here is a bare object, so a released copy
// simply stays out and every release can be counted.
#include "frame/StoredKeys.h"
#include "platform/prefs.h"
#include "support/scene_fixture.h"
#include "visitors/CustomerManager.h"
#include "visitors/CustomerPetrol.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace tz {
namespace {

using test::SceneFixture;

std::string poolLevel(int copies, bool withExit = true) {
    return R"({"objects": [
        {"id": "visitor", "name": "Visitor", "active": false},
        {"id": "pool", "name": "Pool"},
        {"id": "exit", "name": "HBCustomerEntry_Gate", "position": [4, 0, -9]},
        {"id": "manager", "name": "CustomerController", "components": [
            {"type": "CustomerManager", "objectToPool": "visitor", "amountToPool": )" +
           std::to_string(copies) + R"(, "parentObject": "pool", "customerExitPosList": )" +
           (withExit ? R"(["exit"])" : "[]") + "}]}]}";
}

/// One run of a pool level. The published behaviours are cleared around it.
class PoolRun {
  public:
    explicit PoolRun(std::uint64_t seed = 1) : f(seed) { resetStatics(); }
    ~PoolRun() { resetStatics(); }
    static void resetStatics() {
        CustomerManager::_instance = nullptr;
        CustomerPetrol::_instance = nullptr;
    }

    /// Loads a pool of `copies` with the given stored progress and runs the first frame (the controller's
    /// started event); returns the game time of that frame.
    double start(int copies, int tutorialDone, int zooEntrance, int cagesBought, bool withExit = true) {
        f.engine().prefs().setInt(keys::TutorialDone.name, tutorialDone);
        f.engine().prefs().setInt(keys::ZooEntrance.name, zooEntrance);
        f.engine().prefs().setInt(keys::TotalZooUnlock.name, cagesBought);
        f.load(poolLevel(copies, withExit));
        f.activate();
        f.step();
        return f.scene().time();
    }
    CustomerManager& manager() { return f.component<CustomerManager>("manager"); }
    int released() {
        int out = 0;
        for (GameObject* c : f.object("pool").children())
            out += c->activeSelf() ? 1 : 0;
        return out;
    }
    /// Steps `seconds` and returns the game time of every release (twice for two in one frame).
    std::vector<double> releasesDuring(float seconds, int stopAfter = 1 << 30) {
        std::vector<double> times;
        const double until = f.scene().time() + seconds;
        int before = released();
        while (f.scene().time() + 1e-6 < until && static_cast<int>(times.size()) < stopAfter) {
            f.step();
            for (const int now = released(); before < now; ++before)
                times.push_back(f.scene().time());
        }
        return times;
    }
    /// Starts a pool with the tutorial running and runs past the controller's start-up wait, which then
    /// finds nothing to do.
    void startDuringTutorial(int copies) {
        start(copies, 0, 0, 0);
        f.run(3.5f);
    }
    /// Arms a release as the end of the tutorial does.
    void finishTutorialAndArm(int cagesBought) {
        f.engine().prefs().setInt(keys::TutorialDone.name, 1);
        f.engine().prefs().setInt(keys::ZooEntrance.name, 1);
        f.engine().prefs().setInt(keys::TotalZooUnlock.name, cagesBought);
        manager().setupCharacterAI();
    }

    SceneFixture f;
};

class CustomerManagerTest : public testing::Test, public PoolRun {};

constexpr double kHalfFrame = 0.5 / 60;

MATCHER_P(AtTimes, expected, "") {
    if (arg.size() != expected.size())
        return false;
    for (size_t i = 0; i < arg.size(); ++i)
        if (std::abs(arg[i] - expected[i]) > kHalfFrame)
            return false;
    return true;
}

std::vector<double> shifted(double origin, std::vector<double> offsets) {
    for (double& t : offsets)
        t += origin;
    return offsets;
}

TEST_F(CustomerManagerTest, StartedMakesInactiveCopiesUnderTheParentInCreationOrder) {
    start(4, 0, 0, 0);
    CustomerManager& m = manager();
    ASSERT_EQ(m.pooledObjects.size(), 4u);
    GameObject& pool = f.object("pool");
    ASSERT_EQ(pool.childCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m.pooledObjects[static_cast<size_t>(i)].get(), pool.child(i));
        EXPECT_FALSE(pool.child(i)->activeSelf());
    }
    EXPECT_EQ(CustomerManager::_instance.get(), &m);
}

TEST_F(CustomerManagerTest, AReleasePutsTheFirstFreeCopyAtAnExitPoint) {
    start(3, 0, 0, 0);
    manager().CustomerControlling();
    GameObject* first = manager().pooledObjects[0].get();
    EXPECT_TRUE(first->activeSelf());
    EXPECT_EQ(first->position(), f.object("exit").position());
    EXPECT_EQ(released(), 1);
    first->setActive(false); // back in the pool: the scan starts from the front again
    manager().CustomerControlling();
    EXPECT_TRUE(first->activeSelf());
    EXPECT_EQ(released(), 1);
}

TEST_F(CustomerManagerTest, WithoutAnExitPointNobodyIsReleased) {
    start(3, 0, 0, 0, /*withExit=*/false);
    EXPECT_EQ(manager().getExitPoint(), nullptr);
    manager().CustomerControlling();
    manager().setupCharacterAIOnTutorialTime();
    EXPECT_EQ(releasesDuring(2.0f).size(), 0u);
    EXPECT_EQ(released(), 0);
}

TEST_F(CustomerManagerTest, WithEveryCopyOutAReleaseDoesNothing) {
    start(2, 0, 0, 0);
    for (int i = 0; i < 3; ++i)
        manager().CustomerControlling();
    EXPECT_EQ(released(), 2);
}

TEST(CustomerManagerBurstTest, StartUpBurstAndFirstArming) {
    const struct Case {
        const char* name;
        int tutorialDone, zooEntrance, cagesBought;
        std::vector<double> releases; // seconds after the controller started, within its first 4.5 s
        bool armed;
    } cases[] = {
        {"four cages: one visitor each 0.2 s apart, then the repeating release 1 s after the first",
         1,
         1,
         4,
         {3.0, 3.2, 3.4, 3.6, 4.0},
         true},
        {"no cage bought: no burst, the repeating release 4 s after the start", 1, 1, 0, {4.0}, true},
        {"entrance not bought: the burst but no repeating release", 1, 0, 3, {3.0, 3.2, 3.4}, false},
        {"tutorial running: nothing", 0, 1, 3, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PoolRun run;
        const double started = run.start(10, c.tutorialDone, c.zooEntrance, c.cagesBought);
        EXPECT_THAT(run.releasesDuring(4.5f), AtTimes(shifted(started, c.releases)));
        EXPECT_EQ(run.manager().isInvoking("CustomerControlling"), c.armed);
    }
}

TEST(CustomerManagerBurstTest, TutorialBurstReleasesFiveVisitorsWhilePoolLasts) {
    const struct Case {
        int copies;
        std::vector<double> releases;
    } cases[] = {
        {10, {0.0, 0.2, 0.4, 0.6, 0.8}}, {3, {0.0, 0.2, 0.4}}, // the fourth and fifth steps find no free copy
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copies);
        PoolRun run;
        run.start(c.copies, 0, 0, 0);
        const double called = run.f.scene().time();
        run.manager().setupCharacterAIOnTutorialTime();
        std::vector<double> times(static_cast<size_t>(run.released()), called); // the first step runs at once
        for (double t : run.releasesDuring(2.0f))
            times.push_back(t);
        EXPECT_THAT(times, AtTimes(shifted(called, c.releases)));
        EXPECT_FALSE(run.manager().isInvoking("CustomerControlling"));
    }
}

TEST_F(CustomerManagerTest, ArmingIsRefusedUntilTheTutorialIsDoneAndTheEntranceBought) {
    startDuringTutorial(5);
    f.engine().prefs().setInt(keys::TotalZooUnlock.name, 6);
    manager().setupCharacterAI();
    f.engine().prefs().setInt(keys::TutorialDone.name, 1);
    manager().setupCharacterAI();
    EXPECT_FALSE(manager().isInvoking("CustomerControlling"));
    EXPECT_EQ(releasesDuring(10.0f).size(), 0u); // refused armings are not remembered
}

TEST_F(CustomerManagerTest, EveryArmingAddsAReleaseAndNoneIsCancelled) {
    startDuringTutorial(10);
    const double first = f.scene().time();
    finishTutorialAndArm(6);
    manager().setupCharacterAI();
    f.run(0.5f);
    const double second = f.scene().time();
    manager().setupCharacterAI();
    // Periods for six cages are 1 to 4 s: up to 1.9 s after the first arming only first deliveries come.
    EXPECT_THAT(releasesDuring(1.4f), AtTimes(std::vector<double>{first + 1, first + 1, second + 1}));
    EXPECT_TRUE(manager().isInvoking("CustomerControlling"));
}

// One arming per run, seeded differently: the first release comes 1 s after the arming, the next one period
// later; over the runs the periods cover exactly the range of the number of cages bought.
struct PeriodCase {
    int cagesBought;
    int lowest, highest; // whole seconds, both included
};

class ReleasePeriodTest : public testing::TestWithParam<PeriodCase> {};

TEST_P(ReleasePeriodTest, PeriodIsAWholeNumberOfSecondsFromTheRangeOfBoughtCages) {
    const PeriodCase c = GetParam();
    constexpr int kRuns = 40;
    std::set<int> periods;
    for (std::uint64_t seed = 1; seed <= kRuns; ++seed) {
        PoolRun run(seed);
        run.startDuringTutorial(3);
        const double armed = run.f.scene().time();
        run.finishTutorialAndArm(c.cagesBought);
        const std::vector<double> times = run.releasesDuring(1.0f + c.highest + 0.5f, 2);
        ASSERT_EQ(times.size(), 2u) << "seed " << seed;
        EXPECT_NEAR(times[0], armed + 1.0, kHalfFrame);
        const double period = times[1] - times[0];
        EXPECT_NEAR(period, std::round(period), kHalfFrame) << "seed " << seed;
        periods.insert(static_cast<int>(std::lround(period)));
    }
    std::set<int> expected;
    for (int p = c.lowest; p <= c.highest; ++p)
        expected.insert(p);
    EXPECT_EQ(periods, expected);
}

INSTANTIATE_TEST_SUITE_P(ByCagesBought, ReleasePeriodTest,
                         testing::Values(PeriodCase{0, 1, 7}, PeriodCase{1, 8, 12}, PeriodCase{2, 7, 11},
                                         PeriodCase{3, 6, 9}, PeriodCase{4, 5, 9}, PeriodCase{5, 3, 8},
                                         PeriodCase{6, 1, 4}, PeriodCase{7, 1, 7}, PeriodCase{-1, 1, 7}),
                         [](const testing::TestParamInfo<PeriodCase>& info) {
                             const int n = info.param.cagesBought;
                             return n < 0 ? std::string("Negative") : std::to_string(n) + "Cages";
                         });

} // namespace
} // namespace tz
