/*
 * Sends the held keys' axis to the joystick every frame, and on release a single rest position,
 * after which it sends nothing.
 */
#include "app/key_joystick.h"

#include "app/input_feed.h"
#include "platform/engine.h"
#include "platform/input.h"

#include <glm/vec2.hpp>

namespace tz {

void KeyJoystick::update() {
    const glm::vec2 keys = input().keySteering();
    if (keys != glm::vec2(0.0f)) {
        inputFeed().joystick(keys);
        steering_ = true;
    } else if (steering_) {
        inputFeed().joystick({0, 0});
        steering_ = false;
    }
}

} // namespace tz
