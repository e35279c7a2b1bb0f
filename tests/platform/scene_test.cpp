// The scene's contract with game code: lifecycle and frame order, destruction, calls by name, routines,
// tweens, references, copies and the random generator.
#include "platform/component.h"
#include "platform/engine.h"
#include "platform/falling.h"
#include "platform/game_object.h"
#include "platform/random.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/text_label.h"
#include "platform/type_builder.h"
#include "support/scene_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace tz {
namespace {

using test::SceneFixture;
using testing::ElementsAre;
using testing::IsEmpty;

/// What the probes saw, in order: "<label or id>.<event>".
std::vector<std::string>& events() {
    // Built on first use and shared by the tests in the process, so entries stay until someone
    // clears them. Tests that count events clear the log right before the part they measure.
    static std::vector<std::string> log;
    return log;
}

/// The events that start with "<who>.", in order.
std::vector<std::string> eventsOf(const std::string& who) {
    // The dot belongs to the prefix so that one name being the start of another does no harm:
    // asking for "b" finds "b.disabled" but would not find "bystander.disabled".
    std::vector<std::string> out;
    for (const std::string& e : events())
        if (e.starts_with(who + "."))
            out.push_back(e);
    return out;
}

// Counts entries equal to the whole string, so the "who" part must match too; an event that was
// never logged gives 0.
long count(const std::string& event) {
    return std::count(events().begin(), events().end(), event);
}

/// A behaviour that logs every hook and can be given extra work per hook.
class SceneTestProbe final : public Behaviour {
    TZ_COMPONENT(SceneTestProbe)
  public:
    using Hook = std::function<void(SceneTestProbe&)>;

    // Stands in for the object's id in the log when it is set. Being a registered field, it is
    // copied by instantiate, so a labelled original and its copies log under the same name.
    std::string label;
    int count = 0;
    float speed = 0.0f;
    glm::vec3 offset{0.0f};
    Ref<GameObject> other;
    Ref<SceneTestProbe> peer;
    std::vector<Ref<GameObject>> list;

    // Not fields: copies start without them.
    Hook whenEnabled, whenStarted, whenTicked, whenLateTicked, whenCounted;
    // The frame number of each call to Count, which lets tests check when a delayed call fired and
    // not just how often.
    std::vector<long> countFrames;

    // Needs a live object, since an unlabelled probe asks it for its id. It is deliberately absent
    // from the registration below, and a test relies on calls by name not finding it.
    void note(const std::string& what) {
        events().push_back((label.empty() ? std::string(gameObject()->id) : label) + "." + what);
    }
    long frame() const { return gameObject()->scene().frameCount(); }

    void created() override { note("created"); }
    void onEnabled() override {
        // Each hook logs before it runs its extra work, so whatever that work causes appears in
        // the log after the hook's own entry.
        note("enabled");
        if (whenEnabled)
            whenEnabled(*this);
    }
    void started() override {
        note("started");
        if (whenStarted)
            whenStarted(*this);
    }
    void tick() override {
        note("tick");
        if (whenTicked)
            whenTicked(*this);
    }
    void lateTick() override {
        note("late");
        if (whenLateTicked)
            whenLateTicked(*this);
    }
    void onDisabled() override { note("disabled"); }
    void destroyed() override { note("destroyed"); }

    // The counter goes up before whenCounted runs, so a hook that tests for count == 3 acts during
    // the third call, not the fourth.
    void Count() {
        ++count;
        countFrames.push_back(frame());
        note("Count");
        if (whenCounted)
            whenCounted(*this);
    }
    // `other` must be set before this runs. The entry is written once setActive has returned, so
    // events sent from inside the activation stand before "activated" in the log.
    void ActivateOther() {
        other->setActive(true);
        note("activated");
    }
    void Add(int n) { count += n; }
};

// Fields listed here can be set from level data and are carried over to copies; methods listed
// here can be reached by invoke and callByName. A member left out is unknown to both.
TZ_REGISTER_TYPE(SceneTestProbe,
                 TZ_FIELD(label) TZ_FIELD(count) TZ_FIELD(speed) TZ_FIELD(offset) TZ_FIELD(other)
                     TZ_FIELD(peer) TZ_FIELD(list) TZ_METHOD(Count) TZ_METHOD(ActivateOther) TZ_METHOD(Add))

class SceneTest : public testing::Test {
  protected:
    // The log outlives each test. The fixture member is built before this body runs, so the
    // clearing also removes anything logged while it was set up.
    SceneTest() { events().clear(); }

    /// A new object of that id (and name) with a probe, not yet running unless the scene is.
    SceneTestProbe& probe(const std::string& id, GameObject* parent = nullptr, bool active = true) {
        // The id is passed as the name too. The active flag is set before the probe is added, so
        // an inactive object's probe gets no created or enabled, even when the scene is already
        // running.
        GameObject* o = f.scene().createObject(id, parent, id);
        o->setActive(active);
        return *o->addComponent<SceneTestProbe>();
    }
    GameObject& object(const std::string& id) { return f.object(id); }

    SceneFixture f;
};

// --- lifecycle ---------------------------------------------------------------------------------------------

TEST_F(SceneTest, ActivationCreatesAndEnablesEveryBehaviourBeforeAnyStartsInSceneOrder) {
    SceneTestProbe& a = probe("a");
    probe("c", a.gameObject());
    probe("b");
    probe("off", nullptr, false);

    f.activate();
    // Activation alone sends created and enabled, object by object, with child c directly after
    // its parent a. Nothing is started yet, and "off" does not appear at all.
    EXPECT_THAT(events(),
                ElementsAre("a.created", "a.enabled", "c.created", "c.enabled", "b.created", "b.enabled"));

    events().clear();
    f.step();
    // The phases do not interleave: all starts come before the first tick, and all ticks before
    // the first late tick.
    EXPECT_THAT(events(), ElementsAre("a.started", "c.started", "b.started", "a.tick", "c.tick", "b.tick",
                                      "a.late", "c.late", "b.late"));
}

Routine activateNextFrame(SceneTestProbe& p) {
    // Without this wait the routine would activate the other object from inside startRoutine,
    // which is during started, and the routine phase would go untested.
    co_await nextFrame();
    p.ActivateOther();
}

TEST_F(SceneTest, ObjectActivatedLaterIsCreatedInsideTheCallAndStartedBeforeItsFirstTick) {
    using Arm = std::function<void(SceneTestProbe&)>;
    // Frames count from 1, so this acts on the second one, after the scene's first round of starts
    // is over. The equality also limits it to one activation, although the hook runs every frame.
    auto onSecondFrame = [](SceneTestProbe& s) {
        if (s.frame() == 2)
            s.ActivateOther();
    };
    const struct {
        const char* phase;
        Arm arm;
    } cases[] = {
        {"started", [](SceneTestProbe& a) { a.whenStarted = [](SceneTestProbe& s) { s.ActivateOther(); }; }},
        {"tick", [&](SceneTestProbe& a) { a.whenTicked = onSecondFrame; }},
        {"delayed call",
         [](SceneTestProbe& a) {
             // The delay of 0.02 s is longer than a frame of 1/60 s, so the call arrives on a
             // later frame from the timers and not during the frame that armed it.
             a.whenStarted = [](SceneTestProbe& s) { s.invoke("ActivateOther", 0.02f); };
         }},
        {"routine",
         [](SceneTestProbe& a) {
             a.whenStarted = [](SceneTestProbe& s) { s.startRoutine(activateNextFrame(s)); };
         }},
        {"tween completion",
         [](SceneTestProbe& a) {
             a.whenStarted = [](SceneTestProbe& s) {
                 s.gameObject()->scene().tweens().move(*s.gameObject(), {1, 0, 0}, 0.02f, Ease::Linear,
                                                       [&s] { s.ActivateOther(); });
             };
         }},
        {"late tick", [&](SceneTestProbe& a) { a.whenLateTicked = onSecondFrame; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        // The reset replaces the scene, so probes of the previous case must not be used after it.
        // Clearing the log comes second, to drop anything the old scene logged on its way out.
        f.reset();
        events().clear();
        SceneTestProbe& x = probe("x", nullptr, false);
        SceneTestProbe& a = probe("a");
        a.other = x.gameObject();
        c.arm(a);
        f.activate();
        f.step(5);

        const auto& log = events();
        const auto activated = std::find(log.begin(), log.end(), "a.activated");
        ASSERT_NE(activated, log.end());
        // Keeps the two look-backs below inside the log.
        ASSERT_GE(activated - log.begin(), 2);
        // ActivateOther logs only after setActive returns, so finding these two entries directly
        // before it shows that they were sent inside the call and not put off to a later phase.
        EXPECT_EQ(*(activated - 2), "x.created");
        EXPECT_EQ(*(activated - 1), "x.enabled");
        const auto started = std::find(log.begin(), log.end(), "x.started");
        const auto firstTick = std::find(log.begin(), log.end(), "x.tick");
        ASSERT_NE(firstTick, log.end());
        // If x was never started, `started` is the end of the log and this comparison fails as
        // well, so a missing start cannot slip through.
        EXPECT_LT(started, firstTick);
        EXPECT_EQ(count("x.started"), 1);
        EXPECT_EQ(count("x.created"), 1);
    }
}

TEST_F(SceneTest, BehaviourThatDeactivatesItsObjectWhileBeingEnabledStartsOnlyAfterALaterEnabling) {
    SceneTestProbe& x = probe("x");
    bool once = false;
    // std::exchange returns the old value, so only the first enabling switches the object off.
    // Without the flag, the second setActive(true) below would be undone in the same way.
    x.whenEnabled = [&](SceneTestProbe& s) {
        if (!std::exchange(once, true))
            s.gameObject()->setActive(false);
    };
    f.activate();
    // Three frames pass without a started: the start that was due is given up when the object is
    // switched off before its first frame.
    f.step(3);
    EXPECT_THAT(events(), ElementsAre("x.created", "x.enabled", "x.disabled"));

    events().clear();
    object("x").setActive(true);
    f.step();
    EXPECT_THAT(events(), ElementsAre("x.enabled", "x.started", "x.tick", "x.late"));
}

Routine everyFrame(SceneTestProbe& p) {
    for (;;) {
        // Logging comes before the wait, and startRoutine runs up to the first wait at once. The
        // number of entries is therefore one for the start plus one per frame.
        p.note("routine");
        co_await nextFrame();
    }
}

TEST_F(SceneTest, DeactivationSendsDisabledAtOnceAndStopsTheSubtreesRoutines) {
    SceneTestProbe& parent = probe("parent");
    SceneTestProbe& child = probe("child", parent.gameObject());
    f.activate();
    child.startRoutine(everyFrame(child));
    f.step(2);
    // One entry from startRoutine and one from each of the two frames.
    EXPECT_EQ(count("child.routine"), 3);

    events().clear();
    parent.gameObject()->setActive(false);
    // The child was not switched off itself; it is told because its parent was, parent first,
    // before setActive returns.
    EXPECT_THAT(events(), ElementsAre("parent.disabled", "child.disabled"));
    f.step(3);
    EXPECT_THAT(events(), ElementsAre("parent.disabled", "child.disabled"));

    // Stopped, not paused: activating again does not bring the routine back.
    parent.gameObject()->setActive(true);
    f.step(3);
    EXPECT_EQ(count("child.routine"), 0);
    EXPECT_EQ(count("child.tick"), 3);

    // Disabling the behaviour alone leaves its routines running.
    child.startRoutine(everyFrame(child));
    child.setEnabled(false);
    // Clearing after the routine was started drops its immediate first entry, so two frames leave
    // exactly two.
    events().clear();
    f.step(2);
    EXPECT_EQ(count("child.routine"), 2);
}

TEST_F(SceneTest, DestroyIsDeferredToTheEndOfTheFrameAndSilencesTheObject) {
    // a comes before b in scene order, so in frame 2 it destroys b before b's own tick is due.
    // That tick must then be skipped although b still exists until the frame ends.
    SceneTestProbe& a = probe("a");
    SceneTestProbe& b = probe("b");
    SceneTestProbe& inner = probe("inner", b.gameObject());
    a.whenTicked = [](SceneTestProbe& s) {
        if (s.frame() == 2)
            s.gameObject()->scene().destroy(s.other.get());
    };
    a.other = b.gameObject();
    f.activate();
    // One and a half steps fall between the first and second frame, so the call is due in the very
    // frame in which b is destroyed, and must still not fire.
    b.invoke("Count", 1.5f * kFixedStep); // due in frame 2
    b.startRoutine(everyFrame(b));
    f.scene().tweens().move(*b.gameObject(), {5, 0, 0}, 1.0f, Ease::Linear, [&] { b.note("moved"); });
    const Ref<GameObject> objectRef = b.gameObject();
    const Ref<SceneTestProbe> probeRef = &b;
    // A reference converted to the base type has to notice the destruction as well, not only the
    // one it was made from.
    const Ref<Behaviour> baseRef = probeRef;
    const Ref<GameObject> innerRef = inner.gameObject();
    f.step();

    events().clear();
    f.step();
    // A multiset, because only the number of events matters here, not the order in which b and its
    // child are taken down.
    const std::multiset<std::string> seen(events().begin(), events().end());
    EXPECT_EQ(seen.count("b.disabled"), 1);
    EXPECT_EQ(seen.count("b.destroyed"), 1);
    EXPECT_EQ(seen.count("inner.disabled"), 1);
    EXPECT_EQ(seen.count("inner.destroyed"), 1);
    // Two events each and no more: this total rules out a tick, a late tick, a routine entry, the
    // delayed Count and the tween's "moved" in the frame of the destruction.
    EXPECT_EQ(eventsOf("b").size() + eventsOf("inner").size(), 4u) << testing::PrintToString(events());
    EXPECT_FALSE(objectRef);
    EXPECT_FALSE(probeRef);
    EXPECT_FALSE(baseRef);
    EXPECT_FALSE(innerRef);
    EXPECT_EQ(f.scene().findById("b"), nullptr);
    EXPECT_EQ(f.scene().findById("inner"), nullptr);
    EXPECT_EQ(f.scene().tweens().size(), 0u);

    events().clear();
    f.step(2);
    EXPECT_THAT(eventsOf("b"), IsEmpty());
}

TEST_F(SceneTest, ComponentChangesMoveOnlyWhenAComponentOfThatTypeJoinsOrLeaves) {
    SceneTestProbe& a = probe("a");
    GameObject& other = *f.scene().createObject("other");
    f.activate();
    // The cases build on each other in one scene and must keep their order: the "b" added by the
    // first is marked for destruction later, and only the following frame removes it.
    const struct Case {
        const char* what;
        std::function<void()> act;
        bool moves;
    } cases[] = {
        {"a probe added", [&] { probe("b"); }, true},
        {"a component of another type added", [&] { other.addComponent<TextLabel>(); }, false},
        {"deactivated and activated again",
         [&] {
             a.gameObject()->setActive(false);
             a.gameObject()->setActive(true);
         },
         false},
        {"disabled", [&] { a.setEnabled(false); }, false},
        {"copied", [&] { f.scene().instantiate(*a.gameObject()); }, true},
        {"marked for destruction", [&] { f.scene().destroy(&object("b")); }, false},
        {"destroyed as the frame ends", [&] { f.step(); }, true},
        {"removed from its object", [&] { a.gameObject()->removeComponent(&a); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only a difference from the earlier value is tested, not its size, since one action may
        // move the number more than once.
        const std::uint64_t before = f.scene().componentChanges(SceneTestProbe::staticType());
        c.act();
        EXPECT_EQ(f.scene().componentChanges(SceneTestProbe::staticType()) != before, c.moves);
    }
}

TEST_F(SceneTest, PlacedListsWhatCodeMovedAboveOrAtAWatchedObjectOnce) {
    Scene& scene = f.scene();
    GameObject& holder = *scene.createObject("holder", nullptr, "holder");
    GameObject& piece = *scene.createObject("piece", &holder, "piece");
    GameObject& other = *scene.createObject("other", nullptr, "other");
    GameObject& stranger = *scene.createObject("stranger", nullptr, "stranger");
    // Watches are counted. This first one is still held when the "watched twice, unwatched once"
    // case adds another and gives it back (1, 2, 1), and only the "unwatched" case brings the
    // count to 0.
    piece.watchPlacement();
    // Taking the list also empties it, so each call shows only what was placed since the last one.
    // References whose object is gone are skipped.
    auto taken = [&] {
        std::vector<std::string> names;
        for (const Ref<GameObject>& o : scene.takePlaced())
            if (o)
                names.push_back(o->name);
        return names;
    };
    // Drops whatever setting up the objects may have listed, so that the first case starts from an
    // empty list.
    taken();
    const struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> placed;
    } cases[] = {
        {"nothing moved", [] {}, {}},
        {"the watched object, twice",
         [&] {
             // Two changes before the list is taken give one entry, not two.
             piece.setPosition({1, 0, 0}), piece.setLocalScale({2, 2, 2});
         },
         {"piece"}},
        {"its parent",
         [&] {
             // The list names the object that was moved, not the watched one below it, so a reader
             // has to look downwards from each entry.
             holder.setLocalPosition({0, 1, 0});
         },
         {"holder"}},
        {"an object with nothing watched below",
         [&] {
             stranger.setLocalPosition({0, 1, 0});
         },
         {}},
        {"moved under another parent", [&] { piece.setParent(&other); }, {"piece"}},
        {"its old parent",
         [&] {
             // From the previous case on, piece hangs under `other`, so moving its former parent
             // no longer concerns any watched object.
             holder.setLocalPosition({0, 2, 0});
         },
         {}},
        {"its new parent",
         [&] {
             other.setLocalPosition({0, 2, 0});
         },
         {"other"}},
        {"watched twice, unwatched once",
         [&] { piece.watchPlacement(), piece.unwatchPlacement(), piece.setPosition({}); },
         {"piece"}},
        {"unwatched",
         [&] {
             // The order matters: the last watch is given up first, so neither the move of piece
             // nor that of its parent is listed.
             piece.unwatchPlacement(), piece.setPosition({3, 0, 0}), other.setLocalPosition({});
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_EQ(taken(), c.placed);
    }
    // Both ends are checked: `other` after its child gave up the last watch, and holder after the
    // watched child was moved away.
    EXPECT_FALSE(other.watchedBelow());
    EXPECT_FALSE(holder.watchedBelow());
}

// A behaviour that rests until placed leaves the ticks; code placing its object or one above it, or
// switching it off and on, brings it back. Moving anything else, or its old parent, does not.
TEST_F(SceneTest, RestingBehaviourTicksAgainOnlyOncePlacedOrSwitchedOn) {
    Scene& scene = f.scene();
    GameObject& pile = *scene.createObject("pile", nullptr, "pile");
    GameObject& other = *scene.createObject("other", nullptr, "other");
    SceneTestProbe& coin = probe("coin", &pile);
    // It goes back to rest in each tick, so being woken costs exactly one tick. That is why the
    // cases expect 0 or 1 over three frames and never 3.
    coin.whenTicked = [](SceneTestProbe& s) { s.restUntilPlaced(); };
    f.activate();
    // The cases share one scene, and the coin changes parent halfway: before that moving pile
    // wakes it, afterwards only moving `other` does.
    const struct Case {
        const char* what;
        std::function<void()> act;
        long ticks; // over the three frames after it
    } cases[] = {
        {"nothing moved", [] {}, 0},
        {"another object moved",
         [&] {
             other.setLocalPosition({1, 0, 0});
         },
         0},
        {"its object placed",
         [&] {
             coin.gameObject()->setPosition({0, 1, 0});
         },
         1},
        {"its parent placed",
         [&] {
             pile.setLocalPosition({0, 0, 1});
         },
         1},
        {"switched off and on", [&] { coin.setEnabled(false), coin.setEnabled(true); }, 1},
        {"moved to another parent", [&] { coin.gameObject()->setParent(&other); }, 1},
        {"its old parent placed",
         [&] {
             pile.setLocalPosition({0, 0, 2});
         },
         0},
        {"its new parent placed",
         [&] {
             other.setLocalPosition({2, 0, 0});
         },
         1},
        {"deactivated and placed", [&] { coin.gameObject()->setActive(false), other.setLocalPosition({}); },
         0},
    };
    f.step(3); // its first tick lays it to rest
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events().clear();
        c.act();
        f.step(3);
        EXPECT_EQ(count("coin.tick"), c.ticks);
    }
    // The coin was placed while inactive, which gave no tick; switching it on again gives one,
    // after which it rests as before.
    coin.gameObject()->setActive(true);
    f.step(3);
    EXPECT_EQ(count("coin.tick"), 1);
    // Destroying a resting behaviour must also remove it from whatever wakes the resting ones. No
    // expectation follows: the move and the step below only have to run through without reaching
    // the coin.
    scene.destroy(coin.gameObject()); // while resting
    f.step();
    other.setLocalPosition({3, 0, 0});
    f.step(); // nothing below `other` is woken
}

// A falling prop lands and rests out of the ticks; lifted by code, it falls again, and so when what holds it
// is.
TEST_F(SceneTest, FallingPropLandsAndFallsAgainWhenLifted) {
    GameObject& pile = *f.scene().createObject("pile", nullptr, "pile");
    GameObject& coin = *f.scene().createObject("coin", &pile, "coin");
    coin.addComponent<Falling>();
    coin.setPosition({0, 2, 0});
    f.activate();
    f.run(2.0f);
    // Compared exactly, so the landing has to put the prop on the ground and not merely close to
    // it.
    EXPECT_EQ(coin.position().y, 0.0f);
    coin.setPosition({1, 1, 0});
    f.run(2.0f);
    // The fall changes the height alone: x stays at the 1 that code gave it.
    EXPECT_EQ(coin.position(), glm::vec3(1, 0, 0));
    // The coin itself is not touched here. Raising the pile carries it up by 1, and it must fall
    // back to height 0 in the world, not relative to its parent.
    pile.setPosition({0, 1, 0});
    f.run(2.0f);
    EXPECT_EQ(coin.position().y, 0.0f);
}

TEST_F(SceneTest, RefsToDestroyedTargetsStayNoneWhenTheirSlotIsReused) {
    SceneTestProbe& p = probe("p");
    f.activate();
    const Ref<GameObject> objectRef = p.gameObject();
    const Ref<SceneTestProbe> probeRef = &p;
    EXPECT_EQ(objectRef.get(), p.gameObject());
    f.scene().destroy(p.gameObject());
    f.step();

    // Several new objects are made so that the freed slot is likely to be taken again. The old
    // references must not come alive through the newcomer.
    std::vector<Ref<GameObject>> fresh;
    fresh.reserve(8);
    for (int i = 0; i < 8; ++i)
        fresh.emplace_back(f.scene().createObject("fresh"));
    EXPECT_FALSE(objectRef);
    EXPECT_TRUE(objectRef == nullptr);
    EXPECT_FALSE(probeRef);
    for (const Ref<GameObject>& r : fresh) {
        EXPECT_TRUE(r);
        // Comparing must tell the two apart even if the new object sits in the slot the dead
        // reference used to point to.
        EXPECT_NE(r, objectRef);
    }
}

// --- calls by name -----------------------------------------------------------------------------------------

TEST_F(SceneTest, PendingCallsOfOneNameAllFireAndOneCancelRemovesThemAll) {
    SceneTestProbe& p = probe("p");
    SceneTestProbe& q = probe("q");
    f.activate();
    p.invoke("Count", 0.5f);
    // The second call with the same name is added next to the first and does not replace or
    // postpone it.
    p.invoke("Count", 1.0f);
    EXPECT_TRUE(p.isInvoking("Count"));
    f.run(1.0f);
    EXPECT_EQ(p.count, 2);
    EXPECT_FALSE(p.isInvoking("Count"));

    p.invoke("Count", 0.5f);
    p.invoke("Count", 1.0f);
    // `other` is not set on this probe, which is fine only because the call is due after 5 s and
    // the test runs for just one more second.
    p.invoke("ActivateOther", 5.0f);
    q.invoke("Count", 0.5f);
    p.cancelInvoke("Count");
    EXPECT_FALSE(p.isInvoking("Count"));
    EXPECT_TRUE(p.isInvoking("ActivateOther"));
    EXPECT_TRUE(q.isInvoking("Count"));
    f.run(1.0f);
    // Still 2 from the first half: both cancelled calls are gone, while q's call of the same name
    // fires, because cancelling is limited to the behaviour it is asked on.
    EXPECT_EQ(p.count, 2);
    EXPECT_EQ(q.count, 1);
}

TEST_F(SceneTest, RepeatingCallFiresAtItsFirstTimeThenEveryPeriodUntilCancelledFromInside) {
    SceneTestProbe& p = probe("p");
    // Cancels from within the call that is being fired, so the timers must cope with losing an
    // entry while they are handling it.
    p.whenCounted = [](SceneTestProbe& s) {
        if (s.count == 3)
            s.cancelInvoke("Count");
    };
    f.activate();
    p.invokeRepeating("Count", 1.0f, 0.5f);
    f.run(3.0f);
    // At 60 frames a second, 1 s is frame 60 and each further 0.5 s adds 30. Without the
    // cancelling, the 3 s run would go on to 150 and 180.
    EXPECT_THAT(p.countFrames, ElementsAre(60, 90, 120));
    EXPECT_FALSE(p.isInvoking("Count"));
}

TEST_F(SceneTest, RepeatingCallWithAPeriodShorterThanAFrameHoldsBackNoOtherCall) {
    SceneTestProbe& fast = probe("fast");
    SceneTestProbe& slow = probe("slow");
    f.activate();
    // A period of 0.001 s fits about sixteen times into one frame. Catching up on all of them
    // would make this timer due again and again before the other one gets its turn.
    fast.invokeRepeating("Count", 0.0f, 0.001f);
    slow.invoke("Count", 0.01f);
    f.step();
    EXPECT_THAT(slow.countFrames, ElementsAre(1));
    f.step(2);
    EXPECT_EQ(fast.count, 3); // at most once per frame
}

TEST_F(SceneTest, CallByNameReachesRegisteredMethodsOnly) {
    SceneTestProbe& p = probe("p");
    f.activate();
    EXPECT_TRUE(p.callByName("Add", CallArgument{CallArgument::Kind::Int, 4, nullptr}));
    EXPECT_TRUE(p.callByName("Count"));
    // Add brings 4 and Count brings 1, so the sum shows that both calls arrived and that the
    // argument was passed on.
    EXPECT_EQ(p.count, 5);
    // The method exists in C++, but only registered names are found.
    EXPECT_FALSE(p.callByName("note"));
    // A name that cannot be found is dropped when the call is asked for, so it does not wait in
    // the timers either.
    p.invoke("NoSuchMethod", 0.0f);
    EXPECT_FALSE(p.isInvoking("NoSuchMethod"));
}

TEST_F(SceneTest, CallsOfADestroyedBehaviourAreDropped) {
    SceneTestProbe& p = probe("p");
    f.activate();
    p.invoke("Count", 0.5f);
    // The earliest firing is at 0.2 s, which is frame 12. The destruction takes effect in frame 2,
    // so even one Count would mean that a call outlived its behaviour.
    p.invokeRepeating("Count", 0.2f, 0.2f);
    f.step();
    f.scene().destroy(p.gameObject());
    f.run(2.0f);
    EXPECT_EQ(count("p.Count"), 0);
    EXPECT_EQ(f.scene().timers().size(), 0u);
}

// Frames of 0.04 s (25 fps) sum to a little under 3 s after 75 frames: the wait must still end on frame 75.
Routine waitThreeSeconds(SceneTestProbe& p) {
    co_await wait(3.0f);
    p.note("waited");
}

TEST_F(SceneTest, WaitsEndOnTheFrameThatReachesTheirTimeDespiteRounding) {
    constexpr float kStep = 0.04f;
    const struct {
        const char* what;
        std::function<void(SceneTestProbe&)> begin;
    } cases[] = {
        {"delayed call", [](SceneTestProbe& p) { p.invoke("Count", 3.0f); }},
        {"routine wait", [](SceneTestProbe& p) { p.startRoutine(waitThreeSeconds(p)); }},
        {"tween",
         [](SceneTestProbe& p) {
             p.gameObject()->scene().tweens().move(*p.gameObject(), {1, 0, 0}, 3.0f, Ease::Linear,
                                                   [&p] { p.note("waited"); });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f.reset();
        events().clear();
        SceneTestProbe& p = probe("p");
        f.activate();
        c.begin(p);
        long doneAt = 0;
        // The loop goes on past 75 so that a wait ending a frame late is reported as 76. If
        // nothing ends by frame 80, doneAt stays 0.
        for (long frame = 1; frame <= 80 && !doneAt; ++frame) {
            f.step(1, kStep);
            // Each case logs only one of the two events, so the sum serves all three.
            if (count("p.waited") + count("p.Count") > 0)
                doneAt = frame;
        }
        EXPECT_EQ(doneAt, 75);
    }
}

// --- routines ----------------------------------------------------------------------------------------------

Routine recordFrames(SceneTestProbe& p, std::vector<long>& frames) {
    // `frames` is held by reference across the waits, so the caller's vector must live as long as
    // the routine can still be resumed.
    frames.push_back(p.frame());
    co_await nextFrame();
    frames.push_back(p.frame());
    co_await wait(1.5f);
    frames.push_back(p.frame());
    // Even a wait of no time gives up the current frame: the routine goes on in the next one,
    // hence 97 after 96.
    co_await wait(0.0f);
    frames.push_back(p.frame());
}

TEST_F(SceneTest, RoutineRunsToItsFirstWaitAtOnceThenResumesOnTheFramesItsWaitsEnd) {
    SceneTestProbe& p = probe("p");
    f.activate();
    f.step(5);
    std::vector<long> frames;
    p.startRoutine(recordFrames(p, frames));
    EXPECT_THAT(frames, ElementsAre(5));
    f.step(100);
    // 1.5 s is 90 frames of 1/60 s.
    EXPECT_THAT(frames, ElementsAre(5, 6, 96, 97));
    EXPECT_EQ(f.scene().routines().size(), 0u);
}

Routine startsAnother(SceneTestProbe& p, std::vector<long>& frames) {
    co_await nextFrame();
    p.startRoutine(recordFrames(p, frames));
}

TEST_F(SceneTest, RoutineStartedByARoutineResumesOnTheNextFrame) {
    SceneTestProbe& p = probe("p");
    f.activate();
    std::vector<long> frames;
    p.startRoutine(startsAnother(p, frames));
    f.step(3);
    // The outer routine resumes in frame 1 and the new one logs 1 at once. If it were picked up
    // again in the same pass, its second entry would be 1 and not 2. Its longer wait is not over
    // by frame 3.
    EXPECT_THAT(frames, ElementsAre(1, 2));
}

struct FrameGuard {
    // Lives inside a routine's frame, so its destructor shows when that frame is released,
    // including when the routine is dropped at a wait and never reaches its end.
    ~FrameGuard() { events().push_back("frame freed"); }
};

Routine deactivatesItsObject(SceneTestProbe& p) {
    FrameGuard guard;
    p.note("before");
    // The routine is running at this moment, so its frame must not be freed inside this call. It
    // is only marked as stopped, and the lines up to the next wait still use it.
    p.gameObject()->setActive(false);
    p.note("after");
    co_await nextFrame();
    p.note("resumed");
}

Routine guardedForever() {
    FrameGuard guard;
    for (;;)
        co_await nextFrame();
}

TEST_F(SceneTest, StoppedRoutinesAreNeverResumedAndTheirFramesAreFreed) {
    SceneTestProbe& self = probe("self");
    SceneTestProbe& doomed = probe("doomed");
    f.activate();
    events().clear();

    // A routine that deactivates its own object runs on to its next wait, then ends.
    self.startRoutine(deactivatesItsObject(self));
    // "frame freed" follows "after", so the release happens at the wait, and all of it before
    // startRoutine returns.
    EXPECT_THAT(events(), ElementsAre("self.before", "self.disabled", "self.after", "frame freed"));
    events().clear();
    self.gameObject()->setActive(true);
    f.step(2);
    EXPECT_EQ(count("self.resumed"), 0);

    doomed.startRoutine(guardedForever());
    f.step();
    events().clear();
    f.scene().destroy(doomed.gameObject());
    f.step();
    // This routine never ends by itself, so the entry can only come from the destruction of its
    // object.
    EXPECT_EQ(count("frame freed"), 1);
    EXPECT_EQ(f.scene().routines().size(), 0u);
}

// --- tweens ------------------------------------------------------------------------------------------------

MATCHER_P(Near, expected, "") {
    // A distance and not equality, because positions that pass through a turned and scaled parent
    // pick up small rounding errors.
    return glm::length(arg - expected) < 1e-4f;
}

TEST_F(SceneTest, TweensReachTheirTargetAtTheirDurationAndCompleteOnce) {
    const struct {
        const char* what;
        std::function<void(Tweens&, GameObject&, Tweens::Completion)> start;
        std::function<glm::vec3(const GameObject&)> read;
        glm::vec3 target;
    } cases[] = {
        {"move (world)",
         [](Tweens& t, GameObject& o, auto done) {
             t.move(o, {1, 2, 3}, 1.0f, Ease::Linear, done);
         },
         [](const GameObject& o) { return o.position(); },
         {1, 2, 3}},
        {"local move",
         [](Tweens& t, GameObject& o, auto done) {
             t.localMove(o, {1, 2, 3}, 1.0f, Ease::Linear, done);
         },
         [](const GameObject& o) { return o.localPosition(); },
         {1, 2, 3}},
        {"scale",
         [](Tweens& t, GameObject& o, auto done) {
             t.scale(o, {2, 2, 2}, 1.0f, Ease::Linear, done);
         },
         [](const GameObject& o) { return o.localScale(); },
         {2, 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene& scene = f.reset();
        GameObject* parent = scene.createObject("parent");
        // The parent is moved, turned and scaled so that world and local values differ. A tween
        // that mixed up the two would miss its target.
        parent->setLocalPosition({5, 0, 0});
        parent->setLocalEulerAngles({0, 90, 0});
        parent->setLocalScale({2, 2, 2});
        GameObject* o = scene.createObject("o", parent);
        f.activate();
        const glm::vec3 from = c.read(*o);
        int completions = 0;
        c.start(scene.tweens(), *o, [&] { ++completions; });
        f.step(30);
        // Thirty of sixty frames is half the duration, and with linear easing that is the midpoint
        // between start and target.
        EXPECT_THAT(c.read(*o), Near(glm::mix(from, c.target, 0.5f)));
        // Now at frame 59, one short of the end: neither the completion nor the target may come
        // early.
        f.step(29);
        EXPECT_EQ(completions, 0);
        EXPECT_NE(c.read(*o), c.target);
        f.step();
        EXPECT_EQ(completions, 1);
        EXPECT_THAT(c.read(*o), Near(c.target));
        // A finished tween must be gone: another full duration gives no second completion.
        f.step(60);
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(scene.tweens().size(), 0u);
    }
}

TEST_F(SceneTest, CompletionCanStartTheNextTween) {
    GameObject* o = f.scene().createObject("o");
    f.activate();
    Tweens& tweens = f.scene().tweens();
    std::vector<long> done;
    // The second tween is added while the tweens are being advanced, so their storage must allow
    // growth from inside a completion.
    tweens.move(*o, {1, 0, 0}, 0.5f, Ease::Linear, [&] {
        done.push_back(f.scene().frameCount());
        tweens.move(*o, {1, 1, 0}, 0.5f, Ease::Linear, [&] { done.push_back(f.scene().frameCount()); });
    });
    f.run(1.5f);
    // The second tween counts from the frame of the first one's completion: 30 frames, then
    // another 30.
    EXPECT_THAT(done, ElementsAre(30, 60));
    EXPECT_THAT(o->position(), Near(glm::vec3(1, 1, 0)));
}

TEST_F(SceneTest, KilledTweensStayWhereTheyAreWithoutCompletion) {
    GameObject* o = f.scene().createObject("o");
    GameObject* bystander = f.scene().createObject("bystander");
    f.activate();
    int completions = 0;
    f.scene().tweens().move(*o, {10, 0, 0}, 1.0f, Ease::Linear, [&] { ++completions; });
    f.scene().tweens().scale(*o, {3, 3, 3}, 1.0f, Ease::Linear, [&] { ++completions; });
    f.scene().tweens().move(*bystander, {1, 0, 0}, 1.0f, Ease::Linear, [&] { ++completions; });
    f.step(30);
    const glm::vec3 where = o->position(), size = o->localScale();
    // Takes all tweens of this object, the move and the scale alike, and leaves those of others.
    f.scene().tweens().kill(*o);
    EXPECT_EQ(f.scene().tweens().count(*o), 0);
    f.run(2.0f);
    EXPECT_EQ(o->position(), where);
    EXPECT_EQ(o->localScale(), size);
    EXPECT_EQ(completions, 1); // the bystander's
}

TEST_F(SceneTest, TweensOfADestroyedTargetAreDroppedSilently) {
    GameObject* parent = f.scene().createObject("parent");
    GameObject* child = f.scene().createObject("child", parent);
    f.activate();
    int completions = 0;
    f.scene().tweens().move(*child, {10, 0, 0}, 1.0f, Ease::Linear, [&] { ++completions; });
    // One tween runs on the destroyed object itself and one on its child, so the whole subtree has
    // to be covered.
    f.scene().tweens().rotate(*parent, {0, 90, 0}, 1.0f, Ease::Linear, [&] { ++completions; });
    f.step(10);
    f.scene().destroy(parent);
    f.run(2.0f);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(f.scene().tweens().size(), 0u);
}

glm::vec3 forwardOfYaw(float degrees) {
    // A yaw of 0 looks along +z and one of 90 along +x.
    return {std::sin(glm::radians(degrees)), 0.0f, std::cos(glm::radians(degrees))};
}

TEST_F(SceneTest, RotateTurnsTheShortestWay) {
    const struct {
        float from, to, halfway;
    } cases[] = {{170, -170, 180}, {350, 10, 0}, {-90, 89, -0.5f}, {-90, 91, -179.5f}, {0, 90, 45}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        Scene& scene = f.reset();
        GameObject* o = scene.createObject("o");
        o->setEulerAngles({0, c.from, 0});
        f.activate();
        scene.tweens().rotate(*o, {0, c.to, 0}, 1.0f, Ease::Linear);
        f.step(30);
        // Directions are compared and not angles, because one direction has many angles: 180 and
        // -180, or 350 and -10.
        EXPECT_THAT(o->forward(), Near(forwardOfYaw(c.halfway)));
        f.step(30);
        EXPECT_THAT(o->forward(), Near(forwardOfYaw(c.to)));
    }
}

// --- copies ------------------------------------------------------------------------------------------------

constexpr const char* kTemplateLevel = R"({"objects": [
    {"id": "outer"},
    {"id": "t", "components": [{"type": "SceneTestProbe", "label": "copy", "count": 7, "speed": 2.5,
                                "offset": [1, 2, 3], "other": "tChild", "peer": "tChild",
                                "list": ["tChild", "outer", "t", null]}],
     "children": [{"id": "tChild",
                   "components": [{"type": "SceneTestProbe", "other": "outer", "peer": "t"}]}]}
]})";

TEST_F(SceneTest, InstantiatePointsInnerReferencesAtTheCopiesAndKeepsOuterOnes) {
    f.load(kTemplateLevel);
    f.activate();
    GameObject& original = object("t");
    GameObject* copy = f.scene().instantiate(original);
    ASSERT_EQ(copy->childCount(), 1);
    GameObject* copyChild = copy->child(0);
    // The label, count and other fields are read from the copy's own probe; `inner` is the probe
    // on the copied child.
    auto& top = *copy->getComponent<SceneTestProbe>();
    auto& inner = *copyChild->getComponent<SceneTestProbe>();

    EXPECT_EQ(top.other.get(), copyChild);
    EXPECT_EQ(top.peer.get(), &inner);
    // Order and length of the list are kept, entry by entry: the child becomes the copied child,
    // the outer object stays, the template itself becomes the copy, and an empty entry stays
    // empty.
    EXPECT_THAT(top.list, ElementsAre(Ref<GameObject>(copyChild), Ref<GameObject>(&object("outer")),
                                      Ref<GameObject>(copy), Ref<GameObject>()));
    EXPECT_EQ(inner.other.get(), &object("outer"));
    EXPECT_EQ(inner.peer.get(), &top);
    EXPECT_EQ(top.count, 7);
    EXPECT_EQ(top.speed, 2.5f);
    EXPECT_EQ(top.offset, glm::vec3(1, 2, 3));
    EXPECT_EQ(top.label, "copy");
    // The original is untouched.
    EXPECT_EQ(f.component<SceneTestProbe>("t").other.get(), &object("tChild"));
    // The copy gets an id of its own, so looking up "t" still means the original.
    EXPECT_NE(copy->id, original.id);
}

TEST_F(SceneTest, ActiveCopyIsCreatedWithItsFieldValuesInsideInstantiate) {
    f.load(kTemplateLevel);
    f.activate();
    // Needed because the original carries the label "copy" too: its own created and enabled from
    // the activation would be counted as the copy's.
    events().clear();
    f.scene().instantiate(object("t"));
    // "copy" is the copied label: created already sees the copied fields.
    EXPECT_THAT(events(), testing::Contains("copy.created"));
    EXPECT_EQ(count("copy.enabled"), 1);
}

TEST_F(SceneTest, CopyOfAnInactiveTemplateIsInactiveAndSilentUntilActivated) {
    f.load(kTemplateLevel);
    // Switched off before the scene is activated, so the template's probes are never created in
    // the first place.
    object("t").setActive(false);
    f.activate();
    events().clear();
    GameObject* copy = f.scene().instantiate(object("t"), &object("outer"));
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_EQ(copy->parent(), &object("outer"));
    f.step(3);
    EXPECT_THAT(events(), IsEmpty());

    copy->setActive(true);
    EXPECT_EQ(count("copy.created"), 1);
    EXPECT_EQ(count("copy.enabled"), 1);
    // The copied child has no label and logs under its own new id, which has to be read from the
    // object.
    EXPECT_EQ(count(std::string(copy->child(0)->id) + ".created"), 1);
    f.step();
    EXPECT_EQ(count("copy.started"), 1);
    EXPECT_EQ(count("copy.tick"), 1);
    EXPECT_EQ(count("tChild.created"), 0) << "the template stays silent";
}

// --- random ------------------------------------------------------------------------------------------------

std::vector<float> draws(Random& r) {
    std::vector<float> out;
    for (int i = 0; i < 50; ++i) {
        // Whole and decimal draws alternate, so the comparison covers both kinds and their shared
        // sequence.
        out.push_back(static_cast<float>(r.range(0, 1000)));
        out.push_back(r.range(-5.0f, 5.0f));
    }
    return out;
}

TEST(RandomTest, SameSeedGivesTheSameDraws) {
    Random a(42), b(42), c(43);
    const std::vector<float> first = draws(a);
    EXPECT_EQ(first, draws(b));
    EXPECT_NE(first, draws(c));
    a.reseed(42);
    EXPECT_EQ(first, draws(a));
    SceneFixture seeded(42);
    // Building a fixture with a seed sets the shared generator. The match with `first` also shows
    // that the setup itself used up no draws.
    EXPECT_EQ(first, draws(tz::random()));
}

TEST(RandomTest, WholeNumberDrawsExcludeTheUpperBound) {
    Random r(7);
    std::set<int> seen;
    // A thousand draws over four values make a missing one practically impossible, and the fixed
    // seed gives the same result in each run.
    for (int i = 0; i < 1000; ++i)
        seen.insert(r.range(-2, 2));
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1}));
    // An empty range, or one whose bounds are the wrong way round, gives the lower bound as
    // passed.
    EXPECT_EQ(r.range(5, 5), 5);
    EXPECT_EQ(r.range(5, 3), 5);
}

TEST(RandomTest, DecimalDrawsIncludeBothBounds) {
    // Between two neighbouring floats every draw rounds to one of them: both must come up.
    Random r(7);
    for (const float low : {0.0f, 1.0f, -3.5f, 1000.0f}) {
        const float high = std::nextafter(low, 1e9f);
        std::set<float> seen;
        // With two possible results, 200 draws are ample for both to appear.
        for (int i = 0; i < 200; ++i)
            seen.insert(r.range(low, high));
        EXPECT_EQ(seen, (std::set<float>{low, high})) << low;
    }
    EXPECT_EQ(r.range(2.5f, 2.5f), 2.5f);
}

} // namespace
} // namespace tz
