#pragma once
// Tweens: timed changes of an object's position, local position, rotation or scale towards a target, eased
// by a Penner curve, with an optional completion action. Killing an object's tweens stops them where they
// are without running their completion actions; tweens of a destroyed object are dropped silently.
#include "platform/easing.h"
#include "platform/object.h"

#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace tz {

class GameObject;

enum class TweenKind { Move, LocalMove, Rotate, LocalRotate, Scale };

class Tweens {
  public:
    using Completion = std::function<void()>;

    /// Moves the world position to `to` over `duration` seconds.
    void move(GameObject& target, glm::vec3 to, float duration, Ease curve = kDefaultEase,
              Completion done = {});
    void localMove(GameObject& target, glm::vec3 to, float duration, Ease curve = kDefaultEase,
                   Completion done = {});
    /// Turns the world rotation to the Euler angles `degrees`, the shortest way.
    void rotate(GameObject& target, glm::vec3 degrees, float duration, Ease curve = kDefaultEase,
                Completion done = {});
    void localRotate(GameObject& target, glm::vec3 degrees, float duration, Ease curve = kDefaultEase,
                     Completion done = {});
    void scale(GameObject& target, glm::vec3 to, float duration, Ease curve = kDefaultEase,
               Completion done = {});

    /// Stops every tween of `target` where it is; no completion action runs.
    void kill(const GameObject& target);
    int count(const GameObject& target) const;
    std::size_t size() const { return tweens_.size(); }
    void reserve(std::size_t n) { tweens_.reserve(n); }

    /// Applies every tween at game time `now`; finished ones run their completion action and end.
    void update(double now);
    /// The game time that new tweens start at. Set by the scene each frame. [Units: s]
    void setClock(double now) { now_ = now; }

  private:
    struct Tween {
        Ref<GameObject> target;
        TweenKind kind;
        glm::vec3 fromVector, toVector;
        glm::quat fromRotation, toRotation;
        double start;
        float duration;
        Ease curve;
        Completion done;
        bool alive;
    };
    void add(Tween tween);
    static void apply(Tween& t, float progress);

    std::vector<Tween> tweens_;
    double now_ = 0.0;
    bool holes_ = false;
};

} // namespace tz

namespace tz {
/// Level files name curves by their enumerator names.
inline std::optional<Ease> parseEnum(std::string_view name, Ease*) {
    return easeFromName(name);
}
inline std::string_view enumName(Ease curve) {
    return easeName(curve);
}
} // namespace tz
