// The UI model without drawing: buttons calling methods by name, taps that hidden or switched-off buttons
// do not take, the camera's screen points, the canvas's placement of its children, and animator restarts.
#include "platform/animator.h"
#include "platform/button.h"
#include "platform/camera.h"
#include "platform/canvas.h"
#include "platform/component.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/scene.h"
#include "platform/type_builder.h"
#include "support/scene_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <glm/trigonometric.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tz {
namespace {

using nlohmann::json;
using test::SceneFixture;
using testing::ElementsAre;
using testing::IsEmpty;

// The log is one static list shared by every test in the program run, so whoever compares its
// contents must empty it first. The fixture's constructor does that, and the loops over cases do
// it again.
std::vector<std::string>& presses() {
    static std::vector<std::string> log;
    return log;
}

/// The target of the buttons: logs the calls it gets.
class UiModelProbe final : public Behaviour {
    TZ_COMPONENT(UiModelProbe)
  public:
    void Pressed() { presses().push_back("Pressed"); }
    void PressedWith(int n) { presses().push_back("PressedWith " + std::to_string(n)); }
    void PressedOn(GameObject* o) {
        // A null object is logged as "none", so a call with no argument object still leaves an
        // entry instead of reading through null.
        presses().push_back("PressedOn " + (o ? std::string(o->id) : std::string("none")));
    }
};

// The onClickMethod strings in the levels refer to the names listed here. "Missing", used by one
// case below, is not among them.
TZ_REGISTER_TYPE(UiModelProbe, TZ_METHOD(Pressed) TZ_METHOD(PressedWith) TZ_METHOD(PressedOn))

constexpr ScreenSize kDefaultScreen{};

/// Puts the default screen back, for the tests that change it.
struct ScreenGuard {
    // A destructor runs however the test leaves its scope, so a changed screen size does not carry
    // over into the next test.
    ~ScreenGuard() { setScreen(kDefaultScreen); }
};

/// A canvas with one button "OkButton" (an image 200 by 100 canvas units at the centre) bound to the target
/// object's probe, and a coin object to pass. `button` holds the Button fields to change (null: none).
json buttonLevel(const json& button) {
    // The defaults bind a plain call without an argument. A key given in `button` replaces the
    // default of the same name and the other defaults stay.
    json fields = {{"type", "Button"}, {"onClickTarget", "target"}, {"onClickMethod", "Pressed"}};
    // An empty {} arrives here as JSON null, not as an object, and update() throws on null, so the
    // defaults are left as they are in that case.
    if (button.is_object())
        fields.update(button);
    // In these nested lists, a list of pairs that each begin with a string becomes an object and
    // other lists become arrays. The extra braces around a lone component make the one-element
    // array. The order target, coin, canvas matters, because a test below reaches the canvas as
    // objects[2].
    return {{"objects",
             {{{"id", "target"}, {"components", {{{"type", "UiModelProbe"}}}}},
              {{"id", "coin"}},
              {{"id", "canvas"},
               {"components", {{{"type", "Canvas"}}}},
               {"children",
                {{{"id", "ok"},
                  {"name", "OkButton"},
                  {"components", {{{"type", "Image"}, {"size", {200, 100}}}, fields}}}}}}}}};
}

class UiModelTest : public testing::Test {
  protected:
    UiModelTest() { presses().clear(); }
    // Loads and activates the level, then runs one frame, so positions and taps are tested on a
    // scene that has already ticked. The case loops call this again on the same fixture and
    // therefore fetch their components after it.
    void start(const json& level) {
        f.load(level.dump());
        f.activate();
        f.step(1);
    }
    SceneFixture f;
};

// --- buttons -----------------------------------------------------------------------------------------------

TEST_F(UiModelTest, ClickCallsTheBoundMethodByNameWithItsArgument) {
    struct Case {
        const char* name;
        json button;
        bool pressed;
        std::vector<std::string> calls;
    };
    // The first three cases cover each kind of argument. In the last three the binding cannot be
    // resolved: click() must return false and the log must stay empty. The null target is passed
    // as an explicit null, which overrides the default "target".
    const Case cases[] = {
        {"no argument", {}, true, {"Pressed"}},
        {"an integer",
         {{"onClickMethod", "PressedWith"}, {"argument", "Int"}, {"onClickInt", 7}},
         true,
         {"PressedWith 7"}},
        {"an object",
         {{"onClickMethod", "PressedOn"}, {"argument", "Object"}, {"onClickObject", "coin"}},
         true,
         {"PressedOn coin"}},
        {"a method taking an integer, bound without one", {{"onClickMethod", "PressedWith"}}, false, {}},
        {"a method the target lacks", {{"onClickMethod", "Missing"}}, false, {}},
        {"no target", {{"onClickTarget", nullptr}}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log outlives a case, so without this the calls of the previous case would be part of
        // the comparison.
        presses().clear();
        start(buttonLevel(c.button));
        // click() is called on the component itself, with no screen point involved, so only the
        // binding decides the result.
        EXPECT_EQ(f.component<Button>("ok").click(), c.pressed);
        EXPECT_EQ(presses(), c.calls);
    }
}

TEST_F(UiModelTest, HiddenOrSwitchedOffButtonsTakeNeitherTapsNorClicks) {
    // Half of the default 540 by 960 screen. The button has no position of its own, so it lies at
    // the canvas centre, which is here.
    const glm::vec2 centre{270, 480};
    struct Case {
        const char* name;
        std::function<void(SceneFixture&)> change;
        bool pressed;
    };
    // Each change switches off one thing only: the button's flag, its own object, an ancestor, or
    // the component. In the canvas case the button's own active flag stays on, so the ancestor's
    // state has to count as well.
    const Case cases[] = {
        {"shown and interactable", [](SceneFixture&) {}, true},
        {"not interactable", [](SceneFixture& f) { f.component<Button>("ok").interactable = false; }, false},
        {"its object hidden", [](SceneFixture& f) { f.object("ok").setActive(false); }, false},
        {"its canvas hidden", [](SceneFixture& f) { f.object("canvas").setActive(false); }, false},
        {"the button switched off", [](SceneFixture& f) { f.component<Button>("ok").setEnabled(false); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every way of pressing gets a newly loaded level, because the change has altered the
        // scene of the round before.
        for (const char* how : {"tap", "click"}) {
            SCOPED_TRACE(how);
            presses().clear();
            start(buttonLevel({}));
            // Taken before the change: a hidden button is still there to be pressed directly.
            Button& button = f.component<Button>("ok");
            // No frame runs between the change and the press, so the change has to count at once.
            c.change(f);
            // The tap looks for a button by pixel, the click by the object's name "OkButton", not
            // its id "ok". The std::string makes == compare the text rather than two pointers.
            const bool pressed = std::string(how) == "tap" ? pressButtonAt(f.scene(), centre)
                                                           : clickButtonOn(f.scene(), "OkButton");
            EXPECT_EQ(pressed, c.pressed);
            // Counted before the direct click on the next line, which logs a second entry when the
            // button is usable.
            EXPECT_EQ(presses().size(), c.pressed ? 1u : 0u);
            EXPECT_EQ(button.click(), c.pressed) << "and pressed directly";
        }
    }
}

TEST_F(UiModelTest, TapPressesTheTopmostButtonWhoseRectangleHoldsThePoint) {
    // On the default 540 x 960 screen the canvas scale is 0.5: the 200 x 100 button covers 100 x 50 pixels
    // around the centre (270, 480).
    json level = buttonLevel({});
    // Appended last, so it is later in scene order than OkButton. Its offset of 150 units is 75
    // pixels at scale 0.5, so it is centred at x = 345 and covers x 295 to 395 and y 455 to 505.
    // OkButton covers x 220 to 320, so they overlap from 295 to 320.
    level["objects"][2]["children"].push_back({{"id", "over"},
                                               {"name", "OverButton"},
                                               {"position", {150, 0, 0}},
                                               {"components",
                                                {{{"type", "Button"},
                                                  {"size", {200, 100}},
                                                  {"onClickTarget", "target"},
                                                  {"onClickMethod", "PressedWith"},
                                                  {"argument", "Int"},
                                                  {"onClickInt", 2}}}}});
    start(level);
    struct Case {
        glm::vec2 point;
        std::vector<std::string> calls;
    };
    // The points lie close to the edges: 225 is 5 pixels inside the left edge at 220 and 219 is
    // one outside it, 506 is one above the top at 505, and 390 and 396 lie on either side of the
    // second button's right edge at 395.
    const Case cases[] = {
        {{270, 480}, {"Pressed"}},
        {{225, 460}, {"Pressed"}},
        {{219, 480}, {}},                // left of it
        {{270, 506}, {}},                // above it
        {{300, 480}, {"PressedWith 2"}}, // where both lie, the later one in scene order is on top
        {{390, 500}, {"PressedWith 2"}},
        {{396, 480}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tap at " << c.point.x << ", " << c.point.y);
        presses().clear();
        EXPECT_EQ(pressButtonAt(f.scene(), c.point), !c.calls.empty());
        EXPECT_EQ(presses(), c.calls);
    }
}

// --- camera ------------------------------------------------------------------------------------------------

TEST_F(UiModelTest, CameraSeesThePointStraightAheadAtTheScreenCentreAndScreenPointsRoundTrip) {
    struct Pose {
        glm::vec3 position, euler;
    };
    // The last pose pitches by 90 degrees, so the camera's forward is vertical and has no
    // horizontal part the projection could lean on.
    const Pose poses[] = {{{0, 0, 0}, {0, 0, 0}},
                          {{3, 10, -7}, {55, 0, 0}},
                          {{-2, 4, 5}, {20, 130, 0}},
                          {{0, 5, 0}, {90, 0, 0}}};
    for (const Pose& pose : poses) {
        SCOPED_TRACE(testing::Message() << "camera at " << pose.euler.x << ", " << pose.euler.y);
        // Each pose starts from an emptied scene, so that the camera created here is the one
        // Camera::main finds.
        f.reset();
        GameObject* o = f.scene().createObject("camera");
        o->setPosition(pose.position);
        o->setEulerAngles(pose.euler);
        const Camera& camera = *o->addComponent<Camera>();
        f.activate();
        ASSERT_EQ(Camera::main(f.scene()), &camera);

        // The returned z is the distance along the camera's forward in world units, here 7, and
        // not a normalised depth.
        const glm::vec3 ahead = camera.worldToScreenPoint(pose.position + o->forward() * 7.0f);
        EXPECT_NEAR(ahead.x, 270.0f, 1e-3f);
        EXPECT_NEAR(ahead.y, 480.0f, 1e-3f);
        EXPECT_NEAR(ahead.z, 7.0f, 1e-4f);
        // At depth 7 with a 50 degree view, half the screen height is 7 * tan(25°) = 3.26 units
        // for 480 pixels, about 147 pixels a unit. One unit to the right thus lands near x = 417,
        // well beyond the bound of 280, which only checks the direction.
        const glm::vec3 right = camera.worldToScreenPoint(pose.position + o->forward() * 7.0f +
                                                          o->rotation() * glm::vec3(1, 0, 0));
        EXPECT_GT(right.x, 280.0f) << "its right is to the right on the screen";
        EXPECT_NEAR(right.y, 480.0f, 1e-3f);
        const glm::vec3 up = camera.worldToScreenPoint(pose.position + o->forward() * 7.0f +
                                                       o->rotation() * glm::vec3(0, 1, 0));
        EXPECT_GT(up.y, 490.0f) << "its up is up on the screen";

        // The z of each point is its depth and must not be 0, since all pixels fall together at
        // the camera itself. Two opposite screen corners and an inner point are used.
        for (const glm::vec3 screenPoint :
             {glm::vec3(0, 0, 3), glm::vec3(540, 960, 20), glm::vec3(100, 700, 1)}) {
            const glm::vec3 back = camera.worldToScreenPoint(camera.screenToWorldPoint(screenPoint));
            EXPECT_NEAR(back.x, screenPoint.x, 1e-2f);
            EXPECT_NEAR(back.y, screenPoint.y, 1e-2f);
            // The tolerance grows with the depth: 0.001 at depth 1, 0.02 at depth 20.
            EXPECT_NEAR(back.z, screenPoint.z, 1e-3f * screenPoint.z);
        }
    }
}

TEST_F(UiModelTest, CameraFieldOfViewIsVerticalAndTheScreensAspectWidensIt) {
    GameObject* o = f.scene().createObject("camera");
    const Camera& camera = *o->addComponent<Camera>(); // 50 degrees, looking along +Z from the origin
    f.activate();
    // Half the height of the view at depth 10, from half the 50 degree angle: tan(25°) * 10 = 4.66
    // units.
    const float t = std::tan(glm::radians(25.0f)) * 10.0f;
    // 0.5625, which makes half the width of the view at depth 10 about 2.62 units. On this upright
    // screen it is smaller than half the height.
    const float aspect = 540.0f / 960.0f;
    struct Case {
        glm::vec3 world, screen;
    };
    // The middles of the four screen edges. The upper one maps to y = 960 and the lower to 0, so
    // screen y grows upwards.
    const Case cases[] = {
        {{0, t, 10}, {270, 960, 10}},
        {{0, -t, 10}, {270, 0, 10}},
        {{t * aspect, 0, 10}, {540, 480, 10}},
        {{-t * aspect, 0, 10}, {0, 480, 10}},
    };
    for (const Case& c : cases) {
        const glm::vec3 s = camera.worldToScreenPoint(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 1e-2f);
        EXPECT_NEAR(s.y, c.screen.y, 1e-2f);
        EXPECT_NEAR(s.z, c.screen.z, 1e-4f);
    }
}

// --- canvas ------------------------------------------------------------------------------------------------

TEST_F(UiModelTest, CanvasChildsWorldPositionIsItsScreenPixelPoint) {
    ScreenGuard guard;
    // "a" at the reference's top right corner, "b" at its bottom left, "c" 100 units right of "a2" (under
    // "a").
    start({{"objects",
            {{{"id", "canvas"},
              {"components", {{{"type", "Canvas"}}}},
              {"children",
               {{{"id", "a"},
                 {"position", {540, 960, 0}},
                 {"children", {{{"id", "c"}, {"position", {-440, -960, 0}}}}}},
                {{"id", "b"}, {"position", {-540, -960, 0}}}}}}}}});
    struct Case {
        ScreenSize screen;
        glm::vec2 a, b, c; // [Units: pixels]
    };
    // The scale is the smaller of width / 1080 and height / 1920, measured from the screen centre.
    // For 540 x 960 it is 0.5, so "a" is at 270 + 540 * 0.5 = 540. "c" sits at 540 - 440 = 100
    // units across and 960 - 960 = 0 up, giving 270 + 100 * 0.5 = 320 and 480.
    const Case cases[] = {
        {{540, 960}, {540, 960}, {0, 0}, {320, 480}},
        {{1080, 1920}, {1080, 1920}, {0, 0}, {640, 960}},
        // A square screen fits the reference's height: 1000 / 1920 pixels a unit, bars left and right.
        {{1000, 1000},
         {500 + 540 * 1000 / 1920.0f, 1000},
         {500 - 540 * 1000 / 1920.0f, 0},
         {500 + 100 * 1000 / 1920.0f, 500}},
        // A wide screen too.
        {{1920, 1080},
         {960 + 540 * 1080 / 1920.0f, 1080},
         {960 - 540 * 1080 / 1920.0f, 0},
         {960 + 100 * 1080 / 1920.0f, 540}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "screen " << c.screen.width << " x " << c.screen.height);
        setScreen(c.screen);
        // The level is not loaded again: the same canvas has to pick up the new size in the next
        // frame.
        f.step(1);
        for (const auto& [id, expected] : {std::pair{"a", c.a}, std::pair{"b", c.b}, std::pair{"c", c.c}}) {
            const glm::vec3 p = f.object(id).position();
            EXPECT_NEAR(p.x, expected.x, 1e-2f) << id;
            EXPECT_NEAR(p.y, expected.y, 1e-2f) << id;
        }
        const Canvas& canvas = f.component<Canvas>("canvas");
        // The way back from pixels to canvas units: whatever the screen's scale, the pixel of "c"
        // must give 100 right of the centre and 0 up.
        const glm::vec2 local = canvas.screenToLocal(c.c);
        EXPECT_NEAR(local.x, 100.0f, 1e-2f);
        EXPECT_NEAR(local.y, 0.0f, 1e-2f);
    }
}

TEST_F(UiModelTest, CanvasRefitsWhenItsParentMovesAndOtherwiseLeavesItsChildrenUntouched) {
    ScreenGuard guard;
    setScreen({540, 960});
    // A shop's panel inside a cage that faces the path: the canvas under a turned, moved parent.
    start({{"objects",
            {{{"id", "cage"},
              {"position", {3, 0, 5}},
              {"rotation", {0, 90, 0}},
              {"children",
               {{{"id", "canvas"},
                 {"components", {{{"type", "Canvas"}}}},
                 {"children", {{{"id", "a"}, {"position", {540, 960, 0}}}}}}}}}}}});
    GameObject& a = f.object("a");
    // Read after the frame in start(), so the first fit is already included and only later writes
    // can change it.
    const std::uint64_t fitted = a.placementVersion();
    f.step(3);
    EXPECT_EQ(a.placementVersion(), fitted) << "nothing changed: the canvas did not touch its transform";

    // As a child, "a" is carried along by its parent at first. The canvas makes up for the move
    // and the turn in the next frame, after which "a" is back on its pixel with z = 0.
    f.object("cage").setPosition({-7, 2, 1});
    f.object("cage").setEulerAngles({0, -30, 0});
    f.step(1);
    const glm::vec3 p = a.position();
    EXPECT_NEAR(p.x, 540.0f, 1e-2f);
    EXPECT_NEAR(p.y, 960.0f, 1e-2f);
    EXPECT_NEAR(p.z, 0.0f, 1e-2f);
}

// --- animator ----------------------------------------------------------------------------------------------

TEST_F(UiModelTest, AnimatorRestartReturnsEveryParameterToItsFirstActivationValues) {
    // "shown" is active from the start, so its first activation values are those of the level.
    // "later" starts inactive, which leaves room to set a value before its first activation.
    start({{"objects",
            {{{"id", "shown"},
              {"components",
               {{{"type", "Animator"},
                 {"floats", {{"MoveSpeed", 0.2}}},
                 {"bools", {{"Eat", false}}},
                 {"ints", {{"Stage", 1}}},
                 {"layerWeights", {1, 0}}}}}},
             {{"id", "later"},
              {"active", false},
              {"components", {{{"type", "Animator"}, {"floats", {{"MoveSpeed", 0.2}}}}}}}}}});

    Animator& shown = f.component<Animator>("shown");
    shown.setFloat("MoveSpeed", 3);
    // This key is not in the level, so restart() has to remove it. The whole maps are compared
    // below so that a leftover key would show.
    shown.setFloat("Added", 1);
    shown.setBool("Eat", true);
    shown.setInteger("Stage", 4);
    shown.setLayerWeight(1, 1);
    // Index 3 lies past the two weights of the level. After the restart the list must have exactly
    // two again.
    shown.setLayerWeight(3, 0.5f);
    shown.restart();
    EXPECT_EQ(shown.floats, (std::map<std::string, float>{{"MoveSpeed", 0.2f}}));
    EXPECT_EQ(shown.bools, (std::map<std::string, bool>{{"Eat", false}}));
    EXPECT_EQ(shown.ints, (std::map<std::string, int>{{"Stage", 1}}));
    EXPECT_THAT(shown.layerWeights, ElementsAre(1.0f, 0.0f));
    // One restart() gives a count of one, so the activation itself is not counted as a restart.
    EXPECT_EQ(shown.restartCount(), 1);

    // Set by code before the object first shows, changed, shown again: the first activation's values count.
    Animator& later = f.component<Animator>("later");
    // Replaces the level's 0.2 before the first activation, which makes 0.7 the value to return
    // to.
    later.setFloat("MoveSpeed", 0.7f);
    f.object("later").setActive(true);
    later.setFloat("MoveSpeed", 5);
    f.object("later").setActive(false);
    // The second activation happens with 5 set. It must not take that as the new value to return
    // to.
    f.object("later").setActive(true);
    later.setFloat("MoveSpeed", 9);
    later.restart();
    EXPECT_EQ(later.getFloat("MoveSpeed"), 0.7f);
}

} // namespace
} // namespace tz
