// The caretaker: started with Space, it walks to the first dirty cage of its list, glides from dung to dung
// up to its carry limit, empties into the cage's bin, glides back to the helper spot and walks on to the next
// cage while that one is dirty. Real navigation, physics volumes and tweens underneath.
#include "frame/StoredKeys.h"
#include "helpers/ZooCaringAIPerson.h"
#include "platform/input.h"
#include "platform/tweens.h"
#include "support/scene_fixture.h"
#include "zoo/ZooCageController.h"

#include <cmath>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace tz {
namespace {

using test::SceneFixture;
using testing::ElementsAreArray;

// Two cages side by side on one walkable floor: A (centre -8, 0, 0) and B (centre 8, 0, 0), each with its
// helper spot on the side facing the other cage and its bin behind, away from where dung is dropped. The
// caretaker starts between them, in front; a visitor (kept in the pool) stands at cage A.
constexpr const char* kLevel = R"({
  "objects": [
    {"id": "ground", "position": [0, -0.5, 0], "components": [{"type": "NavSurface", "size": [60, 1, 60]}]},
    {"id": "cageA", "name": "Cage1", "tag": "Zoo", "position": [-8, 0, 0],
     "components": [{"type": "ZooCageController", "dustBin": "binA", "aiHelperPos": "spotA",
                     "dungHolder": "holderA", "visitors": ["visitor"]}],
     "children": [
       {"id": "binA", "tag": "DustBin", "position": [0, 0, -3.5],
        "components": [{"type": "BoxCollider", "isTrigger": true, "size": [1.6, 2, 1.6], "center": [0, 1, 0]}]},
       {"id": "spotA", "position": [3, 0, 0]},
       {"id": "holderA"}]},
    {"id": "cageB", "name": "Cage2", "tag": "Zoo", "position": [8, 0, 0],
     "components": [{"type": "ZooCageController", "dustBin": "binB", "aiHelperPos": "spotB",
                     "dungHolder": "holderB"}],
     "children": [
       {"id": "binB", "tag": "DustBin", "position": [0, 0, -3.5],
        "components": [{"type": "BoxCollider", "isTrigger": true, "size": [1.6, 2, 1.6], "center": [0, 1, 0]}]},
       {"id": "spotB", "position": [-3, 0, 0]},
       {"id": "holderB"}]},
    {"id": "visitor", "active": false,
     "components": [{"type": "CustomerPetrol", "happyEmoji": "happy", "sadEmoji": "sad"}]},
    {"id": "happy", "active": false},
    {"id": "sad", "active": false},
    {"id": "dungTemplate", "tag": "Dung", "active": false,
     "components": [{"type": "Rigidbody", "kind": "Kinematic"}, {"type": "BoxCollider", "size": [0.3, 0.3, 0.3]}]},
    {"id": "mark"},
    {"id": "caretaker", "position": [0, 0, -10],
     "components": [
       {"type": "NavAgent", "speed": 5},
       {"type": "Rigidbody", "kind": "Kinematic"},
       {"type": "BoxCollider", "isTrigger": true, "size": [0.6, 1.8, 0.6], "center": [0, 0.9, 0]},
       {"type": "ZooCaringAIPerson", "zooCage": ["cageA", "cageB"]}]}
  ]
})";

constexpr const char* kGlide = ">.................";

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

/// The level above, running; one per test case (the fixture installs the game's services).
class CaretakerScene {
  public:
    CaretakerScene() {
        f.load(kLevel);
        f.activate();
        f.step();
    }

    ZooCaringAIPerson& caretaker() { return f.component<ZooCaringAIPerson>("caretaker"); }
    ZooCageController& cage(const char* id) { return f.component<ZooCageController>(id); }
    GameObject& self() { return f.object("caretaker"); }

    /// A piece lying at `at`, under the cage's holder; listed by `listedIn` when given, as an animal drops
    /// it.
    GameObject& drop(glm::vec3 at, const char* holder, ZooCageController* listedIn) {
        GameObject* piece = f.scene().instantiate(f.object("dungTemplate"), &f.object(holder));
        piece->setPosition(at);
        piece->setActive(true);
        if (listedIn)
            listedIn->addDung(piece);
        return *piece;
    }
    /// A listed entry whose piece has been destroyed since.
    void dropGone(ZooCageController& listedIn) {
        GameObject& piece = drop({0, 0.15f, 20}, "mark", &listedIn);
        f.scene().destroy(&piece);
    }
    void pressSpace() {
        f.engine().input().keyDown("space");
        f.step();
        f.engine().input().keyUp("space");
    }
    /// Steps until `done` holds, at most `seconds` of game time; false when it never did.
    bool runUntil(const std::function<bool()>& done, float seconds) {
        const double until = f.scene().time() + seconds;
        while (!done()) {
            if (f.scene().time() > until)
                return false;
            f.step();
        }
        return true;
    }
    /// The caretaker as it stands once it has arrived and its agent is off: ready to glide.
    void standAt(glm::vec3 at) {
        caretaker().AIagent->setEnabled(false);
        self().setPosition(at);
        f.step();
    }

    SceneFixture f;
};

class CaretakerTest : public testing::Test, protected CaretakerScene {};

TEST_F(CaretakerTest, SpaceSendsItRoundTheDirtyCagesInOrderUntilACleanOne) {
    std::vector<Ref<GameObject>> inA;
    inA.reserve(6);
    for (int i = 0; i < 6; ++i)
        inA.push_back(&drop({-6.0f - static_cast<float>(i), 0.15f, 2.0f}, "holderA", &cage("cageA")));
    drop({6, 0.15f, 2}, "holderB", &cage("cageB"));
    drop({7, 0.15f, 2}, "holderB", &cage("cageB"));
    ASSERT_TRUE(f.object("sad").activeSelf()) << "the drops made the visitor sad";

    testing::internal::CaptureStdout();
    f.run(1.0f);
    EXPECT_EQ(caretaker().zooController.get(), nullptr) << "nothing happens before Space";
    pressSpace();
    EXPECT_EQ(caretaker().zooController.get(), &cage("cageA"));
    EXPECT_EQ(caretaker().zooCageNo, 0);

    const bool fullCount = runUntil([&] { return caretaker().tempDungCounter == 5; }, 60.0f);
    EXPECT_TRUE(fullCount) << "five pieces taken in cage A";
    if (fullCount) {
        EXPECT_EQ(caretaker().target.get(), &f.object("binA")) << "the fifth piece sends it to the bin";
        ASSERT_EQ(cage("cageA").animalDungList.size(), 1u);
        EXPECT_EQ(cage("cageA").animalDungList[0], inA[5]) << "the newest piece still lies there";
        for (int i = 0; i < 5; ++i)
            EXPECT_FALSE(inA[static_cast<size_t>(i)]) << "taken pieces are destroyed";
    }

    f.run(100.0f);
    const std::vector<std::string> log = lines(testing::internal::GetCapturedStdout());
    const std::vector<std::string> expected{
        "Reach",
        kGlide,
        kGlide,
        kGlide,
        kGlide,
        kGlide,             // arrival, then four pieces taken
        kGlide,             // the fifth: to the bin
        kGlide,             // emptied: to the last piece
        kGlide,             // taken: to the bin
        kGlide,             // emptied, cage clean: to the spot
        "2...ZooCage....1", // back at the spot: cage B is dirty
        "Reach",
        kGlide,
        kGlide,
        kGlide,             // arrival, two pieces
        kGlide,             // emptied: back to the spot
        "2...ZooCage....2", // wraps to cage A, clean: it stops
    };
    EXPECT_THAT(log, ElementsAreArray(expected));
    EXPECT_TRUE(cage("cageA").animalDungList.empty());
    EXPECT_TRUE(cage("cageB").animalDungList.empty());
    EXPECT_EQ(caretaker().zooCageNo, 0);
    EXPECT_EQ(caretaker().tempDungCounter, 0);
    EXPECT_LT(glm::distance(self().position(), f.object("spotB").position()), 0.5f) << "stopped at cage B";
    EXPECT_FALSE(caretaker().AIagent->enabled());

    EXPECT_FALSE(f.object("happy").activeSelf()) << "the caretaker's work makes no visitor happy";
    EXPECT_TRUE(f.object("sad").activeSelf());
}

TEST(CaretakerTableTest, ItTakesOnlyWhatItsCageListsAndOnlyUpToItsLimit) {
    enum class Listed { InItsCage, InAnotherCage, Nowhere };
    struct Case {
        const char* name;
        bool cageChosen;
        int carried;
        int limit; // 0: the default
        Listed listed;
        bool taken;
    };
    const Case cases[] = {
        {"a piece of its cage", true, 0, 0, Listed::InItsCage, true},
        {"the fifth piece by default", true, 4, 0, Listed::InItsCage, true},
        {"not a sixth by default", true, 5, 0, Listed::InItsCage, false},
        {"a sixth under a stored limit of 7", true, 5, 7, Listed::InItsCage, true},
        {"another cage's piece stays listed there", true, 0, 0, Listed::InAnotherCage, false},
        {"a piece that no cage lists", true, 0, 0, Listed::Nowhere, false},
        {"nothing before a cage is chosen", false, 0, 0, Listed::InItsCage, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaretakerScene scene;
        SceneFixture& g = scene.f;
        if (c.limit > 0)
            g.engine().prefs().setInt(keys::MaxDungCounter.name, c.limit);
        auto& who = g.component<ZooCaringAIPerson>("caretaker");
        auto& itsCage = g.component<ZooCageController>("cageA");
        auto& otherCage = g.component<ZooCageController>("cageB");
        if (c.cageChosen)
            who.zooController = &itsCage;
        who.tempDungCounter = c.carried;
        ZooCageController* listedIn = c.listed == Listed::InItsCage       ? &itsCage
                                      : c.listed == Listed::InAnotherCage ? &otherCage
                                                                          : nullptr;
        const Ref<GameObject> ref =
            &scene.drop(g.object("caretaker").position() + glm::vec3(0, 0.15f, 0), "holderA", listedIn);

        g.step(3);
        EXPECT_EQ(!ref, c.taken) << "a taken piece is destroyed, any other left alone";
        EXPECT_EQ(who.tempDungCounter, c.carried + (c.taken ? 1 : 0));
        if (listedIn) {
            EXPECT_EQ(listedIn->animalDungList.size(), c.taken ? 0u : 1u);
        }
        if (c.taken) {
            EXPECT_EQ(who.target.get(), itsCage.dustBin.get()) << "its cage is clean: off to the bin";
        }
    }
}

TEST(CaretakerTableTest, EntriesWhosePieceIsGoneDoNotMakeACageDirty) {
    struct Case {
        const char* name;
        int goneInA, liveInA, goneInB, liveInB;
        const char* chosen; // nullptr: none
    };
    const Case cases[] = {
        {"a cage listing only gone pieces is passed over", 1, 0, 0, 1, "cageB"},
        {"gone pieces ahead of a live one are passed over", 2, 1, 0, 0, "cageA"},
        {"only gone pieces anywhere: nothing to do", 1, 0, 1, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaretakerScene scene;
        SceneFixture& g = scene.f;
        auto& who = g.component<ZooCaringAIPerson>("caretaker");
        std::vector<GameObject*> live;
        for (auto [id, gone, alive] :
             {std::tuple{"cageA", c.goneInA, c.liveInA}, {"cageB", c.goneInB, c.liveInB}}) {
            auto& cage = g.component<ZooCageController>(id);
            for (int i = 0; i < gone; ++i)
                scene.dropGone(cage);
            for (int i = 0; i < alive; ++i)
                live.push_back(&scene.drop({0, 0.15f, 25}, "mark", &cage));
        }
        g.step(); // the gone pieces are destroyed at the end of the frame
        scene.pressSpace();
        if (!c.chosen) {
            EXPECT_EQ(who.zooController.get(), nullptr);
            EXPECT_EQ(who.path.get(), nullptr);
            continue;
        }
        auto& chosen = g.component<ZooCageController>(c.chosen);
        EXPECT_EQ(who.zooController.get(), &chosen);
        EXPECT_EQ(who.path, chosen.aiHelperPos);
        who.StartCareOfZoo();
        ASSERT_EQ(live.size(), 1u);
        EXPECT_EQ(who.target.get(), live[0]) << "the glide goes to the live piece";
    }
}

TEST_F(CaretakerTest, ABinPassedOnTheWayBackRestartsTheGlideAndTheCageIsLeftOnce) {
    // From here the straight way back to cage A's spot crosses its bin.
    standAt({-11, 0, -7});
    caretaker().zooController = &cage("cageA");
    testing::internal::CaptureStdout();
    caretaker().StartCareOfZoo();
    int mostGlides = 0;
    for (int i = 0; i < 6 * 60; ++i) {
        f.step();
        mostGlides = std::max(mostGlides, f.scene().tweens().count(self()));
    }
    const std::vector<std::string> log = lines(testing::internal::GetCapturedStdout());
    EXPECT_THAT(log, ElementsAreArray({kGlide, kGlide, "2...ZooCage....1"}))
        << "the bin restarted the glide, and only one arrival counts";
    EXPECT_EQ(mostGlides, 1) << "the earlier glide was stopped";
    EXPECT_EQ(caretaker().zooCageNo, 1) << "cage B is clean: it stays";
    EXPECT_LT(glm::distance(self().position(), f.object("spotA").position()), 0.05f)
        << "the glide ended at the spot";
}

TEST(CaretakerTableTest, ItTurnsTowardsWhatItGlidesToAtMostFiveRadiansASecond) {
    struct Case {
        const char* name;
        glm::vec3 offset; // of the target from the caretaker, which faces +Z
    };
    const Case cases[] = {
        {"to the side", {3, 0, 0}},
        {"straight behind", {0, 0, -3}},
        {"straight above", {0, 3, 0}},
        {"standing on it: no direction, no turn", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaretakerScene scene;
        SceneFixture& g = scene.f;
        GameObject& self = g.object("caretaker");
        auto& who = g.component<ZooCaringAIPerson>("caretaker");
        who.AIagent->setEnabled(false);
        g.step();
        g.object("mark").setPosition(self.position() + c.offset);
        who.target = &g.object("mark");
        who.targetDirection = glm::vec3(1.0f);
        who.isRotate = true;

        const glm::vec3 before = self.forward();
        g.step();
        const glm::vec3 after = self.forward();
        ASSERT_TRUE(std::isfinite(after.x) && std::isfinite(after.y) && std::isfinite(after.z));
        const float turned = std::acos(std::clamp(glm::dot(before, after), -1.0f, 1.0f));
        EXPECT_LE(turned, 5.0f / 60.0f + 1e-3f);

        g.run(1.0f);
        const glm::vec3 settled = self.forward();
        ASSERT_TRUE(std::isfinite(settled.x) && std::isfinite(settled.y) && std::isfinite(settled.z));
        const glm::vec3 toTarget = g.object("mark").position() - self.position();
        if (glm::length(toTarget) < 1e-3f)
            EXPECT_GT(glm::dot(settled, before), 0.999f) << "it keeps facing where it faced";
        else
            EXPECT_GT(glm::dot(settled, glm::normalize(toTarget)), 0.999f) << "it faces the target";
    }
}

TEST(CaretakerContactTest, EveryContactIsLoggedWithTheOtherObjectsTag) {
    SceneFixture f;
    f.load(R"({"objects": [
      {"id": "cage", "components": [{"type": "ZooCageController", "dustBin": "cage"}]},
      {"id": "fence", "tag": "Fence", "position": [0, 0.5, 0.3],
       "components": [{"type": "BoxCollider", "size": [2, 1, 0.2]}]},
      {"id": "caretaker",
       "components": [{"type": "Rigidbody", "kind": "Kinematic"}, {"type": "BoxCollider", "size": [0.6, 1, 0.6]},
                      {"type": "ZooCaringAIPerson", "zooCage": ["cage"]}]}]})");
    f.activate();
    testing::internal::CaptureStdout();
    f.step(2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "....Collision....Fence\n");
}

} // namespace
} // namespace tz
