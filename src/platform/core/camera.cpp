/*
 * Converts between world and screen positions for a left-handed perspective camera, and keeps a
 * list of live cameras for each scene. In both conversions z is the depth along the camera's
 * forward axis, not the distance to the point, so one undoes the other at the same screen size.
 * liveChanged() keeps the list in the order of going live, and main() returns its front, so the
 * next camera takes over when the first one leaves.
 */
#include "platform/camera.h"

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/same_math.h"
#include "platform/scene.h"
#include "platform/type_builder.h"

#include <glm/gtc/matrix_transform.hpp>

namespace tz {

TZ_REGISTER_TYPE(Camera, TZ_FIELD(fieldOfView) TZ_FIELD(nearClip) TZ_FIELD(farClip) TZ_FIELD(background))

glm::mat4 Camera::view() const {
    const GameObject& o = *gameObject();
    const glm::vec3 eye = o.position();
    return glm::lookAtLH(eye, eye + o.forward(), o.rotation() * glm::vec3(0, 1, 0));
}

glm::mat4 Camera::projection(float aspect) const {
    return same::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClip, farClip);
}

glm::vec3 Camera::worldToScreenPoint(glm::vec3 world) const {
    const ScreenSize s = screen();
    const glm::vec4 eye = view() * glm::vec4(world, 1.0f);
    const glm::vec4 clip = projection(float(s.width) / float(s.height)) * eye;
    // w is 0 for a point in the camera's own plane, where the small divisor avoids a division by
    // zero.
    const glm::vec3 ndc = glm::vec3(clip) / (clip.w != 0.0f ? clip.w : 1e-6f);
    // At a width of 800, ndc.x of -1, 0 and 1 becomes 0, 400 and 800.
    return {(ndc.x * 0.5f + 0.5f) * s.width, (ndc.y * 0.5f + 0.5f) * s.height, eye.z};
}

glm::vec3 Camera::screenToWorldPoint(glm::vec3 p) const {
    const ScreenSize s = screen();
    const float aspect = float(s.width) / float(s.height);
    // Half the visible height at depth p.z: a field of view of 90 degrees at depth 10 gives 10.
    const float halfHeight = same::tan(glm::radians(fieldOfView) * 0.5f) * p.z;
    const glm::vec3 local{(p.x / s.width * 2.0f - 1.0f) * halfHeight * aspect,
                          (p.y / s.height * 2.0f - 1.0f) * halfHeight, p.z};
    return gameObject()->position() + gameObject()->rotation() * local;
}

namespace {
/// The scene's live cameras, in the order they became live: asked for every frame by the keeper's
/// controller, the picture and camera-facing objects, so kept rather than searched.
class LiveCameras final : public SceneService {
  public:
    explicit LiveCameras(Scene&) {}
    std::vector<Camera*> cameras;
};
} // namespace

void Camera::liveChanged(bool live) {
    auto& list = gameObject()->scene().service<LiveCameras>().cameras;
    if (live)
        list.push_back(this);
    else
        std::erase(list, this);
}

Camera* Camera::main(const Scene& scene) {
    const LiveCameras* live = scene.findService<LiveCameras>();
    return live && !live->cameras.empty() ? live->cameras.front() : nullptr;
}

} // namespace tz
