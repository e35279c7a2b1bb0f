#include "app/key_joystick.h"

#include "platform/input.h"

#include <glm/vec2.hpp>

namespace tz {

void KeyJoystick::update(Input& in) {
    const glm::vec2 keys = in.keySteering();
    if (keys != glm::vec2(0.0f)) {
        in.setJoystick(keys);
        steering_ = true;
    } else if (steering_) {
        in.setJoystick({0, 0});
        steering_ = false;
    }
}

} // namespace tz
