// Physics as the scene runs it: collider, body and character-controller components on objects, the pair
// events delivered to behaviours, what deactivation, destruction, disabling and removing a body do to the
// pairs, layers from the level file, and dynamic bodies placed by game code.
#include "physics/physics_system.h"
#include "platform/character_controller.h"
#include "platform/collider.h"
#include "platform/component.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/rigidbody.h"
#include "platform/scene.h"
#include "platform/type_builder.h"
#include "support/scene_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tz {
namespace {

using nlohmann::json;
using test::SceneFixture;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

/// What the probes heard, in order: "<hearer id> <event> <other id>", and marks the tests add ("# ...").
std::vector<std::string>& heard() {
    // One log serves the whole test program and outlives each level, so a test that plays several
    // cases has to clear it between them.
    static std::vector<std::string> log;
    return log;
}

// Counts whole entries that match exactly, whereas heardWith() below looks for a piece of text
// anywhere in the entry.
long heardCount(const std::string& entry) {
    return std::count(heard().begin(), heard().end(), entry);
}

/// The entries that contain `word`.
std::vector<std::string> heardWith(const std::string& word) {
    std::vector<std::string> out;
    // The word may stand in any place, so "zone" finds entries where the zone is the hearer or the
    // other object, and the "# zone gone" mark too. "Exit" covers both trigger and contact exits.
    for (const std::string& e : heard())
        if (e.find(word) != std::string::npos)
            out.push_back(e);
    return out;
}

/// Logs the physics events it hears; moves its object at `velocity` in its tick; runs a hook at
/// trigger-enter.
class PhysicsSceneProbe final : public Behaviour {
    TZ_COMPONENT(PhysicsSceneProbe)
  public:
    /// [Units: m/s]
    glm::vec3 velocity{0.0f};
    /// Not a field: set by the test after loading.
    std::function<void(PhysicsSceneProbe&, GameObject& other)> whenEntered;

    void tick() override {
        // A probe at zero velocity must not place its object at all. Otherwise it would count as
        // code placing the object each tick and interfere with a character controller or dynamic
        // body that moves the same object.
        if (velocity != glm::vec3(0.0f))
            gameObject()->setPosition(gameObject()->position() +
                                      velocity * gameObject()->scene().deltaTime());
    }
    void triggerEnter(GameObject& other) override {
        // The event is logged before the hook runs, because the hook may destroy or deactivate
        // either object. The entry then stands ahead of the hook's "# ... gone" mark, which the
        // order check in the destruction test depends on.
        note("triggerEnter", other);
        if (whenEntered)
            whenEntered(*this, other);
    }
    void triggerExit(GameObject& other) override { note("triggerExit", other); }
    void contactEnter(GameObject& other) override { note("contactEnter", other); }
    void contactExit(GameObject& other) override { note("contactExit", other); }

  private:
    void note(const char* event, const GameObject& other) {
        // Both ids are copied into the entry, so the log stays readable after the objects are
        // gone.
        heard().push_back(std::string(gameObject()->id) + " " + event + " " + std::string(other.id));
    }
};

// Makes the type known by name to the level loader, with `velocity` as its one loadable field.
// probe() writes exactly these names, so a rename here has to be made there too.
TZ_REGISTER_TYPE(PhysicsSceneProbe, TZ_FIELD(velocity))

json at(glm::vec3 p) {
    return {p.x, p.y, p.z};
}

// The parents built in this file start at the origin, so a child's position has the same numbers
// relative to its parent and in the world.
json object(const std::string& id, glm::vec3 position, json components, json children = json::array()) {
    return {{"id", id},
            {"position", at(position)},
            {"components", std::move(components)},
            {"children", children}};
}

json probe(glm::vec3 velocity = glm::vec3(0.0f)) {
    return {{"type", "PhysicsSceneProbe"}, {"velocity", at(velocity)}};
}
// `size` is the full edge length, not the half extent: a 3 m box centred at x = 5 spans x = 3.5 to
// 6.5.
json box(glm::vec3 size, glm::vec3 center = glm::vec3(0.0f), bool trigger = false) {
    return {{"type", "BoxCollider"}, {"size", at(size)}, {"center", at(center)}, {"isTrigger", trigger}};
}
json sphere(float radius, glm::vec3 center = glm::vec3(0.0f)) {
    return {{"type", "SphereCollider"}, {"radius", radius}, {"center", at(center)}};
}
json kinematic() {
    return {{"type", "Rigidbody"}, {"kind", "Kinematic"}};
}
json dynamic() {
    return {{"type", "Rigidbody"}, {"kind", "Dynamic"}};
}
// No collider or rigidbody is listed beside it. The cases that use it expect the controller alone
// to pair with triggers.
json walker() {
    return {{"type", "CharacterController"}};
}

/// A trigger "zone" (3 m box at x = 5, 1.5 m up) with a probe, and the given objects.
json withZone(json objects, json settings = json::object()) {
    // `objects` has to be an array, and the zone goes in last. The layer test relies on this when
    // it addresses the mover as index 0 and the zone as index 1.
    objects.push_back(object("zone", {5, 1.5f, 0}, {box({3, 3, 3}, {}, true), probe()}));
    return {{"settings", std::move(settings)}, {"objects", std::move(objects)}};
}

/// A solid ground box with a probe, its top face at y = 0.
json ground(int layer = 0) {
    // The probe lets the ground report its own side of a contact, so tests can check that both
    // objects hear it.
    json g = object("ground", {0, -0.5f, 0}, {box({40, 1, 40}), probe()});
    g["layer"] = layer;
    return g;
}

// Each test gets a fresh fixture but may call start() several times with the same ids. References
// to objects, components or probes belong to the level they were looked up in and have to be
// fetched again after each start().
class PhysicsSceneTest : public testing::Test {
  protected:
    PhysicsSceneTest() { heard().clear(); }
    // The stick is global input state. Centring it here also covers a test that a failed ASSERT
    // leaves early, which would otherwise hand a held stick to the next test.
    ~PhysicsSceneTest() override { input().setJoystick({0, 0}); }

    void start(const json& level) {
        // The level goes through its text form, so the components are created by the loader as
        // they would be from a level file. The log is not cleared here; callers do that first, so
        // that nothing heard from activation onwards is lost.
        f.load(level.dump());
        f.activate();
    }
    PhysicsSceneProbe& probeOf(const std::string& id) { return f.component<PhysicsSceneProbe>(id); }

    SceneFixture f;
};

// --- triggers ----------------------------------------------------------------------------------------------

TEST_F(PhysicsSceneTest, BodyWalkingThroughATriggerEntersOnceAndExitsOnceOnBothSides) {
    struct Case {
        const char* name;
        json mover;
        glm::vec2 stick;
    };
    // The first two cases differ only in whether the body or its collider is listed first, since
    // the order of components must not matter. The third has no rigidbody and is driven by the
    // stick.
    const Case cases[] = {
        {"kinematic body moved by code",
         object("mover", {0, 0, 0}, {kinematic(), sphere(0.4f, {0, 1, 0}), probe({3, 0, 0})}),
         {0, 0}},
        {"kinematic body listed after its collider",
         object("mover", {0, 0, 0}, {sphere(0.4f, {0, 1, 0}), kinematic(), probe({3, 0, 0})}),
         {0, 0}},
        {"character controller at full stick", object("mover", {0, 0, 0}, {walker(), probe()}), {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard().clear();
        start(withZone({c.mover}));
        input().setJoystick(c.stick);
        // At 3 m/s the code-moved body covers about 12 m. Its sphere of radius 0.4 m meets the
        // zone at x = 3.1 and leaves it at x = 6.9, so passing x = 8 proves a full crossing.
        f.run(4.0f);
        input().setJoystick({0, 0});

        EXPECT_GT(f.object("mover").position().x, 8.0f) << "the mover went through the zone";
        const std::vector<std::string> log = heardWith("zone");
        // This has to be an ASSERT: the slices below step two entries into the log and would run
        // past the end of a shorter one.
        ASSERT_EQ(log.size(), 4u) << testing::PrintToString(log);
        // Which side hears first is left open, but both enters have to come before both exits.
        EXPECT_THAT(std::vector(log.begin(), log.begin() + 2),
                    UnorderedElementsAre("zone triggerEnter mover", "mover triggerEnter zone"));
        EXPECT_THAT(std::vector(log.begin() + 2, log.end()),
                    UnorderedElementsAre("zone triggerExit mover", "mover triggerExit zone"));
    }
}

// A collider without a body stands where code last placed its object, or an object above it.
TEST_F(PhysicsSceneTest, ColliderWithoutABodyFollowsItsObjectWhenCodePlacesItOrAnObjectAboveIt) {
    for (const char* moved : {"zone", "holder"}) {
        SCOPED_TRACE(moved);
        heard().clear();
        start({{"objects",
                {object("mover", {0, 0, 0}, {kinematic(), sphere(0.4f, {0, 1, 0}), probe()}),
                 object("holder", {0, 0, 0}, json::array(),
                        {object("zone", {5, 1.5f, 0}, {box({3, 3, 3}, {}, true), probe()})})}}});
        // The zone starts at x = 3.5 to 6.5 and the mover reaches only to x = 0.4, so nothing may
        // be heard yet.
        f.run(0.5f);
        ASSERT_THAT(heardWith("zone"), IsEmpty());
        GameObject& o = f.object(moved);
        // A relative shift works for either object: the zone goes from x = 5 to 0, or the holder
        // goes from 0 to -5 and carries the zone to 0. Either way the zone ends up around the
        // mover, which itself never moves.
        o.setPosition(o.position() - glm::vec3(5, 0, 0));
        f.run(0.1f);
        EXPECT_THAT(heardWith("zone"),
                    UnorderedElementsAre("zone triggerEnter mover", "mover triggerEnter zone"));
        heard().clear();
        o.setPosition(o.position() + glm::vec3(5, 0, 0));
        f.run(0.1f);
        EXPECT_THAT(heardWith("zone"),
                    UnorderedElementsAre("zone triggerExit mover", "mover triggerExit zone"));
    }
}

TEST_F(PhysicsSceneTest, ChildColliderEventsReachTheBehavioursOfItsObjectAndOfItsBodysOwner) {
    // The keeper walks forward until its vacuum volume (a child trigger 0.5 to 1.5 m in front) touches a
    // dung piece, which its own capsule never reaches, then walks back.
    json keeper = object("keeper", {0, 0, 0}, {walker(), probe()},
                         {object("vacuum", {0, 1, 1}, {box({1, 1, 1}, {}, true), probe()})});
    // The vacuum's front face is 1.5 m ahead of the keeper and the dung's near side is at z = 2.8,
    // so they meet when the keeper is at about z = 1.3.
    json dung = object("dung", {0, 0.5f, 3}, {sphere(0.2f), probe()});
    start({{"objects", {keeper, dung}}});
    // The stick is released from the keeper's own handler, so the keeper stops only if the event
    // of its child's collider really reaches it.
    probeOf("keeper").whenEntered = [](PhysicsSceneProbe&, GameObject&) { input().setJoystick({0, 0}); };

    input().setJoystick({0, 1});
    f.run(2.0f);
    EXPECT_LT(f.object("keeper").position().z, 2.8f - 0.35f) << "the capsule itself stayed clear of the dung";
    // Three entries, not four: the vacuum and the keeper, as owner of the body, both hear the
    // dung, while the dung hears only the object that holds the collider. The exits below follow
    // the same rule.
    EXPECT_THAT(heard(), UnorderedElementsAre("vacuum triggerEnter dung", "keeper triggerEnter dung",
                                              "dung triggerEnter vacuum"));

    heard().clear();
    input().setJoystick({0, -1});
    f.run(2.0f);
    EXPECT_THAT(heard(), UnorderedElementsAre("vacuum triggerExit dung", "keeper triggerExit dung",
                                              "dung triggerExit vacuum"));
}

TEST_F(PhysicsSceneTest, TwoCollidersOfOneBodyInOneTriggerEnterAndExitTwice) {
    // The boxes span x = -0.65 to -0.15 and 0.15 to 0.65 from the mover's origin. Placed at x = 5,
    // both lie wholly inside the zone, so each makes a pair of its own.
    start(withZone({object("mover", {0, 0, 0},
                           {kinematic(), box({0.5f, 0.5f, 0.5f}, {-0.4f, 1, 0}),
                            box({0.5f, 0.5f, 0.5f}, {0.4f, 1, 0}), probe()})}));
    f.step(2);
    ASSERT_THAT(heard(), IsEmpty());

    f.object("mover").setPosition({5, 0, 0});
    f.step(2);
    EXPECT_EQ(heardCount("zone triggerEnter mover"), 2);
    EXPECT_EQ(heardCount("mover triggerEnter zone"), 2);

    f.object("mover").setPosition({-5, 0, 0});
    f.step(2);
    EXPECT_EQ(heardCount("zone triggerExit mover"), 2);
    EXPECT_EQ(heardCount("mover triggerExit zone"), 2);
    // Two colliders, two hearers, and an enter and an exit for each make 8, so nothing else was
    // heard.
    EXPECT_EQ(heard().size(), 8u);
}

TEST_F(PhysicsSceneTest, SwitchingOffAColliderInsideATriggerGivesNoExitAndSwitchingItOnEntersAgain) {
    using Turn = std::function<void(SceneFixture&, bool on)>;
    // The mover starts inside the zone, so the first enter comes from the overlap alone, without
    // any movement.
    const json body = object("mover", {5, 0, 0}, {kinematic(), sphere(0.4f, {0, 1, 0}), probe()});
    struct Case {
        const char* name;
        json mover;
        Turn turn;
    };
    const Case cases[] = {
        {"the body's collider", body,
         [](SceneFixture& f, bool on) { f.component<SphereCollider>("mover").setEnabled(on); }},
        {"the trigger's collider", body,
         [](SceneFixture& f, bool on) { f.component<BoxCollider>("zone").setEnabled(on); }},
        {"the character controller", object("mover", {5, 0, 0}, {walker(), probe()}),
         [](SceneFixture& f, bool on) { f.component<CharacterController>("mover").setEnabled(on); }},
        {"the body's object", body, [](SceneFixture& f, bool on) { f.object("mover").setActive(on); }},
        {"the trigger's object", body, [](SceneFixture& f, bool on) { f.object("zone").setActive(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard().clear();
        start(withZone({c.mover}));
        f.step(5);
        ASSERT_THAT(heard(), UnorderedElementsAre("zone triggerEnter mover", "mover triggerEnter zone"));

        c.turn(f, false);
        f.run(0.5f);
        // The side that was not switched off still has a live probe, so a stray exit would show up
        // here even when the other object is inactive.
        EXPECT_EQ(heard().size(), 2u) << "no exit while off";

        c.turn(f, true);
        f.run(0.5f);
        EXPECT_EQ(heardCount("zone triggerEnter mover"), 2);
        EXPECT_EQ(heardCount("mover triggerEnter zone"), 2);
        // Two enters before and two after the switch make up the whole log, so switching back on
        // raised no late exit either.
        EXPECT_EQ(heard().size(), 4u);
    }
}

TEST_F(PhysicsSceneTest, DeactivatingOrDestroyingAnObjectInsideATriggerGivesNoExit) {
    using Act = std::function<void(SceneFixture&)>;
    using Hook = std::function<void(PhysicsSceneProbe&, GameObject&)>;
    auto destroy = [](const char* id) -> Act {
        return [id](SceneFixture& f) {
            // The mark is written before the act, so anything the object hears during its own
            // destruction or deactivation already counts as heard too late.
            heard().push_back(std::string("# ") + id + " gone");
            f.scene().destroy(&f.object(id));
        };
    };
    auto deactivate = [](const char* id) -> Act {
        return [id](SceneFixture& f) {
            heard().push_back(std::string("# ") + id + " gone");
            f.object(id).setActive(false);
        };
    };
    auto destroyOther = [](PhysicsSceneProbe& p, GameObject& other) {
        heard().push_back("# " + std::string(other.id) + " gone");
        p.gameObject()->scene().destroy(&other);
    };
    auto deactivateOther = [](PhysicsSceneProbe&, GameObject& other) {
        heard().push_back("# " + std::string(other.id) + " gone");
        other.setActive(false);
    };
    auto destroySelf = [](PhysicsSceneProbe& p, GameObject&) {
        heard().push_back("# " + std::string(p.gameObject()->id) + " gone");
        p.gameObject()->scene().destroy(p.gameObject());
    };
    // Each case uses either `act` or the pair `hooked` and `hook`. The unused one stays empty, and
    // the loop tests for that before using it.
    struct Case {
        const char* name;
        Act act;            // done once both have heard the enter, or
        const char* hooked; // the probe whose trigger-enter handler
        Hook hook;          // does it
    };
    const Case cases[] = {
        {"the body's object deactivated", deactivate("mover"), nullptr, {}},
        {"the body's object destroyed", destroy("mover"), nullptr, {}},
        {"the trigger's object deactivated", deactivate("zone"), nullptr, {}},
        {"the trigger's object destroyed", destroy("zone"), nullptr, {}},
        {"the trigger's handler destroys the body's object", {}, "zone", destroyOther},
        {"the trigger's handler deactivates the body's object", {}, "zone", deactivateOther},
        {"the trigger's handler destroys its own object", {}, "zone", destroySelf},
        {"the body owner's handler destroys the trigger's object", {}, "mover", destroyOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard().clear();
        start(withZone({object("mover", {5, 0, 0}, {kinematic(), sphere(0.4f, {0, 1, 0}), probe()})}));
        // The hook can be set only after start() has created the probe, and must be in place
        // before the steps that raise the enter.
        if (c.hooked)
            probeOf(c.hooked).whenEntered = c.hook;
        f.step(3);
        // One enter is enough here: a handler that removes an object may keep the second side from
        // hearing its own. The upper limits of 1 further down allow for the same.
        ASSERT_FALSE(heardWith("triggerEnter").empty());
        if (c.act)
            c.act(f);
        f.run(0.5f);
        // Afterwards the mover leaves, and whatever still exists is active again, far from each other.
        for (const char* id : {"mover", "zone"}) {
            // A destroyed object is no longer found and is skipped. The mover is placed far away
            // before it is reactivated, so a reactivated pair has no overlap and any new event
            // would stem from the old one.
            if (GameObject* o = f.scene().findById(id)) {
                if (std::string(id) == "mover")
                    o->setPosition({-10, 0, 0});
                o->setActive(true);
            }
        }
        f.run(0.5f);

        EXPECT_THAT(heardWith("Exit"), IsEmpty());
        EXPECT_LE(heardCount("zone triggerEnter mover"), 1);
        EXPECT_LE(heardCount("mover triggerEnter zone"), 1);
        // Nothing reaches an object once it is gone.
        for (size_t i = 0; i < heard().size(); ++i) {
            if (!heard()[i].starts_with("# "))
                continue;
            // Cuts the id out of the mark: in "# mover gone" the next space after position 2 is at
            // 7, so the 5 characters from position 2 give "mover".
            const std::string gone = heard()[i].substr(2, heard()[i].find(' ', 2) - 2);
            // Only entries where the gone object is the hearer are wrong. The surviving side may
            // still name it as the other object.
            for (size_t j = i + 1; j < heard().size(); ++j)
                EXPECT_FALSE(heard()[j].starts_with(gone + " ")) << heard()[j] << " after " << heard()[i];
        }
    }
}

// --- solid contact, bodies going away, layers --------------------------------------------------------------

TEST_F(PhysicsSceneTest, DynamicBodyLandingOnASolidBoxContactsItAndLosesThePairWhenItsBodyIsRemoved) {
    start({{"objects", {ground(), object("ball", {0, 1, 0}, {dynamic(), sphere(0.25f), probe()})}}});
    f.run(1.5f);
    EXPECT_THAT(heard(), UnorderedElementsAre("ground contactEnter ball", "ball contactEnter ground"));
    EXPECT_NEAR(f.object("ball").position().y, 0.25f, 0.02f);

    GameObject& ball = f.object("ball");
    // Only the body goes. The ball's collider stays and becomes body-less like the ground's, which
    // ends the pair silently.
    ball.removeComponent(ball.getComponent<Rigidbody>());
    const glm::vec3 restedAt = ball.position();
    f.run(1.0f);
    EXPECT_EQ(heard().size(), 2u) << "two body-less colliders make no pair: no exit, no new enter";
    EXPECT_EQ(ball.position(), restedAt) << "without its body the ball stays put";
}

// A dung piece's collider goes live before its body: it is attached with the body, never for a moment as a
// static box that would wake the settled pieces it stands among.
TEST_F(PhysicsSceneTest, NewPieceWhoseColliderComesBeforeItsBodyLandsWithoutWakingTheSettledPiece) {
    // The fresh box's underside is at 0.55 and the settled box's top at 0.5, so it starts 5 cm
    // clear and comes to rest at 0.5 + 0.25 = 0.75. The collider is deliberately listed before the
    // body.
    json fresh = object("fresh", {0.1f, 0.8f, 0}, {box({0.5f, 0.5f, 0.5f}), dynamic()});
    // Kept inactive at load so that its collider and body go live only once the other piece has
    // settled.
    fresh["active"] = false;
    start({{"objects",
            {ground(), object("settled", {0, 0.25f, 0}, {dynamic(), box({0.5f, 0.5f, 0.5f})}), fresh}}});
    f.run(1.5f);
    PhysicsWorld& world = f.scene().service<PhysicsSystem>().world();
    const BodyId settled = f.object("settled").getComponent<Rigidbody>()->id();
    // Without a piece already at rest, the checks below could not tell whether the new one had
    // woken it.
    ASSERT_FALSE(world.bodyMoving(settled));

    f.object("fresh").setActive(true);
    // A single step catches a wake caused by the activation itself, before the landing can play
    // any part.
    f.step(1);
    EXPECT_FALSE(world.bodyMoving(settled));
    f.run(1.5f);
    EXPECT_FALSE(world.bodyMoving(settled));
    EXPECT_NEAR(f.object("fresh").position().y, 0.75f, 0.02f) << "it rests on the settled piece";
}

TEST_F(PhysicsSceneTest, IgnoredLayersOfTheLevelSettingsNeitherPairNorBlock) {
    const json settings = {{"physics", {{"ignoreLayers", {{1, 2}, {3, 3}}}}}};
    struct Case {
        int mover, zone;
        bool pairs;
    };
    // An ignored pair holds in both orders, and a layer can ignore itself. Layer 1 still pairs
    // with itself, because only its pairing with 2 is listed.
    const Case cases[] = {{1, 2, false}, {2, 1, false}, {3, 3, false},
                          {1, 1, true},  {0, 2, true},  {2, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layers " << c.mover << " and " << c.zone);
        heard().clear();
        json level =
            withZone({object("mover", {0, 0, 0}, {kinematic(), sphere(0.4f, {0, 1, 0}), probe()})}, settings);
        level["objects"][0]["layer"] = c.mover;
        level["objects"][1]["layer"] = c.zone;
        start(level);
        f.object("mover").setPosition({5, 0, 0});
        f.step(3);
        EXPECT_EQ(heardCount("zone triggerEnter mover"), c.pairs ? 1 : 0);
        EXPECT_EQ(heardCount("mover triggerEnter zone"), c.pairs ? 1 : 0);
    }

    // The second half checks blocking rather than events: ball and ground share layer 3, which
    // ignores itself.
    heard().clear();
    json ball = object("ball", {0, 1, 0}, {dynamic(), sphere(0.25f), probe()});
    ball["layer"] = 3;
    start({{"settings", settings}, {"objects", {ground(3), ball}}});
    f.run(1.0f);
    // The ground is 1 m thick with its underside at y = -1, so a centre below that has passed
    // right through and is not merely sunk in.
    EXPECT_LT(f.object("ball").position().y, -1.0f) << "the ball fell through a ground of an ignored layer";
    EXPECT_THAT(heard(), IsEmpty());
}

TEST_F(PhysicsSceneTest, DynamicBodyPlacedByCodeFallsFromItsNewPlaceAndRestsThere) {
    struct Case {
        const char* name;
        float startHeight;
        float placedAfter; // [Units: s]
        bool byItsHolder;  // the object holding the coin is placed, which carries the coin along
    };
    const Case cases[] = {
        {"a coin resting on the ground", 0.1f, 1.5f, false},
        {"a coin falling fast", 20.0f, 1.0f, false},
        {"a resting coin whose holder is placed", 0.1f, 1.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json coinObject = object("coin", {0, c.startHeight, 0}, {dynamic(), sphere(0.1f)});
        // The coin hangs under the holder in every case, so the cases differ only in which of the
        // two objects is placed.
        start({{"objects", {ground(), object("holder", {0, 0, 0}, json::array(), {coinObject})}}});
        f.run(c.placedAfter);
        GameObject& coin = f.object("coin");
        // The holder moves by the offset the coin still needs. With the coin resting at (0, 0.1,
        // 0) and the holder at the origin, the holder goes to (5, 2.9, 2), which puts the coin at
        // (5, 3, 2).
        if (c.byItsHolder)
            f.object("holder").setPosition(glm::vec3(5, 3, 2) - coin.position() +
                                           f.object("holder").position());
        else
            coin.setPosition({5, 3, 2});
        // After a single step the coin must still be near its new place; a body that kept its old
        // pose would pull it back to where it was.
        f.step(1);
        EXPECT_NEAR(coin.position().x, 5.0f, 1e-3f);
        EXPECT_NEAR(coin.position().z, 2.0f, 1e-3f);
        EXPECT_GT(coin.position().y, 2.5f) << "it starts from where it was placed";
        EXPECT_LE(coin.position().y, 3.0f);
        f.run(2.0f);
        EXPECT_NEAR(coin.position().x, 5.0f, 0.02f);
        EXPECT_NEAR(coin.position().y, 0.1f, 0.02f) << "it rests on the ground";
        EXPECT_NEAR(coin.position().z, 2.0f, 0.02f);
    }
}

} // namespace
} // namespace tz
