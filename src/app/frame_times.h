#pragma once
// The headless run's frame cost, split (`--frame-times FILE`): one CSV line for each interval of level time
// (`--frame-times-every S`, a game minute by default) with the microseconds per frame spent in the frame
// input (the built-in player or the script), the game's logic, physics and navigation, and the objects live
// at its end. The benchmarks of a zoo K times the size and of an idle hour both read it.
//
// A frame is the engine's whole frame; physics and navigation are the services' fixed steps (physics with the
// pair events it delivers to behaviours); logic is the rest: ticks, timers, routines, tweens, destruction,
// the stored settings' flush. Each scene's first frame is left out: it builds the navmesh, a load rather than
// a frame. A scene replaced before its interval ends (the splash) leaves that interval out.
#include "platform/engine.h"
#include "platform/result.h"
#include "platform/scene.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tz {

class FrameTimes final : public ServiceStepTimer {
  public:
    using Clock = std::chrono::steady_clock;

    /// Creates FILE with its header line; an error names the file and the fault. [Units: interval in s]
    static Result<std::unique_ptr<FrameTimes>> open(const std::filesystem::path& file, double interval);
    ~FrameTimes();
    FrameTimes(const FrameTimes&) = delete;
    FrameTimes& operator=(const FrameTimes&) = delete;

    /// The run's frame input, timed on its own: what drives the frames comes through here.
    FrameInput* timed(FrameInput* input);
    /// Around each frame of `dt` seconds of the active scene. [Units: s]
    void frameStarts(Scene* active, float dt);
    void frameEnded();
    /// Writes the interval under way of the scene still shown at the run's end, and prints the last scene's
    /// first and last whole intervals against each other on standard error; false (with the message) when
    /// the file could not be written.
    bool finish(Scene* active);

    void stepped(const SceneService& service, Clock::duration took) override;

  private:
    /// The sums over one interval (or one frame). [Units: µs]
    struct Interval {
        double start = 0, end = 0; ///< level time [Units: s]
        long frames = 0;
        double input = 0, physics = 0, navigation = 0, frame = 0;
        long liveObjects = 0;
        /// What the frames spent outside the input, physics and navigation.
        double logic() const { return frame - input - physics - navigation; }
    };
    class TimedInput;

    FrameTimes(std::FILE* file, std::filesystem::path path, double interval);
    /// One line; a whole interval (not the part a run reached at its end) also counts as the first or last.
    void write(const Interval& done, bool whole);
    void startInterval(double start);

    std::FILE* file_;
    std::filesystem::path path_;
    double interval_;
    std::unique_ptr<TimedInput> input_;

    Scene* scene_ = nullptr; ///< the scene being measured; compared, never read once it may be gone
    std::string sceneName_;
    Interval current_, frameSums_;
    std::optional<Interval> first_, last_;
    bool counted_ = false; ///< whether this frame is measured
    bool closes_ = false;  ///< whether this frame ends its interval
    double frameEnd_ = 0;  ///< level time at the end of this frame [Units: s]
    Clock::time_point frameStart_;
};

} // namespace tz
