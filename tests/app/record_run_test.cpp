// `--record` through the built program. A scripted run of the window on a private X server, recorded, plays
// again headless into an empty data folder to the same console log, the same stored settings and the same
// snapshot, byte for byte. A recording that cannot be written, and a replay whose start the options or the
// data folder contradict, stop the run before it changes anything.
#include "support/program.h"
#include "support/xvfb.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tz {
namespace {

namespace fs = std::filesystem;
using test::ProgramRun;
using test::ProgramSetUp;
using test::readFile;
using test::runProgram;
using testing::HasSubstr;

/// Far beyond any run here, even a sanitized one on a busy machine; a run that never ends is killed then.
constexpr std::chrono::seconds kRunLimit{240};

/// Runs the program in `folder` (made if need be): the script's relative files are written there.
ProgramRun runIn(const fs::path& folder, const std::vector<std::string>& args, ProgramSetUp setUp = {}) {
    fs::create_directories(folder);
    setUp.inChild = [folder] { return ::chdir(folder.c_str()) == 0; };
    if (!setUp.killAfter)
        setUp.killAfter = kRunLimit;
    return runProgram(args, folder, setUp);
}

/// `prefs list` of the data folder in `folder`.
std::string storedIn(const fs::path& folder) {
    return runIn(folder, {"prefs", "list", "--data-dir", "data"}).out;
}

using RecordOnXvfb = test::OnXvfb;

TEST_F(RecordOnXvfb, AWindowRunRecordedPlaysAgainHeadlessToTheSameLogSettingsAndSnapshot) {
    const fs::path played = file("played"), replayed = file("replayed");
    // A finished tutorial, so that the recording's start holds a setting and the run can buy.
    ASSERT_EQ(runIn(played, {"prefs", "set", "TutorialDone", "int", "1", "--data-dir", "data"}).status, 0);
    // The player's ways in: a tap, a drag of the floating joystick, a held steering key (which the window's
    // keys turn into the joystick), the screenshot key, and a walk that stands on the first cage's tile.
    std::ofstream(played / "play.txt") << "wait 5.5\n"
                                       << "tap 135 400\n"
                                       << "pointer_down 135 300\n"
                                       << "wait 0.2\n"
                                       << "pointer_move 135 200\n"
                                       << "wait 0.8\n"
                                       << "pointer_up 135 200\n"
                                       << "key_down d\n"
                                       << "wait 0.5\n"
                                       << "key_up d\n"
                                       << "key space\n"
                                       << "walk_to Cage1\n"
                                       << "prefs\n"
                                       << "snapshot final.json\n";
    const ProgramRun window = runIn(played,
                                    {"--seed", "1", "--size", "270x480", "--data-dir", "data", "--script",
                                     "play.txt", "--record", "recording.txt"},
                                    onTheServer(kRunLimit));
    ASSERT_EQ(window.status, 0) << window.err;
    const std::string recording = readFile(played / "recording.txt");
    EXPECT_THAT(recording, HasSubstr("\nsetting TutorialDone int 1\n"));
    EXPECT_THAT(recording, HasSubstr(" key_down d\n"));

    // Recorded again, the replay feeds the game the same changes at the same frames.
    const ProgramRun replay = runIn(replayed, {"--headless", "--data-dir", "data", "--script",
                                               (played / "recording.txt").string(), "--record", "again.txt"});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(readFile(replayed / "again.txt"), recording);
    // The window writes nothing of its own on standard output: the whole console log compares.
    EXPECT_FALSE(window.out.empty());
    EXPECT_EQ(replay.out, window.out);
    const std::string stored = storedIn(played);
    EXPECT_THAT(stored, HasSubstr("Cage1_currPrice")) << "the walk paid nothing onto the first cage's tile";
    EXPECT_EQ(storedIn(replayed), stored);
    const std::string snapshot = readFile(played / "final.json");
    EXPECT_FALSE(snapshot.empty()) << window.err;
    EXPECT_EQ(readFile(replayed / "final.json"), snapshot);
}

class RecordRun : public testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
    fs::path file(std::string_view name) const { return dir_.path() / name; }

  private:
    test::TempFolder dir_{"tidyzoo-record"};
};

TEST_F(RecordRun, ARecordingThatCannotBeWrittenStopsTheRunBeforeItTouchesAnything) {
    const std::string script = "wait 1\n";
    std::ofstream(file("play.txt")) << script;
    fs::create_directories(file("folder"));
    const struct {
        fs::path record;
        const char* fault;
    } cases[] = {
        {file("folder"), "a folder"},
        {file("missing") / "recording.txt", "No such file or directory"},
        {file("play.txt"), "the recording would overwrite it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        const ProgramRun r = runIn(file(""), {"--headless", "--seed", "1", "--data-dir", "data", "--script",
                                              "play.txt", "--record", c.record.string()});
        EXPECT_EQ(r.status, 2);
        EXPECT_THAT(r.err, HasSubstr("--record " + c.record.string() + ": "));
        EXPECT_THAT(r.err, HasSubstr(c.fault));
        EXPECT_FALSE(fs::exists(file("data"))) << "the run opened its data folder";
        EXPECT_EQ(readFile(file("play.txt")), script);
    }
}

TEST_F(RecordRun, ARecordingThatFailsLaterIsSaidOnceAndTheRunPlaysOnToItsEnd) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full, which takes no writes";
    const ProgramRun r = runIn(file(""), {"--headless", "--seed", "1", "--seconds", "6", "--data-dir", "data",
                                          "--record", "/dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("--record /dev/full: cannot write the recording: "));
    EXPECT_EQ(r.err.find("--record"), r.err.rfind("--record")) << r.err;
    EXPECT_THAT(storedIn(file("")), HasSubstr("TotalCoins")) << "the run did not play on";
}

TEST_F(RecordRun, AReplayWhoseStartTheOptionsOrTheDataFolderContradictDoesNotRun) {
    std::ofstream(file("recording.txt")) << "seed 7\n"
                                         << "size 270 480\n"
                                         << "settings 1\n"
                                         << "setting TutorialDone int 1\n"
                                         << "at 60 quit\n";
    ASSERT_EQ(runIn(file(""), {"prefs", "set", "TotalCoins", "int", "5", "--data-dir", "stored"}).status, 0);
    const std::string stored = runIn(file(""), {"prefs", "list", "--data-dir", "stored"}).out;
    const struct {
        std::vector<std::string> options;
        const char* fault;
    } cases[] = {
        {{"--seed", "8", "--data-dir", "empty"},
         "recording.txt:1: the script starts from seed 7, --seed says 8"},
        {{"--size", "540x960", "--data-dir", "empty"},
         "recording.txt:2: the script starts on a 270x480 screen, --size says 540x960"},
        {{"--data-dir", "stored"},
         "recording.txt:3: the script starts from other stored settings than the data "
         "folder stored holds: TotalCoins is stored (int 5), the recording has none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        std::vector<std::string> args{"--headless", "--script", "recording.txt"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProgramRun r = runIn(file(""), args);
        EXPECT_EQ(r.status, 2);
        EXPECT_THAT(r.err, HasSubstr(c.fault));
        EXPECT_FALSE(fs::exists(file("empty")));
        EXPECT_EQ(runIn(file(""), {"prefs", "list", "--data-dir", "stored"}).out, stored);
    }
}

} // namespace
} // namespace tz
