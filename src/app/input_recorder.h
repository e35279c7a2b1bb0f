#pragma once
// `--record FILE`: writes the run as a scenario script that plays it again. Its first lines are the run's
// start (seed, screen size, the whole store of settings); then, frame by frame, every change the program
// fed into the game (`InputFeed`) and the script's snapshots, prefs listings and screenshots, each as an
// `at FRAME` line; its last line ends the run before the frame it ended at. Each line is flushed as it is
// written, so that a run that crashes leaves its recording up to its last frame.
#include "app/scenario_script.h"
#include "platform/engine.h"
#include "platform/result.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tz {

class InputRecorder final : public FrameInput {
  public:
    /// Creates (or empties) `file` and records what the process's input feed is given from now on. The
    /// fault names the file: a folder, a file that cannot be written, or one of `kept` (the run's own
    /// files, which the recording must not overwrite).
    [[nodiscard]] static Result<std::unique_ptr<InputRecorder>>
    create(const std::filesystem::path& file, const std::vector<std::filesystem::path>& kept);
    /// Ends the recording where the run ended, unless the recorded input ended it (that is written then).
    ~InputRecorder() override;
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    /// Writes the run's start; `level`: the level file the run plays in place of the built-in one.
    void writeStart(const ScenarioStart& start, const std::optional<std::filesystem::path>& level);

    /// The run's own input besides the devices (a script), whose end ends the run; none by default.
    FrameInput* recorded = nullptr;
    bool beforeFrame(double now) override;
    void afterFrame() override;

    /// Writes `cmd` at the coming frame.
    void write(ScenarioCommand cmd);
    /// A write failed (said once on standard error); nothing was written after it.
    bool failed() const { return failed_; }

  private:
    struct Close {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    InputRecorder(std::unique_ptr<std::FILE, Close> file, std::filesystem::path path);
    void writeLine(const std::string& line);
    /// Writes the last line, `quit` at the frame the run ended before, once.
    void end();

    std::unique_ptr<std::FILE, Close> file_;
    std::filesystem::path path_;
    /// Frames run so far: the frame that the coming changes come before.
    std::int64_t frames_ = 0;
    /// The start is written and the end is not.
    bool open_ = false;
    bool failed_ = false;
};

} // namespace tz
