// A cage shows the animals bought for it, lists its dung and tells the visitors standing at it when it turns
// dirty or clean.
#include "platform/type_builder.h"
#include "support/scene_fixture.h"
#include "visitors/CustomerPetrol.h"
#include "zoo/AnimalController.h"
#include "zoo/ZooCageController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace tz {

namespace {
/// The faces that appeared, in order: "<face object id>".
std::vector<std::string>& facesShown() {
    // One log serves every face and outlives each test, so a test has to clear it through
    // hideFaces() before it relies on the content.
    static std::vector<std::string> log;
    return log;
}
} // namespace

/// Sits on a visitor's face and notes each time the face is shown.
class CageTestFace final : public Behaviour {
    TZ_COMPONENT(CageTestFace)
  public:
    // Runs only when a face changes from hidden to shown. Showing a face that is already visible
    // leaves no entry.
    void onEnabled() override { facesShown().emplace_back(gameObject()->id); }
};
// The level text below names this type as a string, so it has to be registered before a level
// using it is loaded.
TZ_REGISTER_TYPE(CageTestFace)

namespace {

using test::SceneFixture;
using testing::ElementsAre;
using testing::IsEmpty;

// Three animals (entry 0 with its behaviour), three visitors kept in the pool (inactive), their faces apart
// and shown, and three dung pieces. The cage lists its visitors as v2, v3, v1.
constexpr const char* kLevel = R"({
  "objects": [
    {"id": "cage", "name": "Cage1", "tag": "Zoo",
     "components": [{"type": "ZooCageController", "totalAnimals": ["a0", "a1", "a2"],
                     "visitors": ["v2", "v3", "v1"]}],
     "children": [
       {"id": "a0", "active": false,
        "components": [{"type": "AnimalController", "animal": "a0", "animator": "a0"}, {"type": "Animator"}]},
       {"id": "a1", "active": false},
       {"id": "a2", "active": false}]},
    {"id": "v1", "active": false,
     "components": [{"type": "CustomerPetrol", "happyEmoji": "v1.happy", "sadEmoji": "v1.sad"}]},
    {"id": "v2", "active": false,
     "components": [{"type": "CustomerPetrol", "happyEmoji": "v2.happy", "sadEmoji": "v2.sad"}]},
    {"id": "v3", "active": false,
     "components": [{"type": "CustomerPetrol", "happyEmoji": "v3.happy", "sadEmoji": "v3.sad"}]},
    {"id": "v1.happy", "components": [{"type": "CageTestFace"}]},
    {"id": "v1.sad", "components": [{"type": "CageTestFace"}]},
    {"id": "v2.happy", "components": [{"type": "CageTestFace"}]},
    {"id": "v2.sad", "components": [{"type": "CageTestFace"}]},
    {"id": "v3.happy", "components": [{"type": "CageTestFace"}]},
    {"id": "v3.sad", "components": [{"type": "CageTestFace"}]},
    {"id": "p1"}, {"id": "p2"}, {"id": "p3"}
  ]
})";

// The constructor loads the level but does not activate it, so that a test can store its values
// before the cage reads them.
class CageTest : public testing::Test {
  protected:
    CageTest() { f.load(kLevel); }

    ZooCageController& cage() { return f.component<ZooCageController>("cage"); }
    int shownAnimals() {
        int shown = 0;
        for (const char* id : {"a0", "a1", "a2"})
            shown += f.object(id).activeSelf() ? 1 : 0;
        return shown;
    }
    /// Hides every face so that the next signal shows what it reaches, and forgets what was seen.
    void hideFaces() {
        // Only a hidden face can be noted when it is shown, so all six are hidden first. The
        // clearing also drops the entries made when the level was activated with its faces
        // visible. The faces are not children of the visitors, because an inactive visitor would
        // keep them from being enabled.
        for (const char* v : {"v1", "v2", "v3"})
            for (const char* face : {".happy", ".sad"})
                f.object(std::string(v) + face).setActive(false);
        facesShown().clear();
    }
    std::vector<std::string> listed() {
        std::vector<std::string> ids;
        // An entry whose object no longer exists is listed as "none" rather than left out, so the
        // length and order stay those of the cage's list.
        for (const auto& piece : cage().animalDungList)
            ids.emplace_back(piece ? std::string_view(piece->id) : "none");
        return ids;
    }

    SceneFixture f;
};

TEST_F(CageTest, ShowsTheStoredNumberOfAnimalsWhenCreated) {
    struct Case {
        const char* name;
        std::optional<int> unlocked; ///< the cage's own key; none = absent
        std::optional<int> totalNo;  ///< "Cage1_TotalNo"; none = absent
        int shown;
    };
    // Only the value 1 unlocks. An unlocked cage shows its first animal plus the number bought, at
    // most the three it holds: with 1 bought it shows 2, and with 5 bought the sum of 6 is cut to
    // 3. An absent count is the same as 0.
    const Case cases[] = {
        {"never unlocked", std::nullopt, std::nullopt, 0},
        {"locked", 0, 2, 0},
        {"any other value than 1 is locked", 2, 0, 0},
        {"unlocked, nothing bought", 1, std::nullopt, 1},
        {"one animal bought", 1, 1, 2},
        {"two animals bought", 1, 2, 3},
        {"more bought than the cage holds", 1, 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The level is loaded anew for each case because the cage takes its count on activation,
        // and animals shown by the last case would still be there.
        f.load(kLevel);
        if (c.unlocked)
            f.engine().prefs().setInt("Cage1", *c.unlocked);
        if (c.totalNo)
            f.engine().prefs().setInt("Cage1_TotalNo", *c.totalNo);
        f.activate();
        EXPECT_EQ(shownAnimals(), c.shown);
        EXPECT_EQ(cage().animalNos, c.shown);
        // Absent keys are part of the table, so nothing may be left for the next case. The row
        // with nothing bought, for instance, follows one that stores a count of 0.
        f.engine().prefs().wipe();
    }
}

TEST_F(CageTest, UnlockingAgainAddsAnimalsAndNeverHidesOne) {
    f.activate();
    ASSERT_EQ(cage().animalNos, 0);
    EXPECT_EQ(cage().currentAnimal(), &f.component<AnimalController>("a0")) << "entry 0, even hidden";

    f.engine().prefs().setInt("Cage1", 1);
    // Stored values have no effect until unlockAnimal() reads them again. A changed value alone
    // shows nothing.
    cage().unlockAnimal();
    EXPECT_EQ(shownAnimals(), 1);
    f.engine().prefs().setInt("Cage1_TotalNo", 1);
    cage().unlockAnimal();
    EXPECT_EQ(shownAnimals(), 2);
    EXPECT_EQ(cage().animalNos, 2);

    f.engine().prefs().setInt("Cage1", 0);
    cage().unlockAnimal();
    // The count follows the stored state and falls to 0, while the two animals stay visible. After
    // a cage is locked again, animalNos therefore no longer tells how many are shown.
    EXPECT_EQ(cage().animalNos, 0);
    EXPECT_EQ(shownAnimals(), 2) << "animals already shown stay";
}

TEST_F(CageTest, VisitorsTurnSadAtEveryDropAndHappyWhenTheLastPieceGoes) {
    f.activate();
    struct Step {
        const char* name;
        bool add;
        const char* piece;
        std::vector<std::string> faces;
        std::vector<std::string> listedAfter;
    };
    // The order is that of the cage's "visitors" entry, v2, v3, v1, and not that of the objects in
    // the level. The visitors are inactive and must be told all the same.
    const std::vector<std::string> sad{"v2.sad", "v3.sad", "v1.sad"};
    const std::vector<std::string> happy{"v2.happy", "v3.happy", "v1.happy"};
    // The steps share one cage, so each starts from the list the previous one left. Each add
    // signals sad, even for a piece already listed. A removal signals happy whenever the list is
    // empty afterwards, whether or not it took anything out, and is silent while a piece remains.
    // With p3 listed twice, the first removal leaves one entry and nobody is told.
    const Step steps[] = {
        {"a drop makes the clean cage dirty", true, "p1", sad, {"p1"}},
        {"a drop into a dirty cage signals again", true, "p2", sad, {"p1", "p2"}},
        {"a piece not listed changes nothing", false, "p3", {}, {"p1", "p2"}},
        {"a piece remains: nobody is told", false, "p1", {}, {"p2"}},
        {"the last piece goes", false, "p2", happy, {}},
        {"removing from a clean cage signals happy again", false, "p2", happy, {}},
        {"the same piece twice is listed twice", true, "p3", sad, {"p3"}},
        {"and signals again", true, "p3", sad, {"p3", "p3"}},
        {"only the first of the two goes", false, "p3", {}, {"p3"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Without this, the second of two sad signals in a row would find the sad faces already
        // shown and leave the log empty.
        hideFaces();
        GameObject* piece = &f.object(s.piece);
        if (s.add)
            cage().addDung(piece);
        else
            cage().removeDung(piece);
        // Comparing the whole log also catches a visitor told twice, one left out and a face of
        // the wrong kind.
        EXPECT_EQ(facesShown(), s.faces) << "each visitor once, in the cage's list order";
        EXPECT_EQ(listed(), s.listedAfter);
    }
}

TEST_F(CageTest, SetZooDataAppendsTheCageToThePublishedVisitorEachTime) {
    f.activate();
    cage().setZooData(); // nobody published: nothing to do

    CustomerPetrol& visitor = f.component<CustomerPetrol>("v1");
    // setZooData() finds its visitor through this static pointer and needs no link to him in the
    // level.
    CustomerPetrol::_instance = &visitor;
    cage().setZooData();
    cage().setZooData();
    // The pointer is reset before the first assertion. A failing ASSERT leaves the test at once,
    // and the static would then still point at a visitor of a scene that is destroyed with the
    // fixture.
    CustomerPetrol::_instance = nullptr;
    // Two calls give two entries for the same cage, as repeats are not filtered out. The size is
    // asserted because the lines below index both entries.
    ASSERT_EQ(visitor.cageArea.size(), 2u);
    EXPECT_EQ(visitor.cageArea[0].get(), &cage());
    EXPECT_EQ(visitor.cageArea[1].get(), &cage());
}

} // namespace
} // namespace tz
