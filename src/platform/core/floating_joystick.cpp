/*
 * Steers by a held pointer and shows the base and the knob only meanwhile. The pull from the
 * object's centre is cut to the scaled radius, places the knob, and is divided by that reach, so
 * the stick's length stays within 1.
 */
#include "platform/floating_joystick.h"

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/type_builder.h"

#include <glm/geometric.hpp>

namespace tz {

TZ_REGISTER_TYPE(FloatingJoystick, TZ_FIELD(knob) TZ_FIELD(radius))

void FloatingJoystick::tick() {
    Image* base = gameObject()->getComponent<Image>();
    Input& in = input();
    const bool held = in.pointerHeld();
    if (base)
        base->setEnabled(held);
    if (knob)
        knob->setEnabled(held);
    if (!held) {
        if (dragging_)
            in.setJoystick({0, 0}); // let go: stop steering
        dragging_ = false;
        return;
    }
    dragging_ = true;
    const glm::vec3 centre = gameObject()->position();
    const float pixelsPerUnit = std::abs(gameObject()->lossyScale().x);
    const float reach = radius * pixelsPerUnit;
    glm::vec2 drag = in.pointerPosition() - glm::vec2(centre);
    // With a reach of 50, a drag of (60, 80) is cut to (30, 40) and sent as (0.6, 0.8).
    if (glm::length(drag) > reach)
        drag = glm::normalize(drag) * reach;
    if (knob)
        knob->gameObject()->setPosition({centre.x + drag.x, centre.y + drag.y, centre.z});
    in.setJoystick(reach > 0.0f ? drag / reach : glm::vec2(0.0f));
}

} // namespace tz
