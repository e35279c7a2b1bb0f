#include "platform/falling.h"

#include "platform/game_object.h"
#include "platform/scene.h"
#include "platform/type_builder.h"

#include <cmath>

namespace tz {

TZ_REGISTER_TYPE(Falling, TZ_FIELD(groundHeight) TZ_FIELD(gravity) TZ_FIELD(bounce))

void Falling::tick() {
    GameObject& o = *gameObject();
    glm::vec3 p = o.position();
    if (p.y <= groundHeight && speed_ == 0.0f) {
        restUntilPlaced(); // a pile of coins lies still for minutes
        return;
    }
    const float dt = o.scene().deltaTime();
    speed_ -= gravity * dt;
    p.y += speed_ * dt;
    if (p.y <= groundHeight) {
        p.y = groundHeight;
        // Too slow to bounce visibly: it lies still.
        speed_ = std::abs(speed_) * bounce > 1.0f ? std::abs(speed_) * bounce : 0.0f;
    }
    o.setPosition(p);
}

} // namespace tz
