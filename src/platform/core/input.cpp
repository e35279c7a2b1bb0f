#include "platform/input.h"

#include <glm/geometric.hpp>

namespace tz {

void Input::pointerDown(glm::vec2 position) {
    position_ = position;
    pressedThisFrame_ = true;
    held_ = true;
}

void Input::pointerUp(glm::vec2 position) {
    position_ = position;
    held_ = false;
}

void Input::keyDown(std::string key) {
    keysPressed_.insert(key);
    keysHeld_.insert(std::move(key));
}

void Input::setJoystick(glm::vec2 axis) {
    const float length = glm::length(axis);
    joystick_ = length > 1.0f ? axis / length : axis;
}

void Input::endFrame() {
    pressedThisFrame_ = false;
    keysPressed_.clear();
}

} // namespace tz
