/*
 * Measures where each frame's time goes and writes the averages per interval of level time as CSV
 * lines. frameStarts clears the frame's sums and starts the clock, the input wrapper and stepped
 * add their shares while the frame runs, and frameEnded folds them into the current interval,
 * writing it out once its level time is up. The two calls therefore go in pairs around a frame,
 * and finish comes last, to write the part interval and print the summary.
 */
#include "app/frame_times.h"

#include "navigation/navigation_system.h"
#include "physics/physics_system.h"
#include "platform/time_step.h"

#include <cerrno>
#include <cstring>

namespace tz {
namespace {

double micros(FrameTimes::Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

/// Objects active in the hierarchy and not being destroyed: what the frame works on.
long liveObjects(const Scene& scene) {
    long live = 0;
    scene.forEachObject([&](const GameObject* o) {
        if (o->activeInHierarchy() && !o->destroyPending())
            ++live;
    });
    return live;
}

} // namespace

/// The run's own frame input with its time added to the frame's input share.
class FrameTimes::TimedInput final : public FrameInput {
  public:
    // `spent` refers into the owner's frame sums, which are reset by assignment, so the reference
    // stays good from frame to frame.
    TimedInput(FrameInput& input, double& spent) : input_(input), spent_(spent) {}
    bool beforeFrame(double now) override {
        const Clock::time_point start = Clock::now();
        const bool goOn = input_.beforeFrame(now);
        spent_ += micros(Clock::now() - start);
        return goOn;
    }
    void afterFrame() override {
        const Clock::time_point start = Clock::now();
        input_.afterFrame();
        spent_ += micros(Clock::now() - start);
    }

  private:
    FrameInput& input_;
    double& spent_;
};

Result<std::unique_ptr<FrameTimes>> FrameTimes::open(const std::filesystem::path& file, double interval) {
    std::error_code error;
    // With an error code a missing file counts as no folder instead of throwing; fopen then
    // creates it, or empties an existing one.
    if (std::filesystem::is_directory(file, error))
        return Error{"tidyzoo: --frame-times: '" + file.string() + "' is a folder, not a file to write"};
    std::FILE* out = std::fopen(file.c_str(), "w");
    if (!out)
        return Error{"tidyzoo: --frame-times: cannot write '" + file.string() + "': " + std::strerror(errno)};
    std::fputs(
        "scene,start_s,end_s,frames,input_us,logic_us,physics_us,navigation_us,frame_us,live_objects\n", out);
    // The constructor is private, out of make_unique's reach.
    return std::unique_ptr<FrameTimes>(new FrameTimes(out, file, interval));
}

FrameTimes::FrameTimes(std::FILE* file, std::filesystem::path path, double interval)
    : file_(file), path_(std::move(path)), interval_(interval) {}

FrameTimes::~FrameTimes() {
    std::fclose(file_);
}

// The caller keeps ownership of `input`, which must outlive the wrapper; a second call destroys
// the wrapper handed out before.
FrameInput* FrameTimes::timed(FrameInput* input) {
    if (!input)
        return nullptr;
    input_ = std::make_unique<TimedInput>(*input, frameSums_.input);
    return input_.get();
}

void FrameTimes::startInterval(double start) {
    current_ = Interval{};
    current_.start = current_.end = start;
}

void FrameTimes::frameStarts(Scene* active, float dt) {
    counted_ = false;
    if (!active)
        return;
    // A new scene may sit at a freed one's address, so the pointer alone does not prove it is the
    // same; the timer hook does.
    if (active != scene_ || active->stepTimer != this) {
        scene_ = active;
        sceneName_ = active->name();
        active->stepTimer = this;
        first_.reset();
        last_.reset();
        startInterval(active->time());
    }
    frameSums_ = Interval{};
    frameEnd_ = active->time() + dt;
    counted_ = active->frameCount() > 0;
    // The tolerance absorbs rounding in summed steps: a frame ending a hair under 60 s still
    // closes a 60 s interval.
    closes_ = frameEnd_ + kTimeEpsilon >= current_.start + interval_;
    // Counted before the interval's last frame: the scene may be replaced during it.
    if (closes_)
        current_.liveObjects = liveObjects(*active);
    // Read last, so that counting the objects is not charged to the frame.
    frameStart_ = Clock::now();
}

// A frame may take several steps, so they add up; time of other services stays in the logic
// remainder.
void FrameTimes::stepped(const SceneService& service, Clock::duration took) {
    if (dynamic_cast<const PhysicsSystem*>(&service))
        frameSums_.physics += micros(took);
    else if (dynamic_cast<const NavigationSystem*>(&service))
        frameSums_.navigation += micros(took);
}

void FrameTimes::frameEnded() {
    const double took = micros(Clock::now() - frameStart_);
    if (counted_) {
        ++current_.frames;
        current_.frame += took;
        current_.input += frameSums_.input;
        current_.physics += frameSums_.physics;
        current_.navigation += frameSums_.navigation;
        current_.end = frameEnd_;
    }
    // The next interval starts where this one really ended: with 0.3 s frames and a 1 s interval,
    // the first closes at 1.2 s and the second at 2.4 s.
    if (closes_) {
        write(current_, true);
        startInterval(frameEnd_);
    }
}

void FrameTimes::write(const Interval& done, bool whole) {
    // Without counted frames there is nothing to divide by.
    if (done.frames == 0)
        return;
    const auto n = static_cast<double>(done.frames);
    std::fprintf(file_, "%s,%.3f,%.3f,%ld,%.2f,%.2f,%.2f,%.2f,%.2f,%ld\n", sceneName_.c_str(), done.start,
                 done.end, done.frames, done.input / n, done.logic() / n, done.physics / n,
                 done.navigation / n, done.frame / n, done.liveObjects);
    std::fflush(file_);
    if (!whole)
        return;
    // After a single whole interval, first and last are the same.
    if (!first_)
        first_ = done;
    last_ = done;
}

bool FrameTimes::finish(Scene* active) {
    if (active && active == scene_ && current_.frames > 0) {
        current_.liveObjects = liveObjects(*active);
        write(current_, false);
    }
    // The stream's error flag sticks, so this also catches a failure in an earlier line.
    if (std::ferror(file_)) {
        std::fprintf(stderr, "tidyzoo: --frame-times: writing '%s' failed\n", path_.c_str());
        return false;
    }
    if (!first_)
        return true;
    std::fprintf(stderr,
                 "frame times of %s, µs per frame, and the objects live at the end of its first and last "
                 "whole intervals:\n",
                 sceneName_.c_str());
    const auto show = [](const char* which, const Interval& i) {
        const auto n = static_cast<double>(i.frames);
        std::fprintf(stderr,
                     "  %-5s %8.1f-%8.1f s: input %8.1f  logic %8.1f  physics %8.1f  navigation %8.1f  "
                     "frame %8.1f  live %ld\n",
                     which, i.start, i.end, i.input / n, i.logic() / n, i.physics / n, i.navigation / n,
                     i.frame / n, i.liveObjects);
    };
    show("first", *first_);
    show("last", *last_);
    return true;
}

} // namespace tz
