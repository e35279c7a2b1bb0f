/*
 * Takes the direction from the object to the main camera anew each tick; while there is no main
 * camera, the object keeps its last facing.
 */
#include "player/CamFacingObject.h"

#include "platform/camera.h"
#include "platform/game_object.h"
#include "platform/scene.h"
#include "platform/type_builder.h"

namespace tz {

TZ_REGISTER_TYPE(CamFacingObject)

void CamFacingObject::tick() {
    GameObject& self = *gameObject();
    if (const Camera* camera = Camera::main(self.scene()))
        self.lookAlong(camera->gameObject()->position() - self.position());
}

} // namespace tz
