#pragma once
// Keeps the window's frames to a rate. Where vsync takes effect the swap already waits for the display and
// the pacer never sleeps; where it does not (a software GL driver, a driver that ignores the swap interval),
// or when a frame came back early, it sleeps out the rest of the period instead of drawing again at once.
#include <chrono>

namespace tz {

class FramePacer {
  public:
    using Clock = std::chrono::steady_clock;

    /// `rate`: frames per second; values below 1 take 60 (a display that does not say its refresh). [Units:
    /// Hz]
    explicit FramePacer(int rate);
    /// Changes the rate from the next frame on. [Units: Hz]
    void setRate(int rate);

    /// Sleeps until one period after the previous frame began, when that is more than a moment away, and
    /// begins the next frame. A frame that ran late starts the count again from now, so that frames never
    /// come in a burst to catch up.
    void waitForNextFrame();

  private:
    Clock::duration period_{};
    Clock::time_point next_ = Clock::now();
};

} // namespace tz
