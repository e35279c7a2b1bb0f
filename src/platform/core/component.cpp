/*
 * Works out when a component is live and gives behaviours delayed calls and routines.
 * refreshLive() combines the enabled flag with the state of the owner and the scene, and calls
 * liveChanged() only when the result differs, so onEnabled() and onDisabled() take turns. Timers
 * and routines belong to the scene; the methods here pass the behaviour along with each request.
 */
#include "platform/component.h"

#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace tz {

void Component::setEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    refreshLive();
}

void Component::refreshLive() {
    const Scene& scene = owner_->scene();
    // Enabling a component too early leaves it not live; it takes a later refreshLive(), once the
    // other conditions hold, to make it so.
    const bool live = enabled_ && activatedOnce_ && scene.running() && !owner_->destroyPending() &&
                      owner_->activeInHierarchy();
    if (live == live_)
        return;
    // Stored before the call, so that a refreshLive() from inside a callback compares with the new
    // state and doesn't repeat this change.
    live_ = live;
    liveChanged(live);
}

// --- Behaviour ---------------------------------------------------------------------------------------------

void Behaviour::restUntilPlaced() {
    gameObject()->scene().rest(*this);
}

void Behaviour::liveChanged(bool live) {
    Scene& scene = gameObject()->scene();
    scene.registerLive(*this, live);
    if (live) {
        onEnabled();
    } else {
        // Deactivating the object (not merely disabling the behaviour) stops its routines.
        if (!gameObject()->activeInHierarchy() || gameObject()->destroyPending())
            stopAllRoutines();
        onDisabled();
    }
}

namespace {
const MethodInfo* findMethod(const Behaviour& b, std::string_view name) {
    const MethodInfo* m = b.type().method(name);
    if (!m)
        notice(b.type().name + " has no method '" + std::string(name) + "' to call by name");
    return m;
}
} // namespace

void Behaviour::invoke(std::string_view method, float delay) {
    Scene& scene = gameObject()->scene();
    // The name is looked up now, not when the call falls due, so an unknown one gives a notice
    // here and schedules nothing.
    if (const MethodInfo* m = findMethod(*this, method))
        scene.timers().schedule(*this, *m, scene.time() + delay, 0, false);
}

void Behaviour::invokeRepeating(std::string_view method, float first, float period) {
    Scene& scene = gameObject()->scene();
    // `first` counts from the present scene time: at time 10 with `first` 2 the first call is due
    // at 12.
    if (const MethodInfo* m = findMethod(*this, method))
        scene.timers().schedule(*this, *m, scene.time() + first, period, true);
}

void Behaviour::cancelInvoke(std::string_view method) {
    gameObject()->scene().timers().cancel(*this, method);
}

bool Behaviour::isInvoking(std::string_view method) const {
    return gameObject()->scene().timers().pending(*this, method);
}

// Runs the method at once. An unknown name is reported by the result alone, without the notice
// that invoke() gives.
bool Behaviour::callByName(std::string_view method, const CallArgument& argument) {
    const MethodInfo* m = type().method(method);
    if (!m)
        return false;
    m->call(*this, argument);
    return true;
}

void Behaviour::startRoutine(Routine routine) {
    // Routines belong to active objects: deactivation stops them, so one started on an inactive object (or
    // while it is being switched off) would outlive that rule. It is dropped unstarted, as engines do.
    if (!gameObject()->activeInHierarchy() || gameObject()->destroyPending())
        return;
    Scene& scene = gameObject()->scene();
    scene.routines().start(*this, std::move(routine), scene.time(), scene.frameCount());
}

void Behaviour::stopAllRoutines() {
    gameObject()->scene().routines().stopAll(*this);
}

} // namespace tz
