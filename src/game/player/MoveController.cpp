#include "player/MoveController.h"

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/type_builder.h"

#include <glm/vec4.hpp>

namespace tz {

TZ_REGISTER_TYPE(MoveController, TZ_FIELD(parentCanvas) TZ_FIELD(joyStrickObj) TZ_METHOD(SetStickOnTouchPos))

void MoveController::tick() {
    if (!input().pointerPressed())
        return;
    logLine("Get mouse button down");
    SetStickOnTouchPos();
}

void MoveController::SetStickOnTouchPos() {
    logLine("SetStickOnTouchPos");
    if (!parentCanvas)
        return;
    // A screen canvas has no camera of its own: its local point maps back onto the screen point in pixels.
    const glm::vec2 local = parentCanvas->screenToLocal(input().pointerPosition());
    const glm::vec3 world = parentCanvas->gameObject()->localToWorld() * glm::vec4(local, 0.0f, 1.0f);
    // The base first, so that a stick image parented under it still ends up under the pointer.
    gameObject()->setPosition(world);
    if (joyStrickObj)
        joyStrickObj->gameObject()->setPosition(world);
}

} // namespace tz
