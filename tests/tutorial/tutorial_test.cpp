// The first-run tutorial on the small visitor zoo: the guide line's steps, the camera flights and their
// timelines, the finish, and a run after the tutorial. The tiles, the cage, the visitors and the visitor pool
// are the real behaviours; the tutorial's cues are called as the behaviours that give them call them.
#include "economy/TileManager.h"
#include "frame/StoredKeys.h"
#include "platform/game_object.h"
#include "platform/prefs.h"
#include "player/ArrowManager.h"
#include "player/CameraController.h"
#include "tutorial/TutorialManager.h"
#include "visitors/visitor_scene.h"
#include "zoo/AnimalController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace tz {
namespace {

using nlohmann::json;
using test::VisitorScene;
using test::VisitorSceneSetup;

json tile(const std::string& id, float x) {
    return {{"id", id},
            {"name", id},
            {"position", {x, 0, -5}},
            {"components",
             {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {2, 2, 2}}},
              {{"type", "TileManager"}, {"lockedObject", id + "Locked"}, {"PriceVal", 100}}}},
            {"children", {{{"id", id + "Locked"}}}}};
}

/// The tutorial's objects: a camera, three tiles, the two camera placements, the guide line, the marker,
/// the dustbin, the keeper's shop and two walls.
json tutorialObjects() {
    return json::array({
        {{"id", "camera"},
         {"position", {0, 19, -26}},
         {"rotation", {35, 0, 0}},
         {"components", {{{"type", "Camera"}}}}},
        tile("Tile0", -6),
        tile("Tile1", 0),
        tile("Tile2", 6),
        {{"id", "poopCam"}, {"position", {0, 8, 2}}, {"rotation", {50, 10, 0}}},
        {{"id", "visitorCam"}, {"position", {4, 6, 0}}, {"rotation", {30, -20, 0}}},
        {{"id", "arrow"}, {"components", {{{"type", "ArrowManager"}}}}},
        {{"id", "marker"}},
        {{"id", "dustbin"}},
        {{"id", "shop"}},
        {{"id", "wallA"}},
        {{"id", "wallB"}},
        {{"id", "tutorial"},
         {"components",
          {{{"type", "TutorialManager"},
            {"tutorialSteps", {"Tile0", "Tile1", "Tile2"}},
            {"wallCollider", {"wallA", "wallB"}},
            {"tutorialArrow", "arrow"},
            {"dustBinArrow", "marker"},
            {"poopCamPos", "poopCam"},
            {"visitorCamPos", "visitorCam"},
            {"dustbin", "dustbin"},
            {"playerUpgradeArrow", "shop"}}}}},
    });
}

/// The visitor zoo with the tutorial, its entrance bought; "TutorialDone" as given.
class TutorialZoo : public VisitorScene {
  public:
    explicit TutorialZoo(int tutorialDone) : VisitorScene(setUp(tutorialDone)) {}

    static VisitorSceneSetup setUp(int tutorialDone) {
        VisitorSceneSetup s;
        s.tutorialDone = tutorialDone;
        s.placeNames = {"Left_Visitorpos", "Right_Visitorpos", "Front_Visitorpos"};
        s.extraObjects = tutorialObjects();
        return s;
    }

    TutorialManager& tutorial() { return f.component<TutorialManager>("tutorial"); }
    GameObject* arrowTarget() { return f.component<ArrowManager>("arrow").target.get(); }
    bool shown(const char* id) { return f.object(id).activeSelf(); }
    TileManager& tileNo(int i) { return f.component<TileManager>("Tile" + std::to_string(i)); }
    GameObject& camera() { return f.object("camera"); }
    int tutorialDone() { return prefs().getInt(keys::TutorialDone.name, 0); }
};

TEST(Tutorial, GuideLinePointsAtEachTileThenTheDungTheDustbinAndTheShop) {
    TutorialZoo z(0);
    TutorialManager& t = z.tutorial();
    EXPECT_TRUE(z.shown("arrow"));
    EXPECT_FALSE(z.shown("marker"));
    EXPECT_EQ(z.arrowTarget(), &z.f.object("Tile0"));
    EXPECT_TRUE(z.tileNo(0).isActive);
    EXPECT_FALSE(z.tileNo(1).isActive);

    t.setNextTut();
    EXPECT_EQ(z.arrowTarget(), &z.f.object("Tile1"));
    EXPECT_TRUE(z.tileNo(1).isActive);
    EXPECT_FALSE(z.tileNo(2).isActive);
    // The next tile already bought: the step goes on, nothing is made available, the arrow stays.
    prefs().setInt("Tile2", 1);
    t.setNextTut();
    EXPECT_EQ(t.counter, 2);
    EXPECT_FALSE(z.tileNo(2).isActive);
    EXPECT_EQ(z.arrowTarget(), &z.f.object("Tile1"));

    t.setNextTut(); // the third purchase: the marker shows, the arrow hides, five visitors come
    EXPECT_TRUE(z.shown("marker"));
    EXPECT_FALSE(z.shown("arrow"));
    ASSERT_TRUE(z.runUntil([&] { return z.out() == 3; }, 2.0f)) << "the pool of three is released";

    // The first arrival starts the dung view; the first drop starts the visitor view and the return.
    ASSERT_TRUE(z.arrive(z.visitor(0)));
    GameObject& dung = z.f.object("dustbin"); // any object stands in for the dropped piece
    z.runUntil([] { return !CameraController::isControll; }, 3.0f);
    t.setVisitorPoin(false, &dung);
    z.runUntil([] { return CameraController::isControll; }, 5.0f);
    EXPECT_TRUE(z.shown("arrow"));
    EXPECT_EQ(z.arrowTarget(), &dung) << "the dung is step 3";

    t.SetDustbin();
    EXPECT_EQ(z.arrowTarget(), &z.f.object("dustbin"));
    t.setVisitorPoin(true, nullptr);
    ASSERT_TRUE(z.runUntil([&] { return z.tutorialDone() == 1; }, 10.0f));
    EXPECT_FALSE(z.shown("arrow"));
    z.runUntil([] { return false; }, 14.9f);
    EXPECT_FALSE(z.shown("arrow"));
    z.runUntil([] { return false; }, 0.2f);
    EXPECT_TRUE(z.shown("arrow")) << "15 s after the finish";
    EXPECT_EQ(z.arrowTarget(), &z.f.object("shop"));
    t.stopTutorial();
    EXPECT_FALSE(z.shown("arrow"));
    EXPECT_TRUE(TutorialManager::isComplete);
}

// From the first emptying: the camera flies to the visitors (1 s), the visitors at the tutorial's cage pay
// from the last to arrive, each moving on 0.1 s after paying, the return waits 1 s and flies 1 s, the finish.
TEST(Tutorial, HandOutAndFinishRunToTheFrame) {
    struct Case {
        int visitors;
        double finishAt; // [Units: s after the emptying]
    };
    for (const Case c : {Case{0, 4.0}, Case{3, 4.3}}) {
        SCOPED_TRACE(std::to_string(c.visitors) + " visitors");
        TutorialZoo z(0);
        TutorialManager& t = z.tutorial();
        t.myZooCage = &z.cage();
        std::vector<CustomerPetrol*> arrived;
        if (c.visitors > 0) {
            z.manager().setupCharacterAIOnTutorialTime();
            for (int i = 0; i < c.visitors; ++i)
                ASSERT_TRUE(z.arrive(z.visitor(i)));
            for (const Ref<CustomerPetrol>& v : z.cage().visitors)
                arrived.push_back(v.get());
            ASSERT_EQ(arrived.size(), 3u);
            z.runUntil([] { return false; }, 6.0f); // the dung view's flight is long over
        }
        const glm::vec3 savedPosition = t.startPlayerPos;
        const double start = z.f.scene().time();
        t.setVisitorPoin(true, nullptr);
        EXPECT_FALSE(CameraController::isControll);
        std::vector<double> paid(arrived.size(), -1), movedOn(arrived.size(), -1);
        double finished = -1;
        while (finished < 0 && z.f.scene().time() - start < 10) {
            z.f.step();
            const double now = z.f.scene().time() - start;
            for (size_t i = 0; i < arrived.size(); ++i) {
                if (paid[i] < 0 && VisitorScene::part(*arrived[i], "Price").activeSelf())
                    paid[i] = now;
                if (movedOn[i] < 0 && !arrived[i]->isAssigningNewPos)
                    movedOn[i] = now;
            }
            if (z.tutorialDone() == 1)
                finished = now;
        }
        EXPECT_NEAR(finished, c.finishAt, 1e-3);
        for (size_t i = 0; i < arrived.size(); ++i) {
            const double order = static_cast<double>(arrived.size() - 1 - i); // the last to arrive pays first
            EXPECT_NEAR(paid[i], 1.0 + 0.1 * order, 1e-3) << "visitor " << i;
            EXPECT_NEAR(movedOn[i], 1.1 + 0.1 * order, 1e-3) << "visitor " << i;
        }
        EXPECT_TRUE(CameraController::isControll);
        EXPECT_LT(glm::distance(z.camera().position(), savedPosition), 1e-3f) << "back where it was";
    }
}

TEST(Tutorial, FinishStoresDoneOpensEveryTileDropsTheWallsArmsTheVisitorsAndSendsStandersOn) {
    TutorialZoo z(0);
    prefs().setInt(keys::ZooEntrance.name, 1);
    TutorialManager& t = z.tutorial();
    z.manager().setupCharacterAIOnTutorialTime();
    ASSERT_TRUE(z.arrive(z.visitor(0)));
    // A visitor standing at another cage than the tutorial's: nothing pending for it yet.
    t.myZooCage = nullptr;
    t.setVisitorPoin(true, nullptr);
    ASSERT_TRUE(z.runUntil([&] { return z.tutorialDone() == 1; }, 10.0f));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(z.tileNo(i).isActive) << i;
    EXPECT_FALSE(z.shown("wallA"));
    EXPECT_FALSE(z.shown("wallB"));
    EXPECT_FALSE(z.shown("marker"));
    EXPECT_TRUE(z.manager().isInvoking("CustomerControlling")) << "the repeating release is armed";
    EXPECT_TRUE(z.visitor(0).isInvoking("ActivateCoins"));
    EXPECT_TRUE(z.visitor(0).isInvoking("AssignNewPosition"));
}

TEST(Tutorial, CuesOfEarlierSequencesGiveWayOnceTheFinishHasBegun) {
    TutorialZoo z(0);
    TutorialManager& t = z.tutorial();
    t.setPoopEffect(&z.cage());
    t.setVisitorPoin(true, nullptr); // emptied before the dung view even began
    GameObject& lateDung = z.f.object("dustbin");
    t.setVisitorPoin(false, &lateDung);
    const size_t steps = t.tutorialSteps.size();
    ASSERT_TRUE(z.runUntil([&] { return z.tutorialDone() == 1; }, 10.0f));
    EXPECT_EQ(t.tutorialSteps.size(), steps) << "the late dung is no step";
    EXPECT_TRUE(CameraController::isControll);
    z.runUntil([] { return false; }, 3.0f);
    EXPECT_TRUE(CameraController::isControll) << "no later flight takes the camera again";
}

TEST(Tutorial, StoppingTheTutorialCancelsTheHintToCome) {
    TutorialZoo z(0);
    TutorialManager& t = z.tutorial();
    t.setVisitorPoin(true, nullptr);
    ASSERT_TRUE(z.runUntil([&] { return z.tutorialDone() == 1; }, 10.0f));
    t.stopTutorial(); // the keeper reached the shop at once
    z.runUntil([] { return false; }, 20.0f);
    EXPECT_FALSE(z.shown("arrow"));
}

// The level switches its visitor pool on 3 s after it starts: a tutorial that gets that far sooner finds
// none.
TEST(Tutorial, StepsAndFinishGoOnWithoutAVisitorPool) {
    test::SceneFixture f;
    f.load(json{{"objects", tutorialObjects()}}.dump());
    f.activate();
    f.step();
    TutorialManager& t = f.component<TutorialManager>("tutorial");
    for (int i = 0; i < 3; ++i)
        t.setNextTut();
    EXPECT_TRUE(f.object("marker").activeSelf());
    t.setVisitorPoin(true, nullptr);
    f.run(5.0f);
    EXPECT_EQ(prefs().getInt(keys::TutorialDone.name, 0), 1);
}

TEST(Tutorial, RunAfterTheTutorialShowsNoArrowMarkerOrWalls) {
    TutorialZoo z(1);
    EXPECT_TRUE(TutorialManager::isComplete);
    EXPECT_FALSE(z.shown("arrow"));
    EXPECT_FALSE(z.shown("marker"));
    EXPECT_FALSE(z.shown("wallA"));
    EXPECT_FALSE(z.shown("wallB"));
    EXPECT_TRUE(z.tileNo(0).isActive);
}

} // namespace
} // namespace tz
