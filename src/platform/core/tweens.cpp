/*
 * Animates the placement of objects over time. Each request records its start and end values and
 * joins one list; the update writes an eased blend to the target, then runs the completion action
 * when the time is up. Finished or killed entries are only marked while the list is being walked,
 * and are erased together at the end of the update.
 */
#include "platform/tweens.h"

#include "platform/game_object.h"
#include "platform/same_math.h"
#include "platform/time_step.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

namespace tz {
namespace {
// The glm constructor expects angles in radians, while callers pass degrees.
glm::quat fromEuler(glm::vec3 degrees) {
    return glm::quat(glm::radians(degrees));
}
} // namespace

// Overwrites the placeholder start time given by the callers with the time of the latest update.
// Earlier tweens on the same target keep running: if two of one kind overlap, both write each
// frame and the later one in the list prevails.
void Tweens::add(Tween tween) {
    tween.start = now_;
    tween.alive = true;
    tweens_.push_back(std::move(tween));
}

void Tweens::move(GameObject& target, glm::vec3 to, float duration, Ease curve, Completion done) {
    add({&target, TweenKind::Move, target.position(), to, {}, {}, 0, duration, curve, std::move(done), true});
}

void Tweens::localMove(GameObject& target, glm::vec3 to, float duration, Ease curve, Completion done) {
    add({&target,
         TweenKind::LocalMove,
         target.localPosition(),
         to,
         {},
         {},
         0,
         duration,
         curve,
         std::move(done),
         true});
}

// The starting rotation is captured here, not at the first update, so turns made by other code in
// between are overwritten by the blend.
void Tweens::rotate(GameObject& target, glm::vec3 degrees, float duration, Ease curve, Completion done) {
    add({&target,
         TweenKind::Rotate,
         {},
         {},
         target.rotation(),
         fromEuler(degrees),
         0,
         duration,
         curve,
         std::move(done),
         true});
}

void Tweens::localRotate(GameObject& target, glm::vec3 degrees, float duration, Ease curve, Completion done) {
    add({&target,
         TweenKind::LocalRotate,
         {},
         {},
         target.localRotation(),
         fromEuler(degrees),
         0,
         duration,
         curve,
         std::move(done),
         true});
}

void Tweens::scale(GameObject& target, glm::vec3 to, float duration, Ease curve, Completion done) {
    add({&target,
         TweenKind::Scale,
         target.localScale(),
         to,
         {},
         {},
         0,
         duration,
         curve,
         std::move(done),
         true});
}

// Stops every tween of the target where it stands, without jumping to the end value or running its
// completion action. Erasing here would shift the entries under an update that is calling this
// from a completion action.
void Tweens::kill(const GameObject& target) {
    for (Tween& t : tweens_) {
        if (t.alive && t.target.get() == &target) {
            t.alive = false;
            holes_ = true;
        }
    }
}

int Tweens::count(const GameObject& target) const {
    return static_cast<int>(std::count_if(tweens_.begin(), tweens_.end(), [&](const Tween& t) {
        return t.alive && t.target.get() == &target;
    }));
}

// The target must still exist: the pointer is used unchecked, and the update tests it just before
// calling.
void Tweens::apply(Tween& t, float progress) {
    GameObject* o = t.target.get();
    const float k = ease(t.curve, progress);
    switch (t.kind) {
    case TweenKind::Move:
        o->setPosition(glm::mix(t.fromVector, t.toVector, k));
        break;
    case TweenKind::LocalMove:
        o->setLocalPosition(glm::mix(t.fromVector, t.toVector, k));
        break;
    case TweenKind::Rotate:
        o->setRotation(same::slerp(t.fromRotation, t.toRotation, k));
        break;
    case TweenKind::LocalRotate:
        o->setLocalRotation(same::slerp(t.fromRotation, t.toRotation, k));
        break;
    case TweenKind::Scale:
        o->setLocalScale(glm::mix(t.fromVector, t.toVector, k));
        break;
    }
}

void Tweens::update(double now) {
    now_ = now;
    // The count is fixed before the walk, so tweens added by completion actions are first applied
    // in the next update. Their start is already this update's time, so no time is lost.
    const std::size_t count = tweens_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Tween& t = tweens_[i];
        if (!t.alive)
            continue;
        GameObject* o = t.target.get();
        if (!o || o->destroyPending()) {
            t.alive = false;
            holes_ = true;
            continue;
        }
        const double elapsed = now - t.start;
        // Testing for a zero or negative duration first keeps the division below from being
        // reached with it; such a tween gets its end progress at the first update. Otherwise a
        // tween of 2 seconds started at 10 has progress 0.25 at 10.5, and exactly 1 once finished.
        const bool finished = t.duration <= 0.0f || elapsed + kTimeEpsilon >= t.duration;
        apply(t, finished ? 1.0f : static_cast<float>(elapsed / t.duration));
        if (!finished)
            continue;
        // Cleared before the action runs, so that a count made inside the action no longer
        // includes this tween.
        t.alive = false;
        holes_ = true;
        // The action may add tweens (reallocating the list) or kill others: take it out first.
        Completion done = std::move(tweens_[i].done);
        if (done)
            done();
    }
    if (holes_) {
        std::erase_if(tweens_, [](const Tween& t) { return !t.alive; });
        holes_ = false;
    }
}

} // namespace tz
