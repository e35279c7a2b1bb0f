/*
 * Takes changes from outside the game, drops those that would alter nothing, and applies the rest
 * to the process's shared input, scene or screen. Points arrive measured from the top left and are
 * recorded that way, while the game gets them flipped to the bottom left. Pointer, key and size
 * changes are recorded before they are applied; the joystick and clicks are applied first, because
 * only the outcome tells whether anything changed.
 */
#include "app/input_feed.h"

#include "app/input_recorder.h"
#include "platform/button.h"
#include "platform/input.h"
#include "platform/scene_manager.h"

#include <utility>

namespace tz {
namespace {

/// The game's screen point (pixels from the bottom left) of a point from the top left.
glm::vec2 gamePoint(glm::vec2 topLeft) {
    // With a height of 720, y 100 becomes 620. The height is read at each call, so a resize must
    // be fed before points measured in the new size.
    return {topLeft.x, static_cast<float>(screen().height) - topLeft.y};
}

} // namespace

InputFeed& inputFeed() {
    static InputFeed feed;
    return feed;
}

void InputFeed::record(ScenarioCommand::Kind kind, std::string text, float a, float b) {
    // The frame number 0 is a placeholder: the recorder's write puts in the coming frame.
    if (recorder)
        recorder->write({kind, 0, std::move(text), a, b, 0, std::nullopt});
}

bool InputFeed::pointerDown(glm::vec2 point) {
    using Kind = ScenarioCommand::Kind;
    // Recorded before a button is tried, so the replay makes the choice between button and
    // joystick again.
    record(Kind::PointerDown, {}, point.x, point.y);
    // A button under the finger takes the press before the joystick does.
    const glm::vec2 at = gamePoint(point);
    if (Scene* scene = scenes().active(); scene && pressButtonAt(*scene, at))
        return true;
    input().pointerDown(at);
    return false;
}

void InputFeed::pointerMove(glm::vec2 point) {
    const glm::vec2 at = gamePoint(point);
    if (at == input().pointerPosition())
        return;
    record(ScenarioCommand::Kind::PointerMove, {}, point.x, point.y);
    input().pointerMove(at);
}

void InputFeed::pointerUp(glm::vec2 point) {
    const glm::vec2 at = gamePoint(point);
    // Both tests are needed: with the pointer already up, a release at another point still goes
    // through.
    if (!input().pointerHeld() && at == input().pointerPosition())
        return;
    record(ScenarioCommand::Kind::PointerUp, {}, point.x, point.y);
    input().pointerUp(at);
}

void InputFeed::keyDown(const std::string& key) {
    if (!isGameKey(key))
        return;
    record(ScenarioCommand::Kind::KeyDown, key);
    input().keyDown(key);
}

void InputFeed::keyUp(const std::string& key) {
    // This also stops the release of a key that keyDown turned away, as it was never held.
    if (!input().keyHeld(key))
        return;
    record(ScenarioCommand::Kind::KeyUp, key);
    input().keyUp(key);
}

void InputFeed::joystick(glm::vec2 axis) {
    Input& in = input();
    const glm::vec2 before = in.joystick();
    // Comparing after the input has clamped the axis makes (2, 0) followed by (3, 0) a single
    // change.
    in.setJoystick(axis);
    // The axis as given, not as clamped: its replay clamps it again the same way.
    if (in.joystick() != before)
        record(ScenarioCommand::Kind::Joystick, {}, axis.x, axis.y);
}

bool InputFeed::click(std::string_view name) {
    Scene* scene = scenes().active();
    if (!scene || !clickButtonOn(*scene, name))
        return false;
    record(ScenarioCommand::Kind::Click, std::string(name));
    return true;
}

void InputFeed::resize(ScreenSize size) {
    const ScreenSize now = screen();
    if (size.width == now.width && size.height == now.height)
        return;
    record(ScenarioCommand::Kind::Resize, {}, static_cast<float>(size.width),
           static_cast<float>(size.height));
    setScreen(size);
}

void InputFeed::scriptTool(const ScenarioCommand& cmd) {
    if (recorder)
        recorder->write(cmd);
}

} // namespace tz
