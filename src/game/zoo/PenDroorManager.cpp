#include "zoo/PenDroorManager.h"

#include "platform/game_object.h"
#include "platform/scene.h"
#include "platform/type_builder.h"

namespace tz {

TZ_REGISTER_TYPE(PenDroorManager, TZ_FIELD(gate) TZ_FIELD(angle))

namespace {

/// How long the leaf takes to open or close. [Units: s]
constexpr float kSwing = 1.0f;

bool opensGates(const GameObject& other) {
    return other.tag == "Player" || other.tag == "Helper";
}

} // namespace

void PenDroorManager::triggerEnter(GameObject& other) {
    if (opensGates(other))
        swingTo(static_cast<float>(angle));
}

void PenDroorManager::triggerExit(GameObject& other) {
    if (opensGates(other))
        swingTo(0.0f);
}

void PenDroorManager::swingTo(float degrees) {
    // A turn still running is left alone: the newer one takes over from where the leaf stands.
    if (gate)
        gameObject()->scene().tweens().rotate(*gate, {0.0f, degrees, 0.0f}, kSwing);
}

} // namespace tz
