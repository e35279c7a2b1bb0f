// Level files: one clear message for each kind of bad file, and templates instanced with overrides.
#include "level/level_file.h"

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/scene.h"
#include "platform/type_builder.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vector>

namespace tz {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

// The folder comes from a macro that the build must define. The joined path is also the one the
// messages are compared with, since a message starts with the path the loader was given.
std::filesystem::path fixture(const char* file) {
    return std::filesystem::path(TIDYZOO_TEST_FIXTURES) / file;
}

/// The message of a bad file: reading and building must stop at the first fault.
std::string faultOf(const std::filesystem::path& file) {
    // Building runs only on a document that was read, so a file that cannot be read reports its
    // reading fault and nothing later.
    auto document = readLevelFile(file);
    if (!document)
        return document.error();
    // The text "(no fault)" fits no row of the tables of bad files, so a bad file that loads makes
    // its test fail.
    auto scene = buildLevel(*document, "level2");
    return scene ? std::string("(no fault)") : scene.error();
}

// Text that the JSON parser refuses is placed by line and column. Other faults are placed by a
// path through the document: list indexes count from 0, and a fault in a field also names the
// component's type, as in `objects[1].components[0] (GameManager).customerController`. A
// template's fault met while an instance is made names both objects, as in `objects[1] (in
// instance objects[0])`.
TEST(LevelFile, EachBadFileGivesOneMessageNamingTheFileThePlaceAndTheFault) {
    const struct {
        const char* file;
        const char* place;
        const char* fault;
    } cases[] = {
        {"bad_json.json", "line 5, column 5", "broken JSON"},
        {"bad_unknown_type.json", "objects[1].components[0]", "unknown component type 'GameManagr'"},
        {"bad_unknown_field.json", "objects[1].components[0] (GameManager).totalCoinsText",
         "unknown field 'totalCoinsText' of GameManager"},
        {"bad_value_kind.json", "objects[1].components[0] (GameManager).totalCoinstxt",
         "expected an object id or null"},
        {"bad_missing_id.json", "objects[1].components[0] (GameManager).customerController",
         "reference to a missing id 'visitorPool'"},
        {"bad_reference_type.json", "objects[1].components[0] (GameManager).totalCoinstxt",
         "object 'customerController' has no TextLabel"},
        {"bad_duplicate_id.json", "objects[1].children[0].id",
         "duplicate id 'gameManager' (first at objects[0])"},
        {"bad_override.json", "objects[1].overrides.label.components.TextLabel.text", "expected a string"},
        {"bad_object_key.json", "objects[1]", "unknown key 'activ'"},
        {"bad_missing_required.json", "objects[0].components[0] (CoinManager).target",
         "missing required reference"},
        {"bad_short_price_list.json", "objects[1].components[1] (ZooShopManager).upgradeLevelPrice",
         "expected at least 3 entries, found 2"},
        {"bad_helper_one_cage.json", "objects[2].components[1] (HelperScript).zooCage",
         "expected at least 2 entries, found 1"},
        {"bad_helper_short_prices.json", "objects[3].components[0] (HelperShopUpgrade).poopUpgradeLevelPrice",
         "expected at least 3 entries, found 2"},
        {"bad_name_number.json", "objects[0].name", "expected a string"},
        {"bad_name_override.json", "objects[1].overrides.bin.name", "expected a string"},
        {"bad_template_name.json", "objects[1].name", "expected a string"},
        {"bad_template_field.json", "objects[1] (in instance objects[0]).components[0] (TextLabel).text",
         "expected a string"},
        {"bad_component_type.json", "objects[0].components[0]", "expected an object with a \"type\""},
        {"bad_override_index.json", "objects[1].overrides...components.TextLabel#99999999999999999999",
         "the object has no TextLabel#99999999999999999999 to override"},
        {"bad_number_overflow.json", "line 3, column 49", "number overflow parsing '1e400'"},
        {"bad_float_range.json", "objects[0].scale", "[1]: number out of the float range"},
        {"bad_max_agents.json", "settings.navigation.maxAgents", "expected a whole number from 1 to 4096"},
        {"bad_negative_duration.json", "objects[0].components[0] (CoinManager).minAnimDuration",
         "expected a duration of 0 seconds or more, got -0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::filesystem::path file = fixture(c.file);
        const std::string message = faultOf(file);
        // The colon and space after the place make the match exact: a fault expected at
        // `objects[1]` does not pass when the message says `objects[1].name`.
        EXPECT_THAT(message, StartsWith(file.string() + ": " + c.place + ": "));
        // The fault need only occur somewhere in the rest, so a row can quote just the telling
        // part of a longer message.
        EXPECT_THAT(message, HasSubstr(c.fault));
        // One message means one line, so a text that strings several faults together over lines
        // fails here.
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

/// `depth` objects, each the only child of the one before, ids o0, o1, ...
std::string nestedObjects(int depth) {
    // A depth of 2 gives `{"objects": [{"id": "o0", "children": [{"id": "o1", "children":
    // []}]}]}`. Each object opens two brackets, its own and that of its list, on top of the two
    // that open the document, so the brackets nest 2 + 2 * depth deep.
    std::string text = R"({"objects": [)";
    for (int i = 0; i < depth; ++i)
        text += R"({"id": "o)" + std::to_string(i) + R"(", "children": [)";
    for (int i = 0; i < depth; ++i)
        text += "]}";
    return text + "]}";
}

/// One object whose camera's field holds a list in a list ... `depth` deep.
std::string nestedValue(int depth) {
    // Five brackets are already open where the field's value starts, so the lists inside it count
    // from level 6.
    return R"({"objects": [{"id": "a", "components": [{"type": "Camera", "fov": )" + std::string(depth, '[') +
           std::string(depth, ']') + "}]}]}";
}

/// The message of a bad level text, like `faultOf` for a file.
std::string faultOfText(const std::string& text) {
    // The name given here stands where a file's path would, so messages start with "deep.json: ".
    auto document = parseLevelText(text, "deep.json");
    if (!document)
        return document.error();
    auto scene = buildLevel(*document, "deep");
    return scene ? std::string("(no fault)") : scene.error();
}

// Nesting beyond any level's needs is a message, not a walk so deep that it runs out of stack: the loader
// reads values and objects recursively.
TEST(LevelFile, NestingTooDeepIsRefusedWithAMessage) {
    // 34 nested objects open only 70 brackets, which the limit of 256 on the text lets through, so
    // the separate limit on objects has to catch them. The path names the 34th object: the root
    // and 33 steps down to a child.
    std::string place34 = "objects[0]";
    for (int i = 0; i < 33; ++i)
        place34 += ".children[0]";
    // The columns point at the bracket that opens level 257. For objects that is the brace of
    // o127: 13 characters of opening text, then 10 objects of 26 characters, 90 of 27 and 27 of 28
    // make 3459, so the brace is at 3460. For the field value, 66 characters come before the lists
    // and the 252nd list bracket is level 257, at column 318.
    const struct {
        const char* name;
        std::string text;
        std::string place;
        const char* fault;
    } cases[] = {
        {"objects nested 100000 deep", nestedObjects(100000), "line 1, column 3460",
         "arrays and objects nest deeper than 256 levels"},
        {"a field value nested 100000 deep", nestedValue(100000), "line 1, column 318",
         "arrays and objects nest deeper than 256 levels"},
        {"objects nested 34 deep", nestedObjects(34), place34, "objects nest more than 32 levels deep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole message is compared here, not a part of it, so any added wording fails the
        // test.
        EXPECT_EQ(faultOfText(c.text), "deep.json: " + c.place + ": " + c.fault);
    }
}

// This is the other side of the limits above: 33 objects load where 34 are refused. The 300
// brackets on either side of the escaped quote would each pass 256 if they were counted, so both
// the string and what follows the quote are put to the test.
TEST(LevelFile, NestingWithinTheLimitsLoads) {
    // 33 levels of objects, and brackets inside a string (an escaped quote does not end it), which are not
    // nesting.
    const std::string brackets = std::string(300, '[') + "\\\"" + std::string(300, '{');
    for (const std::string& text :
         {nestedObjects(33), R"({"objects": [{"id": "a", "name": ")" + brackets + R"("}]})"}) {
        EXPECT_EQ(faultOfText(text), "(no fault)");
    }
}

TEST(LevelFile, MissingFileIsNamed) {
    // No place stands between the path and the fault, because there is no text to point into.
    EXPECT_EQ(faultOf(fixture("no_such_level.json")),
              fixture("no_such_level.json").string() + ": cannot open the level file");
}

// --- templates ---------------------------------------------------------------------------------------------

class LevelTestDoor final : public Behaviour {
    TZ_COMPONENT(LevelTestDoor)
  public:
    bool open = false;
    Ref<GameObject> cage;
};
// The level text below sets the fields by the names listed here.
TZ_REGISTER_TYPE(LevelTestDoor, TZ_FIELD(open) TZ_FIELD(cage))

class LevelTestCage final : public Behaviour {
    TZ_COMPONENT(LevelTestCage)
  public:
    int animals = 0;
    Ref<GameObject> door;
    // The level text gives this field the same id as `door`. An id names an object, so a reference
    // to a component has to find the component of its type on that object.
    Ref<LevelTestDoor> doorPart;
    // Refers to an object outside the template, so every copy must keep pointing at the same one.
    Ref<GameObject> dustBin;
    // Holds both a child and the template's root, to cover references inside a list and a
    // reference to the object itself.
    std::vector<Ref<GameObject>> spots;
};
TZ_REGISTER_TYPE(LevelTestCage,
                 TZ_FIELD(animals) TZ_FIELD(door) TZ_FIELD(doorPart) TZ_FIELD(dustBin) TZ_FIELD(spots))

constexpr const char* kCages = R"({"objects": [
    {"id": "bin"},
    {"id": "cageTemplate", "name": "Cage", "active": false,
     "components": [{"type": "LevelTestCage", "animals": 1, "door": "door", "doorPart": "door",
                     "dustBin": "bin", "spots": ["spot", "cageTemplate"]}],
     "children": [{"id": "door", "components": [{"type": "LevelTestDoor", "cage": "cageTemplate"}]},
                  {"id": "spot", "position": [0, 0, 2]}]},
    {"id": "cage1", "instance": "cageTemplate", "position": [10, 0, 0]},
    {"id": "cage2", "instance": "cageTemplate", "name": "BigCage", "position": [20, 0, 0],
     "overrides": {".": {"components": {"LevelTestCage": {"animals": 3}}},
                   "door": {"components": {"LevelTestDoor": {"open": true}}}}},
    {"id": "zoneTemplate", "active": false, "children": [{"id": "cage", "instance": "cageTemplate"}]},
    {"id": "zone1", "instance": "zoneTemplate", "position": [0, 0, 30]}
]})";

std::unique_ptr<Scene> buildText(const char* text) {
    auto document = parseLevelText(text, "cages.json");
    EXPECT_TRUE(document.ok()) << document.error();
    auto scene = buildLevel(*document, "cages");
    EXPECT_TRUE(scene.ok()) << scene.error();
    // The ASSERT macros cannot be used in a function that returns a value, so a failed build is
    // recorded by EXPECT and the caller gets an empty scene in place of a null pointer.
    return scene ? std::move(*scene) : std::make_unique<Scene>("empty");
}

// A copied object's id is the instance's id, a slash and its id in the template, as in
// `cage1/door`. The third case nests one instance in another: zone1 copies zoneTemplate, whose
// child is itself an instance of cageTemplate, which gives `zone1/cage` and `zone1/cage/door`.
TEST(LevelFile, InstancesResolveInnerReferencesToTheirOwnCopies) {
    const auto scene = buildText(kCages);
    GameObject* bin = scene->findById("bin");
    const struct {
        const char* id;
        const char* name;
        int animals;
        bool open;
        // The child's offset of (0, 0, 2) added to where its cage stands: for the nested cage the
        // zone's z of 30 makes it 32.
        glm::vec3 spot;
    } cases[] = {
        {"cage1", "Cage", 1, false, {10, 0, 2}},
        {"cage2", "BigCage", 3, true, {20, 0, 2}},
        {"zone1/cage", "Cage", 1, false, {0, 0, 32}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string id = c.id;
        GameObject* cage = scene->findById(id);
        GameObject* door = scene->findById(id + "/door");
        GameObject* spot = scene->findById(id + "/spot");
        ASSERT_TRUE(cage && door && spot);
        EXPECT_EQ(cage->name, c.name);
        // Both templates are inactive, yet their instances must come out active, the nested one
        // included.
        EXPECT_TRUE(cage->activeInHierarchy());
        const auto* cageBehaviour = cage->getComponent<LevelTestCage>();
        const auto* doorBehaviour = door->getComponent<LevelTestDoor>();
        ASSERT_TRUE(cageBehaviour && doorBehaviour);
        EXPECT_EQ(cageBehaviour->animals, c.animals);
        EXPECT_EQ(cageBehaviour->door.get(), door);
        EXPECT_EQ(cageBehaviour->doorPart.get(), doorBehaviour);
        EXPECT_EQ(cageBehaviour->dustBin.get(), bin);
        // The list keeps its order, and the id of the template's root has become the copy's own
        // root.
        EXPECT_THAT(cageBehaviour->spots, ElementsAre(Ref<GameObject>(spot), Ref<GameObject>(cage)));
        EXPECT_EQ(doorBehaviour->open, c.open);
        EXPECT_EQ(doorBehaviour->cage.get(), cage);
        EXPECT_EQ(spot->position(), c.spot);
    }

    // The template stays in the file as it was written: inactive, its references its own.
    GameObject* original = scene->findById("cageTemplate");
    ASSERT_NE(original, nullptr);
    EXPECT_FALSE(original->activeSelf());
    // Making the instances must not have redirected the template's references or carried the
    // override of 3 animals back into it.
    EXPECT_EQ(original->getComponent<LevelTestCage>()->door.get(), scene->findById("door"));
    EXPECT_EQ(original->getComponent<LevelTestCage>()->animals, 1);
}

TEST(LevelFile, SnapshotWritesFieldsAsTheLevelFormatDoes) {
    const auto scene = buildText(kCages);
    const nlohmann::json snapshot = snapshotScene(*scene);
    // The pointers lead into `snapshot`, which must outlive them and stay unchanged.
    const nlohmann::json* cage2 = nullptr;
    const nlohmann::json* door = nullptr;
    for (const nlohmann::json& o : snapshot["objects"]) {
        if (o["id"] == "cage2")
            cage2 = &o;
        if (o["id"] == "cage2/door")
            door = &o;
    }
    ASSERT_TRUE(cage2 && door);
    EXPECT_EQ((*cage2)["name"], "BigCage");
    // The parsed whole numbers equal the snapshot's numbers by value, even if those are stored as
    // floats.
    EXPECT_EQ((*cage2)["position"], nlohmann::json::parse("[20, 0, 0]"));
    EXPECT_TRUE((*cage2)["parent"].is_null());
    EXPECT_EQ((*door)["parent"], "cage2");
    const nlohmann::json& cage = (*cage2)["components"][0];
    EXPECT_EQ(cage["type"], "LevelTestCage");
    EXPECT_EQ(cage["animals"], 3);
    EXPECT_EQ(cage["door"], "cage2/door");
    // A reference to a component is written as the id of its object, just as the level text gives
    // it, so it reads the same as `door`.
    EXPECT_EQ(cage["doorPart"], "cage2/door");
    EXPECT_EQ(cage["spots"], nlohmann::json::parse(R"(["cage2/spot", "cage2"])"));
}

} // namespace
} // namespace tz
