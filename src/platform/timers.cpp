/*
 * Keeps delayed method calls in a heap whose front must be the next one due. Cancelling only marks
 * an entry, which leaves the heap order intact. runDue pops due entries and drops the marked ones
 * and those whose owner is gone.
 */
#include "platform/timers.h"

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/time_step.h"

#include <algorithm>

namespace tz {

void Timers::schedule(Behaviour& owner, const MethodInfo& method, double due, float period, bool repeating) {
    heap_.push_back({due, nextSequence_++, Ref<Behaviour>(&owner), &method, period, repeating, false});
    std::push_heap(heap_.begin(), heap_.end(), later);
}

void Timers::cancel(const Behaviour& owner, std::string_view method) {
    for (Entry& e : heap_)
        if (!e.cancelled && e.owner.get() == &owner && e.method->name == method) e.cancelled = true;
}

bool Timers::pending(const Behaviour& owner, std::string_view method) const {
    return std::any_of(heap_.begin(), heap_.end(), [&](const Entry& e) {
        return !e.cancelled && e.owner.get() == &owner && e.method->name == method;
    });
}

void Timers::runDue(double now) {
    // Entries numbered from here on were added during this pass and end it, so a zero period
    // cannot loop forever.
    const std::uint64_t firstLater = nextSequence_;
    while (!heap_.empty()) {
        const Entry& top = heap_.front();
        if (top.due > now + kTimeEpsilon || top.sequence >= firstLater) break;
        std::pop_heap(heap_.begin(), heap_.end(), later);
        // Copied out, since the call may schedule more and reallocate the heap.
        Entry e = heap_.back();
        heap_.pop_back();
        if (e.cancelled) continue;
        Behaviour* owner = e.owner.get();
        if (!owner || owner->gameObject()->destroyPending()) continue;
        if (e.repeating) {
            // Re-armed before the call, so that the call itself can cancel it.
            Entry next = e;
            // Counting from the due time stops drift: due 1.0, period 0.5, run at 1.2 gives 1.5.
            next.due = e.period > 0.0f ? e.due + e.period : now;
            next.sequence = nextSequence_++;
            heap_.push_back(next);
            std::push_heap(heap_.begin(), heap_.end(), later);
        }
        e.method->call(*owner, {});
    }
}

} // namespace tz
