#include "platform/routine.h"

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/time_step.h"

#include <algorithm>

namespace tz {

Routines::~Routines() {
    for (Entry& e : entries_)
        if (e.handle)
            e.handle.destroy();
}

bool Routines::resume(Routine::Handle h, const Behaviour* owner) {
    // Routines may start routines: keep the outer one's state.
    const Routine::Handle outer = running_;
    const Behaviour* outerOwner = runningOwner_;
    const bool outerStopped = runningStopped_;
    running_ = h;
    runningOwner_ = owner;
    runningStopped_ = false;
    h.resume();
    const bool stopped = runningStopped_;
    running_ = outer;
    runningOwner_ = outerOwner;
    runningStopped_ = outerStopped;
    if (h.done() || stopped) {
        h.destroy();
        return false;
    }
    return true;
}

void Routines::start(Behaviour& owner, Routine routine, double now, long frame) {
    Routine::Handle h = routine.release();
    if (!h)
        return;
    if (!resume(h, &owner))
        return;
    entries_.push_back({Ref<Behaviour>(&owner), h, now + h.promise().waitSeconds, frame});
}

void Routines::stopAll(const Behaviour& owner) {
    // The routine running right now (perhaps in its first synchronous run, not listed yet) cannot be
    // destroyed from inside itself: it ends when it next suspends.
    if (running_ && runningOwner_ == &owner)
        runningStopped_ = true;
    for (Entry& e : entries_) {
        if (!e.handle || e.owner.get() != &owner || e.handle == running_)
            continue;
        e.handle.destroy();
        e.handle = nullptr;
        holes_ = true;
    }
}

void Routines::runDue(double now, long frame) {
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!entries_[i].handle)
            continue;
        if (entries_[i].suspendedFrame >= frame || entries_[i].resumeAt > now + kTimeEpsilon)
            continue;
        Behaviour* owner = entries_[i].owner.get();
        Routine::Handle h = entries_[i].handle;
        if (!owner || owner->gameObject()->destroyPending()) {
            h.destroy();
            entries_[i].handle = nullptr;
            holes_ = true;
            continue;
        }
        const bool alive = resume(h, owner);
        // `entries_` may have grown while the routine ran; index again.
        Entry& e = entries_[i];
        if (!e.handle)
            continue; // stopped and destroyed by stopAll from inside
        if (!alive) {
            e.handle = nullptr;
            holes_ = true;
            continue;
        }
        e.resumeAt = now + h.promise().waitSeconds;
        e.suspendedFrame = frame;
    }
    compact();
}

void Routines::compact() {
    if (!holes_)
        return;
    std::erase_if(entries_, [](const Entry& e) { return !e.handle; });
    holes_ = false;
}

} // namespace tz
