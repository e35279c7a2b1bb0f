/*
 * Gathers pointer, key and joystick events into state the game reads during a frame; endFrame()
 * then clears the presses but keeps what is held.
 */
#include "platform/input.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace tz {

bool isGameKey(std::string_view name) {
    return std::any_of(std::begin(kGameKeys), std::end(kGameKeys),
                       [&](const GameKey& k) { return k.name == name; });
}

// Directions are flags, so two keys for one side count once and opposite keys cancel to 0. A
// diagonal gives (1, 1), which is not normalized.
glm::vec2 Input::keySteering() const {
    bool right = false, left = false, forward = false, back = false;
    for (const GameKey& k : kGameKeys) {
        if (!keyHeld(k.name))
            continue;
        right = right || k.x > 0;
        left = left || k.x < 0;
        forward = forward || k.y > 0;
        back = back || k.y < 0;
    }
    return {float(right) - float(left), float(forward) - float(back)};
}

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

// Limits the length to 1 and keeps shorter values: (3, 4) has length 5 and becomes (0.6, 0.8).
void Input::setJoystick(glm::vec2 axis) {
    const float length = glm::length(axis);
    joystick_ = length > 1.0f ? axis / length : axis;
}

void Input::endFrame() {
    pressedThisFrame_ = false;
    keysPressed_.clear();
}

} // namespace tz
