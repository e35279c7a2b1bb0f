/*
 * The offset is measured once at start and added to the player's position each late tick, so both
 * objects must be placed before started runs.
 */
#include "player/CameraController.h"

#include "platform/game_object.h"
#include "platform/type_builder.h"

namespace tz {

TZ_REGISTER_TYPE(CameraController, TZ_FIELD(player) TZ_FIELD(offset))

void CameraController::started() {
    if (player)
        offset = gameObject()->position() - player->position();
}

void CameraController::lateTick() {
    if (isControll && player)
        gameObject()->setPosition(player->position() + offset);
}

} // namespace tz
