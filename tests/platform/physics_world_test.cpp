#include "physics/physics_world.h"
#include "platform/time_step.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tz {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

ShapeDesc box(glm::vec3 halfExtents) {
    return {.kind = ShapeKind::Box, .halfExtents = halfExtents};
}
ShapeDesc sphere(float radius) {
    return {.kind = ShapeKind::Sphere, .radius = radius};
}
ShapeDesc capsule(float radius, float height) {
    return {.kind = ShapeKind::Capsule, .radius = radius, .height = height};
}
Pose at(glm::vec3 position) {
    return {.position = position};
}

/// A world whose colliders have names, so that events read as "TriggerEnter mover zone".
struct Scene {
    PhysicsWorld world;
    std::map<ColliderId, std::string> names;
    std::uint64_t nextKey = 1;

    /// Adds a collider; sort keys follow the order of addition unless `desc` gives one.
    ColliderId add(const std::string& name, ColliderDesc desc) {
        if (desc.sortKey == 0) {
            desc.sortKey = nextKey++;
        }
        const ColliderId id = world.addCollider(desc);
        names[id] = name;
        return id;
    }
    ColliderId addStatic(const std::string& name, ShapeDesc shape, glm::vec3 position, bool trigger = false,
                         int layer = 0) {
        return add(name, {.shape = shape, .trigger = trigger, .layer = layer, .localPose = at(position)});
    }
    /// A kinematic body at `position` with one collider.
    BodyId addMover(const std::string& name, ShapeDesc shape, glm::vec3 position, int layer = 0) {
        const BodyId body = world.addBody(BodyKind::Kinematic, 0, at(position));
        add(name, {.shape = shape, .layer = layer, .body = body});
        return body;
    }

    std::string describe(const PairEvent& e) {
        static const char* const kKinds[] = {"TriggerEnter", "TriggerExit", "ContactEnter", "ContactExit"};
        return std::string(kKinds[static_cast<int>(e.kind)]) + " " + names[e.first] + " " + names[e.second];
    }
    /// The events of `steps` fixed steps, in order.
    std::vector<std::string> run(int steps = 1) {
        std::vector<std::string> log;
        for (int i = 0; i < steps; ++i) {
            world.step(kFixedStep);
            for (const PairEvent& e : world.events()) {
                log.push_back(describe(e));
            }
        }
        return log;
    }
};

TEST(PhysicsWorld, KinematicBodyCarriedThroughAColliderEntersOnceAndExitsOnce) {
    struct Case {
        const char* name;
        ShapeDesc mover;
        float reach; // How far the mover extends along x. [Units: m]
        bool trigger;
        const char* enter;
        const char* exit;
    };
    const Case kCases[] = {
        {"sphere through a trigger", sphere(0.2f), 0.2f, true, "TriggerEnter zone mover",
         "TriggerExit zone mover"},
        {"box through a trigger", box({0.3f, 0.2f, 0.2f}), 0.3f, true, "TriggerEnter zone mover",
         "TriggerExit zone mover"},
        {"capsule through a trigger", capsule(0.25f, 1.5f), 0.25f, true, "TriggerEnter zone mover",
         "TriggerExit zone mover"},
        {"sphere through a solid box", sphere(0.2f), 0.2f, false, "ContactEnter zone mover",
         "ContactExit zone mover"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.addStatic("zone", box({1, 1, 1}), {0, 0, 0}, c.trigger);
        const BodyId mover = s.addMover("mover", c.mover, {-3, 0, 0});
        std::vector<std::string> log;
        std::vector<float> where;
        // Right through the zone, wholly inside it half way, in steps of 5 cm.
        for (int step = 0; step <= 120; ++step) {
            const float x = -3 + 0.05f * static_cast<float>(step);
            s.world.setBodyPose(mover, at({x, 0, 0}));
            for (const std::string& e : s.run()) {
                log.push_back(e);
                where.push_back(x);
            }
        }
        EXPECT_THAT(log, ElementsAre(c.enter, c.exit));
        if (where.size() == 2) {
            EXPECT_NEAR(where[0], -1 - c.reach, 0.06f);
            EXPECT_NEAR(where[1], 1 + c.reach, 0.06f);
        }
    }
}

// A trigger without a body that stands still with nothing in it leaves Bullet's world (a coin lying in a
// pile); whatever reaches it, or moving or switching it, meets it as before.
TEST(PhysicsWorld, StillTriggerIsMetAsBeforeByWhatReachesItOrWhenMovedOrSwitched) {
    struct Case {
        const char* name;
        std::function<void(Scene&, ColliderId zone, BodyId mover, BodyId piece)> act;
        std::vector<std::string> events;
    };
    const Case kCases[] = {
        {"a mover coming in",
         [](Scene& s, ColliderId, BodyId mover, BodyId) {
             s.world.setBodyPose(mover, at({0.3f, 0.5f, 0}));
         },
         {"TriggerEnter zone mover"}},
        {"moved onto a mover",
         [](Scene& s, ColliderId zone, BodyId, BodyId) {
             s.world.setColliderPose(zone, at({5, 0.5f, 0}));
         },
         {"TriggerEnter zone mover"}},
        {"switched off and on over a mover",
         [](Scene& s, ColliderId zone, BodyId, BodyId) {
             s.world.setColliderEnabled(zone, false);
             s.world.setColliderPose(zone, at({5, 0.5f, 0}));
             s.world.setColliderEnabled(zone, true);
         },
         {"TriggerEnter zone mover"}},
        {"a piece falling through it",
         [](Scene& s, ColliderId, BodyId, BodyId piece) {
             s.world.setBodyPose(piece, at({0, 3, 0}));
         },
         {"ContactExit ground piece", "TriggerEnter zone piece", "ContactEnter ground piece"}},
        {"removed", [](Scene& s, ColliderId zone, BodyId, BodyId) { s.world.removeCollider(zone); }, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.addStatic("ground", box({10, 0.5f, 10}), {0, -0.5f, 0});
        const ColliderId zone = s.addStatic("zone", box({0.5f, 0.5f, 0.5f}), {0, 0.5f, 0}, true);
        const BodyId mover = s.addMover("mover", sphere(0.2f), {5, 0.5f, 0});
        const BodyId piece = s.world.addBody(BodyKind::Dynamic, 1, at({-5, 0.25f, 0}));
        s.add("piece", {.shape = box({0.25f, 0.25f, 0.25f}), .body = piece});
        ASSERT_THAT(s.run(90), ElementsAre("ContactEnter ground piece")); // the zone has left the world
        c.act(s, zone, mover, piece);
        EXPECT_EQ(s.run(90), c.events);
    }
}

TEST(PhysicsWorld, ShapesTouchUpToAMillimetreApart) {
    const float kRoot2 = std::sqrt(2.0f);
    const auto turned = [](float degrees, glm::vec3 axis) {
        return glm::angleAxis(glm::radians(degrees), axis);
    };
    const glm::vec3 kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};
    struct Case {
        const char* name;
        ShapeDesc a;
        Pose poseA;
        ShapeDesc b;
        Pose touching;   // Where b just touches a...
        glm::vec3 apart; // ...and the way it leaves.
    };
    const Case kCases[] = {
        {"box on a box's face", box({1, 1, 1}), {}, box({0.5f, 0.5f, 0.5f}), at({1.5f, 0.3f, 0.2f}), kX},
        // Neither box's faces separate them, only the cross of their edges.
        {"box edge across a box edge",
         box({1, 1, 1}),
         {{}, turned(45, kZ)},
         box({1, 1, 1}),
         {{2 * kRoot2, 0, 0}, turned(45, kY)},
         kX},
        {"sphere at a box corner",
         box({1, 1, 1}),
         {},
         sphere(0.5f),
         at(glm::vec3(1) + glm::vec3(0.5f / std::sqrt(3.0f))),
         glm::vec3(1 / std::sqrt(3.0f))},
        {"capsule across a box edge",
         box({1, 1, 1}),
         {},
         capsule(0.2f, 4),
         {glm::vec3(1, 1, 0) + glm::vec3(0.1f * kRoot2, 0.1f * kRoot2, 0), turned(90, kX)},
         glm::vec3(1, 1, 0) / kRoot2},
        {"capsule lying over a box, ends beyond it",
         box({1, 1, 1}),
         {{}, turned(30, kY)},
         capsule(0.2f, 4),
         {{0, 1.2f, 0}, turned(90, kZ)},
         kY},
        {"sphere on a sphere", sphere(0.5f), {}, sphere(0.3f), at({0.8f, 0, 0}), kX},
        {"sphere beside a capsule", capsule(0.2f, 2), {}, sphere(0.5f), at({0.7f, 0.4f, 0}), kX},
        {"crossed capsules", capsule(0.3f, 3), {}, capsule(0.2f, 3), {{0.5f, 0.2f, 0}, turned(90, kX)}, kX},
        {"capsules end to end", capsule(0.3f, 2), {}, capsule(0.3f, 2), at({0, 2, 0}), kY},
    };
    for (const Case& c : kCases) {
        for (const float offset : {-0.001f, 0.001f}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << offset << " m apart");
            Scene s;
            s.add("a", {.shape = c.a, .trigger = true, .localPose = c.poseA});
            const BodyId body = s.world.addBody(
                BodyKind::Kinematic, 0, {c.touching.position + c.apart * offset, c.touching.rotation});
            s.add("b", {.shape = c.b, .body = body});
            EXPECT_EQ(s.run().size(), offset < 0 ? 1u : 0u);
        }
    }
}

TEST(PhysicsWorld, EachColliderOfABodyEntersOnItsOwnAndTheyNeverPairWithEachOther) {
    Scene s;
    const BodyId body = s.world.addBody(BodyKind::Kinematic, 0, at({-5, 0, 0}));
    // Overlapping each other; sort keys against the order of addition.
    s.add("b", {.shape = sphere(0.3f), .body = body, .localPose = at({0.2f, 0, 0}), .sortKey = 20});
    s.add("a", {.shape = box({0.3f, 0.3f, 0.3f}), .trigger = true, .body = body, .sortKey = 10});
    s.add("zone", {.shape = box({2, 2, 2}), .trigger = true, .sortKey = 30});
    EXPECT_THAT(s.run(3), IsEmpty());
    s.world.setBodyPose(body, at({0, 0, 0}));
    EXPECT_THAT(s.run(), ElementsAre("TriggerEnter a zone", "TriggerEnter b zone"));
    EXPECT_THAT(s.run(10), IsEmpty());
}

TEST(PhysicsWorld, EventsOfOneStepComeExitsFirstThenEntersEachSortedByKeys) {
    Scene s;
    const BodyId body = s.world.addBody(BodyKind::Kinematic, 0, at({-4, 0, 0}));
    s.add("c", {.shape = sphere(0.2f), .body = body, .localPose = at({0, 0, 0.5f}), .sortKey = 30});
    s.add("a", {.shape = sphere(0.2f), .body = body, .localPose = at({0, 0, -0.5f}), .sortKey = 10});
    s.add("b", {.shape = sphere(0.2f), .body = body, .sortKey = 20});
    s.add("west", {.shape = box({1, 1, 1}), .trigger = true, .localPose = at({-4, 0, 0}), .sortKey = 25});
    s.add("east", {.shape = box({1, 1, 1}), .trigger = true, .localPose = at({4, 0, 0}), .sortKey = 5});
    EXPECT_THAT(s.run(), ElementsAre("TriggerEnter a west", "TriggerEnter b west", "TriggerEnter west c"));
    s.world.setBodyPose(body, at({4, 0, 0}));
    EXPECT_THAT(s.run(), ElementsAre("TriggerExit a west", "TriggerExit b west", "TriggerExit west c",
                                     "TriggerEnter east a", "TriggerEnter east b", "TriggerEnter east c"));
}

// Each step's events are exactly the pairs whose touching changed, whatever else goes on in the same step:
// pairs touching on while others part or enter, a pair Bullet drops untested (layers parted), a shape moved
// to a hair's breadth from another.
TEST(PhysicsWorld, EachStepRaisesTheChangedPairsOnly) {
    Scene s;
    s.addStatic("zone", box({1, 1, 1}), {0, 0, 0}, true);
    const BodyId a = s.addMover("a", sphere(0.2f), {0, 0, 0});
    const BodyId b = s.addMover("b", sphere(0.2f), {0.5f, 0, 0});
    const BodyId c = s.addMover("c", sphere(0.2f), {3, 0, 0});
    s.addStatic("fence", box({1, 1, 0.2f}), {0, 0, 3}, false, 1);
    s.addMover("d", sphere(0.2f), {0, 0, 2.6f});
    const BodyId e = s.addMover("e", sphere(0.2f), {0, 0, -3});
    EXPECT_THAT(s.run(), ElementsAre("TriggerEnter zone a", "TriggerEnter zone b", "ContactEnter fence d"));

    s.world.setBodyPose(a, at({0.1f, 0, 0}));
    s.world.setBodyPose(b, at({1.5f, 0, 0}));
    s.world.setBodyPose(c, at({-0.5f, 0, 0}));
    s.world.setBodyPose(e, at({0, 0, -1.20005f})); // 0.05 mm off the zone's face
    EXPECT_THAT(s.run(), ElementsAre("TriggerExit zone b", "TriggerEnter zone c", "TriggerEnter zone e"));

    s.world.setLayersCollide(0, 1, false);
    s.world.setBodyPose(a, at({0.2f, 0, 0}));
    s.world.setBodyPose(b, at({0.7f, 0, 0}));
    s.world.setBodyPose(e, at({0, 0, -3}));
    EXPECT_THAT(s.run(), ElementsAre("TriggerExit zone e", "ContactExit fence d", "TriggerEnter zone b"));

    s.world.setBodyPose(a, at({20, 0, 0}));
    s.world.setBodyPose(c, at({-0.4f, 0, 0}));
    EXPECT_THAT(s.run(), ElementsAre("TriggerExit zone a"));
    EXPECT_THAT(s.run(10), IsEmpty());
}

/// The ways a collider's pairs are dropped without an exit.
struct DropCase {
    const char* name;
    std::function<void(PhysicsWorld&, BodyId, ColliderId)> drop;
};
const DropCase kDropCases[] = {
    {"collider disabled", [](PhysicsWorld& w, BodyId, ColliderId c) { w.setColliderEnabled(c, false); }},
    {"collider removed", [](PhysicsWorld& w, BodyId, ColliderId c) { w.removeCollider(c); }},
    {"body removed, leaving body-less colliders",
     [](PhysicsWorld& w, BodyId b, ColliderId) { w.removeBody(b); }},
};

TEST(PhysicsWorld, DroppedPairsRaiseNoExit) {
    for (const DropCase& c : kDropCases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.addStatic("zone", box({1, 1, 1}), {0, 0, 0}, true);
        const BodyId body = s.world.addBody(BodyKind::Kinematic, 0, at({0, 0, 0}));
        const ColliderId dung = s.add("dung", {.shape = sphere(0.1f), .body = body});
        ASSERT_THAT(s.run(), ElementsAre("TriggerEnter zone dung"));
        c.drop(s.world, body, dung);
        EXPECT_THAT(s.run(30), IsEmpty());
    }
}

TEST(PhysicsWorld, ReEnabledColliderStillInsideEntersAgain) {
    Scene s;
    s.addStatic("zone", box({1, 1, 1}), {0, 0, 0}, true);
    const BodyId body = s.world.addBody(BodyKind::Kinematic, 0, at({0, 0, 0}));
    const ColliderId dung = s.add("dung", {.shape = sphere(0.1f), .body = body});
    ASSERT_THAT(s.run(), ElementsAre("TriggerEnter zone dung"));
    s.world.setColliderEnabled(dung, false);
    s.world.setBodyPose(body, at({0.5f, 0, 0})); // Moved while disabled: enabled again where the body is.
    EXPECT_THAT(s.run(5), IsEmpty());
    s.world.setColliderEnabled(dung, true);
    EXPECT_THAT(s.run(), ElementsAre("TriggerEnter zone dung"));
    s.world.setBodyPose(body, at({3, 0, 0}));
    EXPECT_THAT(s.run(), ElementsAre("TriggerExit zone dung"));
}

TEST(PhysicsWorld, DynamicBodyFallsThroughATriggerAndComesToRestOnTheGround) {
    struct Case {
        const char* name;
        ShapeDesc shape;
        Pose local;
        float restingHeight; // Of the body's origin. [Units: m]
    };
    const Case kCases[] = {
        {"sphere", sphere(0.25f), {}, 0.25f},
        {"box", box({0.2f, 0.15f, 0.3f}), {}, 0.15f},
        {"capsule lying down",
         capsule(0.1f, 0.6f),
         {{0, 0, 0}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1))},
         0.1f},
        {"sphere off the body's origin", sphere(0.25f), at({0, 0.5f, 0}), -0.25f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.addStatic("ground", box({5, 0.5f, 5}), {0, -0.5f, 0});
        s.addStatic("zone", box({1, 0.25f, 1}), {0, 1.5f, 0}, true);
        const BodyId body = s.world.addBody(BodyKind::Dynamic, 1, at({0, 3, 0}));
        s.add("dung", {.shape = c.shape, .body = body, .localPose = c.local});

        // Three seconds: it falls, rests, and falls asleep; resting must not flicker the contact.
        EXPECT_THAT(s.run(180), ElementsAre("TriggerEnter zone dung", "TriggerExit zone dung",
                                            "ContactEnter ground dung"));
        EXPECT_NEAR(s.world.bodyPose(body).position.y, c.restingHeight, 0.02f);
        EXPECT_NEAR(glm::length(s.world.bodyVelocity(body)), 0, 0.01f);
        EXPECT_THAT(s.run(600), IsEmpty());

        s.world.removeBody(body);
        EXPECT_THAT(s.run(60), IsEmpty());
    }
}

// A body's centre of mass is the centre of its solid colliders, weighed by their volumes, wherever its origin
// lies: boxes held beside the body's origin land and stay level on flat ground, where a body turning about
// its origin would tip over the boxes' edge. Its pose stays that of its origin.
TEST(PhysicsWorld, DynamicBodyTurnsAboutTheCentreOfItsColliders) {
    struct Case {
        const char* name;
        // Each box's centre from the body's origin and its half size. [Units: m]
        std::vector<std::pair<glm::vec3, float>> boxes;
    };
    const Case kCases[] = {
        {"one box beside the origin", {{{1, 0, 0}, 0.25f}}},
        {"a large box beside the origin and a small one across it",
         {{{1.2f, 0, 0}, 0.5f}, {{-0.4f, 0, 0}, 0.1f}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.addStatic("ground", box({10, 0.5f, 10}), {0, -0.5f, 0});
        const BodyId body = s.world.addBody(BodyKind::Dynamic, 1, at({0, 1, 0}));
        for (const auto& [centre, half] : c.boxes)
            s.add("part", {.shape = box(glm::vec3(half)), .center = centre, .body = body});
        EXPECT_EQ(s.world.bodyPose(body).position, glm::vec3(0, 1, 0));
        s.run(240);
        EXPECT_FALSE(s.world.bodyMoving(body));
        const Pose rest = s.world.bodyPose(body);
        EXPECT_GT(std::abs(rest.rotation.w), 0.999f) << "it tipped over";
        EXPECT_NEAR(rest.position.x, 0, 0.01f);
        EXPECT_NEAR(rest.position.y, c.boxes.front().second, 0.02f) << "the first box rests on the ground";
    }
}

TEST(PhysicsWorld, MovedStaticColliderPairsWithWhatItReaches) {
    Scene s;
    s.addMover("dung", sphere(0.2f), {5, 0, 0});
    const ColliderId zone = s.addStatic("zone", box({1, 1, 1}), {0, 0, 0}, true);
    EXPECT_THAT(s.run(), IsEmpty());
    s.world.setColliderPose(zone, at({5, 0.5f, 0}));
    EXPECT_THAT(s.run(), ElementsAre("TriggerEnter dung zone"));
    s.world.setColliderPose(zone, at({-5, 0, 0}));
    EXPECT_THAT(s.run(), ElementsAre("TriggerExit dung zone"));
}

// Pairs at rest keep their last result: only a move may change it, however long the rest.
TEST(PhysicsWorld, PairAtRestKeepsItsResultUntilEitherMoves) {
    Scene s;
    const BodyId visitor = s.addMover("visitor", capsule(0.3f, 1.2f), {0, 0.6f, 0});
    const ColliderId zone = s.addStatic("zone", box({1, 1, 1}), {0, 0, 0}, true);
    EXPECT_THAT(s.run(), ElementsAre("TriggerEnter visitor zone"));
    for (int i = 0; i < 120; ++i) {
        s.world.setBodyPose(visitor, at({0, 0.6f, 0})); // standing: placed where it already is
        EXPECT_THAT(s.run(), IsEmpty());
    }
    s.world.setBodyPose(visitor, at({1.4f, 0.6f, 0}));
    EXPECT_THAT(s.run(), ElementsAre("TriggerExit visitor zone"));
    EXPECT_THAT(s.run(120), IsEmpty());
    s.world.setColliderPose(zone, at({1.4f, 0, 0}));
    EXPECT_THAT(s.run(), ElementsAre("TriggerEnter visitor zone"));
}

// A settled piece's pairs leave the step's tests; they still end, and start again, when it is carried off
// and put back.
TEST(PhysicsWorld, SettledPieceCarriedOffAndPutBackExitsAndEntersOnce) {
    Scene s;
    s.addStatic("ground", box({5, 0.5f, 5}), {0, -0.5f, 0});
    s.addStatic("cage", box({2, 1, 2}), {0, 1, 0}, true);
    const BodyId body = s.world.addBody(BodyKind::Dynamic, 1, at({0, 0.25f, 0}));
    s.add("dung", {.shape = sphere(0.25f), .body = body});
    ASSERT_THAT(s.run(300), ElementsAre("ContactEnter ground dung", "TriggerEnter cage dung"));
    EXPECT_THAT(s.run(300), IsEmpty()) << "settled: nothing changes";
    s.world.setBodyPose(body, at({0, 20, 30}));
    EXPECT_THAT(s.run(), ElementsAre("ContactExit ground dung", "TriggerExit cage dung"));
    s.world.setBodyPose(body, at({1, 0.25f, 0}));
    EXPECT_THAT(s.run(300), ElementsAre("ContactEnter ground dung", "TriggerEnter cage dung"));
    EXPECT_THAT(s.run(300), IsEmpty());
}

// Settled pieces cost the step nothing, yet a trigger swept over them still meets each one: it enters once as
// it reaches a piece and exits once as it leaves it, and the pieces stay where they lie.
TEST(PhysicsWorld, TriggerSweptOverSettledPiecesEntersAndExitsEachOnce) {
    Scene s;
    s.addStatic("ground", box({10, 0.5f, 10}), {0, -0.5f, 0});
    std::vector<BodyId> pieces;
    for (int i = 0; i < 3; ++i) {
        pieces.push_back(s.world.addBody(BodyKind::Dynamic, 1, at({1.5f * static_cast<float>(i), 0.2f, 0})));
        s.add("piece" + std::to_string(i), {.shape = box({0.2f, 0.2f, 0.2f}), .body = pieces.back()});
    }
    ASSERT_THAT(s.run(300), ElementsAre("ContactEnter ground piece0", "ContactEnter ground piece1",
                                        "ContactEnter ground piece2"));
    std::vector<Pose> settled;
    for (BodyId piece : pieces) {
        ASSERT_FALSE(s.world.bodyMoving(piece));
        settled.push_back(s.world.bodyPose(piece));
    }
    const BodyId vacuum = s.world.addBody(BodyKind::Kinematic, 0, at({-2, 0.45f, 0}));
    s.add("vacuum", {.shape = box({0.3f, 0.3f, 0.3f}), .trigger = true, .body = vacuum});
    std::vector<std::string> log = s.run();
    for (int step = 1; step <= 140; ++step) {
        s.world.setBodyPose(vacuum, at({-2 + 0.05f * static_cast<float>(step), 0.45f, 0}));
        for (const std::string& e : s.run())
            log.push_back(e);
    }
    EXPECT_THAT(log, ElementsAre("TriggerEnter piece0 vacuum", "TriggerExit piece0 vacuum",
                                 "TriggerEnter piece1 vacuum", "TriggerExit piece1 vacuum",
                                 "TriggerEnter piece2 vacuum", "TriggerExit piece2 vacuum"));
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(s.world.bodyPose(pieces[i]).position, settled[i].position);
        EXPECT_FALSE(s.world.bodyMoving(pieces[i]));
    }
}

// A trigger creeping up on a settled piece, a centimetre a step (within the box the broadphase widens ahead
// of its motion, which it leaves only every few steps), enters in the very step its bounds first reach the
// piece.
TEST(PhysicsWorld, TriggerCreepingUpOnASettledPieceEntersInTheStepItReachesIt) {
    Scene s;
    s.addStatic("ground", box({10, 0.5f, 10}), {0, -0.5f, 0});
    const BodyId piece = s.world.addBody(BodyKind::Dynamic, 1, at({0, 0.2f, 0}));
    s.add("piece", {.shape = box({0.2f, 0.2f, 0.2f}), .body = piece});
    s.run(300);
    ASSERT_FALSE(s.world.bodyMoving(piece));
    const BodyId vacuum = s.world.addBody(BodyKind::Kinematic, 0, at({-1, 0.45f, 0}));
    s.add("vacuum", {.shape = box({0.3f, 0.3f, 0.3f}), .trigger = true, .body = vacuum});
    s.run();
    int entered = 0;
    for (int step = 1; step <= 80 && entered == 0; ++step) {
        // The boxes meet once the vacuum's centre is within 0.5 m of the piece's: at step 50.
        s.world.setBodyPose(vacuum, at({-1 + 0.01f * static_cast<float>(step), 0.45f, 0}));
        for (const std::string& e : s.run())
            if (e == "TriggerEnter piece vacuum")
                entered = step;
    }
    EXPECT_NEAR(entered, 50, 1);
}

// The pairs a settled piece keeps while it lies still go with it, without an exit, when it is switched off
// or removed.
TEST(PhysicsWorld, SettledPieceSwitchedOffOrRemovedDropsItsPairsWithoutExit) {
    for (const DropCase& c : kDropCases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.addStatic("ground", box({5, 0.5f, 5}), {0, -0.5f, 0});
        s.addStatic("cage", box({2, 1, 2}), {0, 1, 0}, true);
        const BodyId body = s.world.addBody(BodyKind::Dynamic, 1, at({0, 0.25f, 0}));
        const ColliderId dung = s.add("dung", {.shape = sphere(0.25f), .body = body});
        ASSERT_THAT(s.run(300), ElementsAre("ContactEnter ground dung", "TriggerEnter cage dung"));
        c.drop(s.world, body, dung);
        EXPECT_THAT(s.run(30), IsEmpty());
    }
}

// A closed world lets its colliders and bodies go in any order and state: settled and parked, falling,
// disabled, on a kinematic body, a body before its colliders and colliders before their body.
TEST(PhysicsWorld, ClosedWorldLetsEverythingGoInAnyOrder) {
    Scene s;
    const ColliderId ground = s.addStatic("ground", box({5, 0.5f, 5}), {0, -0.5f, 0});
    s.addStatic("cage", box({2, 1, 2}), {0, 1, 0}, true);
    std::vector<std::pair<BodyId, ColliderId>> pieces;
    for (int n = 0; n < 3; ++n) {
        const BodyId body =
            s.world.addBody(BodyKind::Dynamic, 0.3f, at({0.5f * static_cast<float>(n), 0.2f, 0}));
        pieces.emplace_back(body, s.add("dung", {.shape = box({0.18f, 0.17f, 0.18f}), .body = body}));
    }
    s.run(300); // settled, and parked once the cage's pairs with them are at rest
    const BodyId falling = s.world.addBody(BodyKind::Dynamic, 0.3f, at({-1, 2, 0}));
    const ColliderId fallingBox = s.add("falling", {.shape = box({0.18f, 0.17f, 0.18f}), .body = falling});
    const ColliderId off = s.addStatic("off", box({0.5f, 0.5f, 0.5f}), {3, 0.5f, 0});
    s.world.setColliderEnabled(off, false);
    const BodyId mover = s.addMover("visitor", capsule(0.3f, 1.2f), {-2, 0, 0});
    s.run(5);

    s.world.close();
    s.world.removeBody(pieces[0].first);
    s.world.removeCollider(pieces[0].second);
    s.world.removeCollider(pieces[1].second);
    s.world.removeBody(pieces[1].first);
    s.world.removeCollider(fallingBox);
    s.world.removeBody(falling);
    s.world.removeCollider(off);
    s.world.removeBody(mover);
    s.world.removeCollider(ground);
    // The rest (a settled piece, the cage, the visitor's capsule) goes with the world.
}

TEST(PhysicsWorld, SleepingBodyFallsWhenWhatItRestsOnGoes) {
    struct Case {
        const char* name;
        std::function<void(PhysicsWorld&, ColliderId)> take;
        std::vector<std::string> events;
    };
    const Case kCases[] = {
        {"moved away",
         [](PhysicsWorld& w, ColliderId c) {
             w.setColliderPose(c, at({10, 0, 0}));
         },
         {"ContactExit platform dung"}},
        {"disabled", [](PhysicsWorld& w, ColliderId c) { w.setColliderEnabled(c, false); }, {}},
        {"removed", [](PhysicsWorld& w, ColliderId c) { w.removeCollider(c); }, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Scene s;
        const ColliderId platform = s.addStatic("platform", box({1, 0.5f, 1}), {0, -0.5f, 0});
        const BodyId body = s.world.addBody(BodyKind::Dynamic, 1, at({0, 0.25f, 0}));
        s.add("dung", {.shape = sphere(0.25f), .body = body});
        ASSERT_THAT(s.run(300), ElementsAre("ContactEnter platform dung")); // Asleep by now.
        c.take(s.world, platform);
        EXPECT_EQ(s.run(), c.events);
        s.run(59);
        EXPECT_LT(s.world.bodyPose(body).position.y, -1);
    }
}

// A settled piece is frozen: a new piece landing on it comes to rest on top without stirring it.
TEST(PhysicsWorld, PieceLandingOnASettledPileRestsOnItAndLeavesItStill) {
    Scene s;
    s.addStatic("ground", box({10, 0.5f, 10}), {0, -0.5f, 0});
    const BodyId below = s.world.addBody(BodyKind::Dynamic, 1, at({0, 0.25f, 0}));
    s.add("below", {.shape = box({0.25f, 0.25f, 0.25f}), .body = below});
    s.run(120);
    const Pose settled = s.world.bodyPose(below);
    const BodyId above = s.world.addBody(BodyKind::Dynamic, 1, at({0.05f, 1.5f, 0}));
    s.add("above", {.shape = box({0.25f, 0.25f, 0.25f}), .body = above});
    EXPECT_THAT(s.run(180), ElementsAre("ContactEnter below above"));
    EXPECT_NEAR(s.world.bodyPose(above).position.y, 0.75f, 0.02f);
    EXPECT_EQ(s.world.bodyPose(below).position, settled.position);
    EXPECT_EQ(s.world.bodyPose(below).rotation, settled.rotation);
}

// A piece that cannot come to rest among frozen pieces is frozen where it stands once it has barely drifted
// over the last two seconds: the tenth of ten dung pieces dropped a few centimetres apart is pressed into the
// pile and pushed back and forth by the solver, never slow enough to fall asleep. It settles within two and a
// half seconds of its drop, not at the end of a second two-second window that began while it fell.
TEST(PhysicsWorld, PieceThatCannotComeToRestAmongFrozenPiecesIsFrozenWhereItStands) {
    Scene s;
    s.addStatic("ground", box({40, 0.5f, 40}), {0, -0.5f, 0});
    BodyId piece{};
    for (int n = 0; n < 10; ++n) {
        const float x = 0.025f * static_cast<float>((n * 7) % 5 - 2);
        const float z = 0.025f * static_cast<float>((n * 3) % 5 - 2);
        piece = s.world.addBody(BodyKind::Dynamic, 0.3f, at({x, 0.3f, z}));
        s.add("dung", {.shape = box({0.18f, 0.17f, 0.18f}), .center = {0, 0.17f, 0}, .body = piece});
        for (int step = 0; step < 150 && (step < 2 || s.world.bodyMoving(piece)); ++step)
            s.run();
    }
    EXPECT_FALSE(s.world.bodyMoving(piece));
}

// A piece made or teleported deep inside a frozen one (an animal's dung point inside the pile it stands in)
// is frozen where it stands by its first step, whether or not its box lies about its origin; the parked piece
// it is made in stays parked, touched as frozen pieces touch each other, without events, though a trigger on
// the new piece meets it as any trigger would. One that only touches a frozen piece, or lies deep inside
// something that is not a frozen piece (the ground), is left to the solver.
TEST(PhysicsWorld, PiecePlacedDeepInsideAFrozenPieceIsFrozenAtOnce) {
    struct Case {
        const char* name;
        glm::vec3 start;
        glm::vec3 center; // of the piece's box, from its origin
        bool teleported;
        bool frozenAtOnce;
        bool withSensor = false; // a trigger on the piece, which meets the parked piece as any trigger does
    };
    const Case kCases[] = {
        {"made deep inside", {0.1f, 0.2f, 0}, {}, false, true},
        {"made deep inside, its box above its origin", {0.1f, -0.05f, 0}, {0, 0.25f, 0}, false, true},
        {"made deep inside with a trigger", {0.1f, 0.2f, 0}, {}, false, true, true},
        {"teleported deep inside", {0.1f, 0.2f, 0}, {}, true, true},
        {"made touching it from above", {0.1f, 0.74f, 0}, {}, false, false},
        {"made deep inside the ground beside it", {2, -0.1f, 0}, {}, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.addStatic("ground", box({10, 0.5f, 10}), {0, -0.5f, 0});
        const BodyId below = s.world.addBody(BodyKind::Dynamic, 1, at({0, 0.25f, 0}));
        s.add("below", {.shape = box({0.25f, 0.25f, 0.25f}), .body = below});
        s.run(120);
        ASSERT_FALSE(s.world.bodyMoving(below));
        const BodyId piece =
            s.world.addBody(BodyKind::Dynamic, 1, at(c.teleported ? glm::vec3{5, 3, 0} : c.start));
        s.add("piece", {.shape = box({0.25f, 0.25f, 0.25f}), .center = c.center, .body = piece});
        if (c.withSensor)
            s.add("sensor", {.shape = sphere(0.2f), .trigger = true, .body = piece});
        if (c.teleported) {
            s.run(10);
            s.world.setBodyPose(piece, at(c.start));
            s.world.setBodyVelocity(piece, {});
        }
        const std::vector<std::string> events = s.run();
        EXPECT_EQ(s.world.bodyMoving(piece), !c.frozenAtOnce);
        if (c.frozenAtOnce) {
            EXPECT_LT(glm::distance(s.world.bodyPose(piece).position, c.start), 0.02f);
            if (c.withSensor)
                EXPECT_THAT(events, Contains("TriggerEnter below sensor"));
            else
                EXPECT_THAT(events, Not(Contains(HasSubstr("below")))) << "the parked piece stays parked";
        }
        s.run(180);
        EXPECT_FALSE(s.world.bodyMoving(piece));
        if (!c.frozenAtOnce) { // pushed out if need be, it comes to rest on what it was pressed into
            EXPECT_GT(s.world.bodyPose(piece).position.y, c.start.y);
        }
    }
}

// Two frozen pieces brought back into the world do not pair, since neither moves; once one thaws and is
// pushed into the other, even by a few centimetres, their contact enters.
TEST(PhysicsWorld, ThawedPiecePushedIntoAFrozenNeighbourTouchesIt) {
    Scene s;
    s.addStatic("ground", box({10, 0.5f, 10}), {0, -0.5f, 0});
    const BodyId side = s.world.addBody(BodyKind::Dynamic, 1, at({0, 0.25f, 0.53f}));
    s.add("side", {.shape = box({0.25f, 0.25f, 0.25f}), .body = side});
    s.run(120);
    const BodyId piece = s.world.addBody(BodyKind::Dynamic, 1, at({0, 0.27f, 0}));
    s.add("piece", {.shape = box({0.25f, 0.25f, 0.25f}), .body = piece});
    for (int step = 0; step < 120 && (step < 2 || s.world.bodyMoving(piece)); ++step)
        s.run();
    ASSERT_FALSE(s.world.bodyMoving(piece));
    s.addStatic("zone", box({0.1f, 0.1f, 0.1f}), {0, 0.25f, 0.7f}, true); // brings `side` back, still frozen
    EXPECT_THAT(s.run(), ElementsAre("TriggerEnter side zone"));
    s.world.setBodyVelocity(piece, {0, 0, 1.5f});
    EXPECT_THAT(s.run(6), Contains("ContactEnter side piece"));
}

// Falling from height or rolling freely, a piece moves far more than that and is not frozen early.
TEST(PhysicsWorld, FallingOrRollingPieceIsNotFrozenEarly) {
    struct Case {
        const char* name;
        ShapeDesc shape;
        glm::vec3 start;
        glm::vec3 velocity;
    };
    const Case kCases[] = {
        {"falling from high up", box({0.25f, 0.25f, 0.25f}), {0, 60, 0}, {}},
        {"rolling on the ground", sphere(0.25f), {-20, 0.25f, 0}, {3, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.addStatic("ground", box({40, 0.5f, 40}), {0, -0.5f, 0});
        const BodyId piece = s.world.addBody(BodyKind::Dynamic, 1, at(c.start));
        s.add("piece", {.shape = c.shape, .body = piece});
        s.world.setBodyVelocity(piece, c.velocity);
        s.run(150); // two and a half seconds, past the first two-second window
        EXPECT_TRUE(s.world.bodyMoving(piece));
    }
}

TEST(PhysicsWorld, KinematicBodyPushesADynamicBodyAndIsNotPushed) {
    Scene s;
    s.addStatic("ground", box({10, 0.5f, 10}), {0, -0.5f, 0});
    const BodyId crate = s.world.addBody(BodyKind::Dynamic, 1, at({0, 0.25f, 0}));
    s.add("crate", {.shape = box({0.25f, 0.25f, 0.25f}), .body = crate});
    const BodyId pusher = s.addMover("pusher", box({0.25f, 0.5f, 0.5f}), {-1, 0.5f, 0});
    s.run(60); // Settle; the crate falls asleep.

    for (int i = 1; i <= 60; ++i) {
        const Pose pose = at({-1 + 2.0f * i * kFixedStep, 0.5f, 0}); // 2 m/s for one second.
        s.world.setBodyPose(pusher, pose);
        s.run();
        ASSERT_EQ(s.world.bodyPose(pusher).position, pose.position);
    }
    // The pusher's front is at x = 1.25; the crate is ahead of it, not inside.
    EXPECT_GT(s.world.bodyPose(crate).position.x, 1.25f + 0.2f);
}

TEST(PhysicsWorld, LayersThatDoNotCollideNeitherPairNorBlock) {
    struct Case {
        int mover;
        int zone;
        bool pairs;
    };
    const Case kCases[] = {{1, 2, false}, {2, 1, false}, {1, 3, true}, {2, 2, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "mover layer " << c.mover << ", zone layer " << c.zone);
        Scene s;
        s.addStatic("zone", box({1, 1, 1}), {0, 0, 0}, true, c.zone);
        const BodyId mover = s.addMover("mover", sphere(0.2f), {-3, 0, 0}, c.mover);
        s.world.setLayersCollide(1, 2, false); // After the colliders exist: they are filed anew.
        s.world.setBodyPose(mover, at({0, 0, 0}));
        EXPECT_EQ(s.run().size(), c.pairs ? 1u : 0u);
    }

    Scene s;
    s.addStatic("ground", box({5, 0.5f, 5}), {0, -0.5f, 0}, false, 2);
    s.world.setLayersCollide(1, 2, false);
    const BodyId ghost = s.world.addBody(BodyKind::Dynamic, 1, at({-1, 1, 0}));
    s.add("ghost", {.shape = sphere(0.25f), .layer = 1, .body = ghost});
    const BodyId dung = s.world.addBody(BodyKind::Dynamic, 1, at({1, 1, 0}));
    s.add("dung", {.shape = sphere(0.25f), .layer = 3, .body = dung});
    EXPECT_THAT(s.run(90), ElementsAre("ContactEnter ground dung"));
    EXPECT_LT(s.world.bodyPose(ghost).position.y, -2);
    EXPECT_NEAR(s.world.bodyPose(dung).position.y, 0.25f, 0.02f);
}

TEST(PhysicsWorld, TwoBodyLessCollidersNeverPair) {
    Scene s;
    s.addStatic("zone", box({1, 1, 1}), {0, 0, 0}, true);
    s.addStatic("wall", box({1, 1, 1}), {0, 0, 0.5f});
    const ColliderId moved = s.addStatic("crate", sphere(0.3f), {-3, 0, 0});
    for (int step = 0; step <= 60; ++step) {
        const float x = -3 + 0.1f * static_cast<float>(step);
        s.world.setColliderPose(moved, at({x, 0, 0}));
        EXPECT_THAT(s.run(), IsEmpty());
    }
}

TEST(PhysicsWorld, MoveCharacterStopsAtWallsAndSlidesAlongThem) {
    constexpr float kRadius = 0.3f;
    constexpr float kSkin = 0.01f;
    const float kTurnedStop = 2 - (kRadius + kSkin) / std::cos(glm::radians(30.0f));
    enum class Wall { Static, OnAKinematicBody, Trigger };
    struct Case {
        const char* name;
        Wall wall;
        float yawDegrees; // Of the wall, whose face is at x = 2 where the keeper walks.
        glm::vec3 displacement;
        int moves;
        glm::vec2 expectedXZ;
    };
    const Case kCases[] = {
        {"small steps stop at the wall", Wall::Static, 0, {0.05f, 0, 0}, 100, {2 - kRadius - kSkin, 0}},
        {"one huge move stops at the wall", Wall::Static, 0, {1000, 0, 0}, 1, {2 - kRadius - kSkin, 0}},
        {"a diagonal push slides along the wall",
         Wall::Static,
         0,
         {0.05f, 0, 0.05f},
         100,
         {2 - kRadius - kSkin, 5}},
        {"a huge diagonal move slides along the wall",
         Wall::Static,
         0,
         {100, 0, 50},
         1,
         {2 - kRadius - kSkin, 50}},
        // Pushed 5 m along x: up to the wall, then each metre more slides (sin² 30°, cos 30° sin 30°).
        {"a turned wall deflects a straight push",
         Wall::Static,
         30,
         {0.05f, 0, 0},
         100,
         {kTurnedStop + (5 - kTurnedStop) * 0.25f, (5 - kTurnedStop) * 0.4330127f}},
        {"another body's collider blocks too",
         Wall::OnAKinematicBody,
         0,
         {0.05f, 0, 0},
         100,
         {2 - kRadius - kSkin, 0}},
        {"a trigger does not block", Wall::Trigger, 0, {0.05f, 0, 0}, 100, {5, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.addStatic("ground", box({200, 0.5f, 200}), {0, -0.5f, 0});
        // A thin, long wall: 0.1 m thick, 400 m long, turned about its face's centre (2, 1, 0).
        const glm::quat yaw = glm::angleAxis(glm::radians(c.yawDegrees), glm::vec3(0, 1, 0));
        const glm::vec3 faceNormal = yaw * glm::vec3(-1, 0, 0);
        const Pose wallPose{glm::vec3(2, 1, 0) - faceNormal * 0.05f, yaw};
        ColliderDesc wall{
            .shape = box({0.05f, 2, 200}), .trigger = c.wall == Wall::Trigger, .localPose = wallPose};
        if (c.wall == Wall::OnAKinematicBody) {
            wall.body = s.world.addBody(BodyKind::Kinematic, 0, wallPose);
            wall.localPose = {};
        }
        s.add("wall", wall);
        // Standing on the ground: the capsule's bottom touches its top.
        const BodyId keeper = s.world.addBody(BodyKind::Kinematic, 0, at({0, 0, 0}));
        s.add("keeper", {.shape = capsule(kRadius, 2), .body = keeper, .localPose = at({0, 1, 0})});
        s.add("vacuum",
              {.shape = sphere(1), .trigger = true, .body = keeper, .localPose = at({0.5f, 0.5f, 0})});
        glm::vec3 position{0};
        float gap = 0; // Between the capsule and the wall's face. [Units: m]
        for (int i = 0; i < c.moves; ++i) {
            position = s.world.moveCharacter(keeper, c.displacement);
            s.run();
            ASSERT_EQ(s.world.bodyPose(keeper).position, position);
            gap = glm::dot(position - glm::vec3(2, 0, 0), faceNormal) - kRadius;
            if (c.wall != Wall::Trigger) {
                ASSERT_GT(gap, -1e-4f) << "into the wall at move " << i;
            }
        }
        EXPECT_NEAR(position.y, 0, 1e-4f) << "neither sunk into the ground nor lifted";
        if (c.wall != Wall::Trigger) {
            EXPECT_NEAR(gap, kSkin, 0.002f) << "stopped a skin short of the wall";
        }
        EXPECT_NEAR(position.x, c.expectedXZ.x, 0.002f);
        EXPECT_NEAR(position.z, c.expectedXZ.y, 0.002f);
    }
}

TEST(PhysicsWorld, MoveCharacterSlipsPastAnEdgeItRunsIntoSquarely) {
    constexpr float kRadius = 0.3f;
    // A fence piece 0.3 m thick across the keeper's way, its face at x = 2, its end at z = 0; the keeper is
    // pushed straight at it along +x from beside the end. It slips past when its centre is at most a
    // quarter of its radius behind the end.
    struct Case {
        const char* name;
        float z; ///< of the keeper's centre: below 0 in front of the fence [Units: m]
        bool passes;
    };
    const Case kCases[] = {
        {"its side a little over the fence's end", 0.2f, true},
        {"its centre in line with the end", 0.0f, true},
        {"its centre a little behind the end", -0.05f, true},
        {"its centre well behind the end", -0.2f, false},
        {"the middle of the fence", -1.8f, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.addStatic("ground", box({20, 0.5f, 20}), {0, -0.5f, 0});
        s.addStatic("fence", box({0.15f, 0.6f, 1.8f}), {2.15f, 0.6f, -1.8f});
        const BodyId keeper = s.world.addBody(BodyKind::Kinematic, 0, at({0, 0, c.z}));
        s.add("keeper", {.shape = capsule(kRadius, 1.8f), .body = keeper, .localPose = at({0, 0.9f, 0})});
        glm::vec3 position{0};
        for (int i = 0; i < 100; ++i) {
            position = s.world.moveCharacter(keeper, {0.05f, 0, 0});
            s.run();
        }
        if (c.passes) {
            EXPECT_GT(position.x, 4.0f) << "slipped past the end and walked on";
            EXPECT_GT(position.z, kRadius) << "beside the fence, clear of it";
            EXPECT_LT(position.z, kRadius + 0.1f) << "no further aside than it needed";
        } else {
            EXPECT_NEAR(position.x, 2 - kRadius - 0.01f, 0.002f) << "stopped at the fence";
            EXPECT_NEAR(position.z, c.z, 1e-4f) << "not moved aside";
        }
    }
}

TEST(PhysicsWorld, SameSceneGivesTheSameEvents) {
    const auto play = [] {
        Scene s;
        s.addStatic("ground", box({6, 0.5f, 6}), {0, -0.5f, 0});
        for (int i = 0; i < 4; ++i) {
            s.addStatic("zone" + std::to_string(i), box({0.6f, 1, 0.6f}), {-3.0f + 2 * i, 1, 0}, true);
        }
        std::vector<BodyId> movers;
        movers.reserve(5);
        for (int i = 0; i < 5; ++i) {
            movers.push_back(s.addMover("mover" + std::to_string(i), sphere(0.3f), {-5, 1, 0.2f * i}));
        }
        for (int i = 0; i < 6; ++i) {
            const BodyId dung = s.world.addBody(BodyKind::Dynamic, 1, at({-2.5f + i, 2 + 0.3f * i, 0.1f}));
            s.add("dung" + std::to_string(i), {.shape = sphere(0.2f), .body = dung});
        }
        std::vector<std::string> log;
        for (int frame = 0; frame < 240; ++frame) {
            for (std::size_t i = 0; i < movers.size(); ++i) {
                s.world.setBodyPose(movers[i], at({-5 + 0.04f * frame * (1 + 0.1f * i), 1, 0.2f * i}));
            }
            for (const std::string& e : s.run()) {
                log.push_back(std::to_string(frame) + " " + e);
            }
        }
        return log;
    };
    const std::vector<std::string> first = play();
    EXPECT_GT(first.size(), 40u);
    EXPECT_EQ(first, play());
}

} // namespace
} // namespace tz
