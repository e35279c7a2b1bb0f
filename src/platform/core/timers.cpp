/*
 * Keeps delayed calls in a heap ordered by due time and makes those that have come due. While
 * calls are running, new entries wait in a second list and join the heap only after the loop, so a
 * call that schedules another cannot extend the current pass. Cancelling only marks entries; they
 * are dropped when they reach the front.
 */
#include "platform/timers.h"

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/time_step.h"

#include <algorithm>

namespace tz {

void Timers::schedule(Behaviour& owner, const MethodInfo& method, double due, float period, bool repeating) {
    const Entry e{due, nextSequence_++, Ref<Behaviour>(&owner), &method, period, repeating, false};
    if (firing_) {
        arriving_.push_back(e);
        return;
    }
    heap_.push_back(e);
    std::push_heap(heap_.begin(), heap_.end(), later);
}

// Searches both lists, because a call made during a pass may cancel an entry still waiting to join
// the heap. Every match is marked, and removing none keeps the heap order intact.
void Timers::cancel(const Behaviour& owner, std::string_view method) {
    for (std::vector<Entry>* list : {&heap_, &arriving_})
        for (Entry& e : *list)
            if (!e.cancelled && e.owner.get() == &owner && e.method->name == method)
                e.cancelled = true;
}

bool Timers::pending(const Behaviour& owner, std::string_view method) const {
    auto same = [&](const Entry& e) {
        return !e.cancelled && e.owner.get() == &owner && e.method->name == method;
    };
    return std::any_of(heap_.begin(), heap_.end(), same) ||
           std::any_of(arriving_.begin(), arriving_.end(), same);
}

void Timers::runDue(double now) {
    firing_ = true;
    while (!heap_.empty() && heap_.front().due <= now + kTimeEpsilon) {
        std::pop_heap(heap_.begin(), heap_.end(), later);
        Entry e = heap_.back();
        heap_.pop_back();
        if (e.cancelled)
            continue;
        Behaviour* owner = e.owner.get();
        if (!owner || owner->gameObject()->destroyPending())
            continue;
        if (e.repeating) {
            // Re-armed before the call, so that the call itself can cancel it.
            Entry next = e;
            // Counts from the due time rather than from now, so lateness does not accumulate: due
            // 1.0 with period 0.5, run at 2.2, gives 1.5, which fires on the next pass. A period
            // of zero or less repeats once per pass.
            next.due = e.period > 0.0f ? e.due + e.period : now;
            next.sequence = nextSequence_++;
            arriving_.push_back(next);
        }
        e.method->call(*owner, {});
    }
    firing_ = false;
    for (const Entry& e : arriving_) {
        heap_.push_back(e);
        std::push_heap(heap_.begin(), heap_.end(), later);
    }
    arriving_.clear();
}

} // namespace tz
