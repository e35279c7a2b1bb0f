#include "app/frame_pacer.h"

#include <thread>

namespace tz {

FramePacer::FramePacer(int rate) {
    setRate(rate);
}

void FramePacer::setRate(int rate) {
    constexpr int kFallbackRate = 60;
    period_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0) /
                                                          (rate >= 1 ? rate : kFallbackRate));
}

void FramePacer::waitForNextFrame() {
    // A frame back within this of its time is on time: a swap that waited for the display, give or take
    // its jitter. It starts now, so that the count follows the display's refresh and does not drift against
    // it.
    constexpr auto kOnTime = std::chrono::milliseconds(1);
    const Clock::time_point now = Clock::now();
    if (now + kOnTime < next_) {
        std::this_thread::sleep_until(next_);
        next_ += period_;
    } else {
        next_ = now + period_;
    }
}

} // namespace tz
