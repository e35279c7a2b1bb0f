/*
 * Turns the input feed's changes into script lines, each stamped with the number of frames
 * finished so far. Construction hooks the recorder into the process's feed and destruction unhooks
 * it. In between, writeStart has to come before the changes, and beforeFrame and afterFrame then
 * bracket each frame. The closing line comes from beforeFrame when the recorded input stops the
 * run, otherwise from the destructor.
 */
#include "app/input_recorder.h"

#include "app/input_feed.h"
#include "platform/log.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace tz {

Result<std::unique_ptr<InputRecorder>> InputRecorder::create(const std::filesystem::path& file,
                                                             const std::vector<std::filesystem::path>& kept) {
    const std::string where = "--record " + file.string() + ": ";
    std::error_code ignored;
    if (std::filesystem::is_directory(file, ignored))
        return Error{where + "a folder, not a file to write the recording into"};
    // Compares the files themselves, so a link or another spelling of a kept path is caught too. A
    // file that does not exist yet gives an error, which counts as no match. The test must precede
    // fopen, whose "wb" empties the file.
    for (const std::filesystem::path& own : kept)
        if (std::filesystem::equivalent(file, own, ignored))
            return Error{where + "that is " + own.string() +
                         ", which the run reads: the recording would overwrite it"};
    std::unique_ptr<std::FILE, Close> out(std::fopen(file.c_str(), "wb"));
    if (!out)
        return Error{where + "cannot write the recording: " + std::strerror(errno)};
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<InputRecorder>(new InputRecorder(std::move(out), file));
}

InputRecorder::InputRecorder(std::unique_ptr<std::FILE, Close> file, std::filesystem::path path)
    : file_(std::move(file)), path_(std::move(path)) {
    inputFeed().recorder = this;
}

InputRecorder::~InputRecorder() {
    inputFeed().recorder = nullptr;
    end();
}

void InputRecorder::end() {
    // Without a written start there is nothing to close, and clearing the flag makes a second call
    // do nothing.
    if (open_)
        write({ScenarioCommand::Kind::Quit, 0, {}, 0, 0, 0, std::nullopt});
    open_ = false;
}

void InputRecorder::writeStart(const ScenarioStart& start,
                               const std::optional<std::filesystem::path>& level) {
    writeLine("# A recorded run: `tidyzoo --headless --script FILE` plays it again, frame for frame.\n");
    if (level)
        writeLine("# It was played on the level " + level->string() + ": replay it with the same --level.\n");
    writeLine(formatScenarioStart(start));
    open_ = true;
}

bool InputRecorder::beforeFrame(double now) {
    // If the input stops the run after 120 finished frames, the quit line carries frame 120, and
    // the destructor adds no other.
    if (recorded && !recorded->beforeFrame(now)) {
        end();
        return false;
    }
    return true;
}

void InputRecorder::afterFrame() {
    // What the recorded input lets go after this frame comes before the next one.
    ++frames_;
    if (recorded)
        recorded->afterFrame();
}

void InputRecorder::write(ScenarioCommand cmd) {
    // Replaces the caller's frame number, so a command passed on from a script gets the frame it
    // came before in this run.
    cmd.atFrame = frames_;
    writeLine(formatScenarioCommand(cmd) + "\n");
}

void InputRecorder::writeLine(const std::string& line) {
    if (failed_)
        return;
    // fputs may only fill the buffer, so a full disk can first show in the flush.
    if (std::fputs(line.c_str(), file_.get()) < 0 || std::fflush(file_.get()) != 0) {
        notice("tidyzoo: --record " + path_.string() +
               ": cannot write the recording: " + std::strerror(errno));
        failed_ = true;
    }
}

} // namespace tz
