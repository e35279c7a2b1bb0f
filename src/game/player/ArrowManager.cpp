#include "player/ArrowManager.h"

#include "platform/game_object.h"
#include "platform/type_builder.h"

namespace tz {

TZ_REGISTER_TYPE(ArrowManager, TZ_FIELD(lineRenderer) TZ_FIELD(character) TZ_FIELD(target))

namespace {
/// Height of the guide line over the ground, whatever the heights of its ends. [Units: world units]
constexpr float kLineHeight = 0.1f;

glm::vec3 onGround(const GameObject& o) {
    const glm::vec3 p = o.position();
    return {p.x, kLineHeight, p.z};
}
} // namespace

void ArrowManager::tick() {
    if (!lineRenderer)
        return;
    if (character)
        lineRenderer->setPosition(0, onGround(*character));
    if (target)
        lineRenderer->setPosition(1, onGround(*target));
}

} // namespace tz
