// The on-screen joystick's platform half: a press places it, a drag steers, letting go stops. And the
// keyboard's steering keys.
#include "platform/engine.h"
#include "platform/floating_joystick.h"
#include "platform/input.h"
#include "support/scene_fixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace tz {
namespace {

// Both images start disabled, so a stick that is seen must have been switched on by the press.
constexpr const char* kLevel = R"({
  "objects": [
    { "id": "canvas", "components": [ { "type": "Canvas" } ],
      "children": [
        { "id": "stick", "position": [0, -600, 0],
          "components": [ { "type": "Image", "shape": "Circle", "size": [280, 280], "enabled": false },
                          { "type": "FloatingJoystick", "knob": "knob", "radius": 140 } ],
          "children": [ { "id": "knob", "components": [ { "type": "Image", "shape": "Circle", "enabled": false } ] } ] } ] }
  ]
})";

TEST(FloatingJoystick, DragSteersAndShowsTheKnobUntilLetGo) {
    test::SceneFixture f;
    setScreen({540, 960});
    f.load(kLevel);
    f.activate();
    f.step();
    // The middle of the screen is (270, 480), and 600 canvas units down at scale 0.5 are 300
    // pixels, which leaves y = 180.
    const glm::vec3 base = f.object("stick").position(); // (270, 180) on a 540 x 960 screen
    const float reach = 140.0f * 0.5f;                   // canvas scale 0.5

    input().pointerDown({base.x, base.y});
    // The press is at the stick's own centre, so the offset is simply 35 of 70 pixels, or half
    // steering.
    input().pointerMove({base.x + reach * 0.5f, base.y});
    f.step();
    EXPECT_NEAR(input().joystick().x, 0.5f, 1e-3f);
    EXPECT_NEAR(input().joystick().y, 0.0f, 1e-3f);
    EXPECT_TRUE(f.component<Image>("stick").enabled()) << "shown while dragged";

    input().pointerMove({base.x, base.y + reach * 3.0f}); // past the rim: full steering, knob on the rim
    // The pointer is 210 pixels up, three times the reach, yet steering stops at 1 and the knob 70
    // pixels from the centre.
    f.step();
    EXPECT_NEAR(input().joystick().y, 1.0f, 1e-3f);
    EXPECT_NEAR(f.object("knob").position().y, base.y + reach, 1e-2f);

    input().pointerUp({base.x, base.y});
    f.step();
    EXPECT_EQ(input().joystick(), glm::vec2(0.0f)) << "letting go stops the keeper";
    EXPECT_FALSE(f.component<Image>("stick").enabled());

    input().setJoystick({0.0f, 1.0f}); // the keyboard or a script steers without the pointer
    // A joystick that wrote its zero in every frame, and not just on release, would wipe out this
    // steering.
    f.step();
    EXPECT_EQ(input().joystick(), glm::vec2(0.0f, 1.0f)) << "an idle joystick leaves other steering alone";
}

TEST(KeySteering, LettersAndArrowsPointTheWayTheyShowAndCountOnceTogether) {
    // Two keys for one direction give 1, not 2, and opposite keys cancel out. A diagonal keeps
    // both full values, so (-1, 1) is longer than 1. Keys without a direction add nothing.
    const struct {
        std::vector<const char*> held;
        glm::vec2 axis;
    } cases[] = {
        {{"w"}, {0, 1}},      {{"down"}, {0, -1}},       {{"d", "right"}, {1, 0}},
        {{"a", "d"}, {0, 0}}, {{"up", "left"}, {-1, 1}}, {{"space", "q"}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.held));
        // A fresh input for each case, because the keys are not released.
        Input in;
        for (const char* key : c.held)
            in.keyDown(key);
        EXPECT_EQ(in.keySteering(), c.axis);
    }
}

} // namespace
} // namespace tz
