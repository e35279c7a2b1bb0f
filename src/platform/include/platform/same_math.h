#pragma once
// Trigonometry with the same results on every processor the game ships on. glibc's float acosf, asinf,
// atan2f and tanf round differently on x86-64 and on 64-bit ARM (there its C code is built with fused
// multiply-adds), by one unit in the last place for about one argument in a hundred; its double acos, asin,
// atan2, tan, sin and cos are correctly rounded, so they agree. These compute in double and round to float
// once. glm's float quaternions call the float functions, so the quaternion helpers go through glm's double
// quaternions. (scripts/compare-arches compares whole runs across processors.)
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace tz::same {

inline float acos(float x) {
    return static_cast<float>(std::acos(static_cast<double>(x)));
}
inline float tan(float radians) {
    return static_cast<float>(std::tan(static_cast<double>(radians)));
}

/// glm::angle: the rotation's angle. [Units: radians]
inline float angle(const glm::quat& q) {
    return static_cast<float>(glm::angle(glm::dquat(q)));
}

/// glm::slerp: from `a` (k = 0) to `b` (k = 1) the short way round.
inline glm::quat slerp(const glm::quat& a, const glm::quat& b, float k) {
    return glm::quat(glm::slerp(glm::dquat(a), glm::dquat(b), static_cast<double>(k)));
}

/// glm::eulerAngles: pitch, yaw and roll. [Units: radians]
inline glm::vec3 eulerAngles(const glm::quat& q) {
    return glm::vec3(glm::eulerAngles(glm::dquat(q)));
}

/// glm::perspectiveLH_NO, `fovy` in radians.
inline glm::mat4 perspectiveLH_NO(float fovy, float aspect, float nearClip, float farClip) {
    return glm::mat4(glm::perspectiveLH_NO(static_cast<double>(fovy), static_cast<double>(aspect),
                                           static_cast<double>(nearClip), static_cast<double>(farClip)));
}

} // namespace tz::same
