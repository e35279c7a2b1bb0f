#pragma once
// Delayed and repeating calls of behaviours' methods by name. Several pending calls of one name may
// coexist on one behaviour; cancelling a name cancels all of them. Calls of destroyed behaviours are dropped.
#include "platform/object.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace tz {

class Behaviour;
struct MethodInfo;

class Timers {
  public:
    /// Calls `method` on `owner` at game time `due`, then every `period` seconds when `period` > 0
    /// (a repeating call with period 0 fires once per frame). [Units: s]
    void schedule(Behaviour& owner, const MethodInfo& method, double due, float period, bool repeating);
    void cancel(const Behaviour& owner, std::string_view method);
    bool pending(const Behaviour& owner, std::string_view method) const;
    /// Fires the calls due at `now`, earliest first; calls scheduled while firing wait for a later frame.
    void runDue(double now);
    std::size_t size() const { return heap_.size() + arriving_.size(); }
    /// Room for `n` pending calls, and for as many scheduled while firing.
    void reserve(std::size_t n) {
        heap_.reserve(n);
        arriving_.reserve(n);
    }

  private:
    struct Entry {
        double due;
        std::uint64_t sequence;
        Ref<Behaviour> owner;
        const MethodInfo* method;
        float period;
        bool repeating;
        bool cancelled;
    };
    static bool later(const Entry& a, const Entry& b) {
        return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
    }
    std::vector<Entry> heap_;
    /// Calls scheduled (or re-armed) while `runDue` fires; they join the heap when it ends.
    std::vector<Entry> arriving_;
    bool firing_ = false;
    std::uint64_t nextSequence_ = 0;
};

} // namespace tz
