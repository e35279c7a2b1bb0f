#include "app/key_joystick.h"

#include "platform/input.h"

#include <glm/vec2.hpp>

namespace tz {

void KeyJoystick::update(Input& in) {
    const auto held = [&](const char* a, const char* b) { return in.keyHeld(a) || in.keyHeld(b); };
    const glm::vec2 keys{float(held("d", "right")) - float(held("a", "left")),
                         float(held("w", "up")) - float(held("s", "down"))};
    if (keys != glm::vec2(0.0f)) {
        in.setJoystick(keys);
        steering_ = true;
    } else if (steering_) {
        in.setJoystick({0, 0});
        steering_ = false;
    }
}

} // namespace tz
