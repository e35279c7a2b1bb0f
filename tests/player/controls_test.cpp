// The keeper's controls and view: the floating joystick placed under a press, the camera following the
// keeper unless the tutorial holds it, the guide line on the ground and objects that face the camera.
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/line_renderer.h"
#include "player/CameraController.h"
#include "support/scene_fixture.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace tz {
namespace {

using test::SceneFixture;

constexpr const char* kLevel = R"({"objects": [
    {"id": "keeper", "name": "Keeper", "tag": "Player", "position": [1, 0, 2]},
    {"id": "camera", "name": "MainCamera", "position": [1, 12, -7], "rotation": [55, 0, 0],
     "components": [{"type": "Camera"}, {"type": "CameraController", "player": "keeper"}]},
    {"id": "tile", "name": "Tile", "position": [6, -1.5, 9]},
    {"id": "guide", "name": "GuideLine",
     "components": [{"type": "LineRenderer"},
                    {"type": "ArrowManager", "lineRenderer": "guide", "character": "keeper",
                     "target": "tile"}]},
    {"id": "sign", "name": "Sign", "position": [-3, 2, 5], "components": [{"type": "CamFacingObject"}]},
    {"id": "canvas", "name": "ScreenCanvas", "components": [{"type": "Canvas"}],
     "children": [
        {"id": "base", "name": "JoystickBase", "position": [-300, -600, 0],
         "components": [{"type": "Image"},
                        {"type": "MoveController", "parentCanvas": "canvas", "joyStrickObj": "stick"}],
         "children": [{"id": "stick", "name": "JoystickStick", "position": [40, 0, 0],
                       "components": [{"type": "Image"}]}]}
     ]}
]})";

class ControlsTest : public testing::Test {
  protected:
    ControlsTest() {
        f.load(kLevel);
        f.activate();
        f.step();
    }

    /// One frame with a press at `pixel`; returns what the frame wrote to the console log.
    std::string pressAt(glm::vec2 pixel) {
        testing::internal::CaptureStdout();
        f.engine().input().pointerDown(pixel);
        f.step(); // the fixture's frame ends the input frame: the press lasts this one frame
        f.engine().input().pointerUp(pixel);
        return testing::internal::GetCapturedStdout();
    }

    SceneFixture f;
};

void expectNear(glm::vec3 actual, glm::vec3 expected) {
    EXPECT_LT(glm::distance(actual, expected), 1e-3f)
        << "(" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

TEST_F(ControlsTest, APressPutsTheJoystickUnderThePointer) {
    const glm::vec2 presses[] = {{0, 0}, {400, 700}, {12.5f, 940}};
    for (const glm::vec2 p : presses) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        EXPECT_EQ(pressAt(p), "Get mouse button down\nSetStickOnTouchPos\n");
        expectNear(f.object("base").position(), {p, 0});
        expectNear(f.object("stick").position(), {p, 0});
    }
    // Between presses the joystick stays where it was, and nothing is logged.
    testing::internal::CaptureStdout();
    f.engine().input().pointerMove({100, 100});
    f.step(5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    expectNear(f.object("base").position(), {12.5f, 940, 0});
}

TEST_F(ControlsTest, CameraKeepsItsStartOffsetFromTheKeeperAndNeverTurns) {
    GameObject& camera = f.object("camera");
    GameObject& keeper = f.object("keeper");
    const glm::quat rotation = camera.rotation();
    keeper.setPosition({-4, 0, 8});
    f.step();
    expectNear(camera.position(), glm::vec3(-4, 0, 8) + glm::vec3(0, 12, -9));
    EXPECT_EQ(camera.rotation(), rotation);
}

TEST_F(ControlsTest, CameraStaysWhileTheTutorialHoldsItAndSnapsBackAtTheFirstLateTickAfter) {
    GameObject& camera = f.object("camera");
    GameObject& keeper = f.object("keeper");
    CameraController::isControll = false;
    camera.setPosition({20, 30, 40}); // where a tutorial flight left it
    for (int i = 0; i < 30; ++i) {
        keeper.setPosition(keeper.position() + glm::vec3(0.1f, 0, 0));
        f.step();
    }
    expectNear(camera.position(), {20, 30, 40});
    CameraController::isControll = true;
    f.step();
    expectNear(camera.position(), keeper.position() + glm::vec3(0, 12, -9));
}

TEST_F(ControlsTest, GuideLineLiesAtHeightOneTenthWhateverTheHeightsOfItsEnds) {
    const struct Case {
        glm::vec3 keeper, target;
    } cases[] = {
        {{1, 0, 2}, {6, -1.5f, 9}},
        {{3, 2, -4}, {0, 0, 0}}, // a keeper 2 units up
        {{-2, 5, 1}, {4, 3, 3}},
    };
    for (const Case& c : cases) {
        f.object("keeper").setPosition(c.keeper);
        f.object("tile").setPosition(c.target);
        f.step();
        const LineRenderer& line = *f.object("guide").getComponent<LineRenderer>();
        expectNear(line.position(0), {c.keeper.x, 0.1f, c.keeper.z});
        expectNear(line.position(1), {c.target.x, 0.1f, c.target.z});
    }
}

TEST_F(ControlsTest, FacingObjectTurnsItsForwardAxisToTheCamera) {
    GameObject& sign = f.object("sign");
    for (const glm::vec3 camera : {glm::vec3(1, 12, -7), glm::vec3(-10, 2, 5), glm::vec3(0, 3, 30)}) {
        f.object("keeper").setPosition(camera - glm::vec3(0, 12, -9)); // the camera follows to there
        f.step(2); // the camera moves in the late tick, after the sign has turned
        const glm::vec3 toCamera = glm::normalize(f.object("camera").position() - sign.position());
        EXPECT_GT(glm::dot(sign.forward(), toCamera), 0.9999f);
    }
}

} // namespace
} // namespace tz
