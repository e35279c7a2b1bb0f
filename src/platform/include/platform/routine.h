#pragma once
// Routines: behaviours' methods that run over several frames, as C++20 coroutines.
//
//     Routine PoopTime() { stopWalking(); co_await wait(random().range(0.0f, 1.5f)); dropDung(); ... }
//     startRoutine(PoopTime());
//
// A started routine runs synchronously up to its first wait, then resumes once per frame when its wait has
// passed (`wait(0)` or `nextFrame()` resumes on the next frame). Routines stop with their object's
// deactivation or destruction; a stopped routine's frame is destroyed, never resumed.
#include "platform/object.h"

#include "platform/recycling_heap.h"

#include <coroutine>
#include <exception>
#include <vector>

namespace tz {

class Behaviour;

class [[nodiscard]] Routine {
  public:
    struct promise_type {
        TZ_RECYCLED_ALLOCATION // a routine's frame: one per dung drop, coin flight, ...
            float waitSeconds = 0.0f;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Routine& operator=(Routine&&) = delete;
    ~Routine() {
        if (handle_)
            handle_.destroy();
    }
    Handle release() {
        Handle h = handle_;
        handle_ = nullptr;
        return h;
    }

  private:
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_;
};

struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().waitSeconds = seconds; }
    void await_resume() const noexcept {}
};

/// Suspends the routine for `seconds` of game time. [Units: s] [Limit: >= 0]
inline WaitSeconds wait(float seconds) {
    return {seconds};
}
/// Suspends the routine until the next frame.
inline WaitSeconds nextFrame() {
    return {0.0f};
}

/// The running routines of one scene.
class Routines {
  public:
    ~Routines();
    void start(Behaviour& owner, Routine routine, double now, long frame);
    /// Stops the owner's routines; one that is running right now ends at its next wait.
    void stopAll(const Behaviour& owner);
    /// Resumes the routines whose wait has passed at `now` and that did not already run in `frame`.
    void runDue(double now, long frame);
    std::size_t size() const { return entries_.size(); }
    void reserve(std::size_t n) { entries_.reserve(n); }

  private:
    struct Entry {
        Ref<Behaviour> owner;
        Routine::Handle handle;
        double resumeAt;
        long suspendedFrame;
    };
    /// Resumes `h`; returns false when the routine has ended (its frame is then destroyed).
    bool resume(Routine::Handle h, const Behaviour* owner);
    void compact();

    std::vector<Entry> entries_;
    Routine::Handle running_ = nullptr;
    const Behaviour* runningOwner_ = nullptr;
    bool runningStopped_ = false;
    bool holes_ = false;
};

} // namespace tz
