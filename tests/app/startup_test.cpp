// The start-up path: the splash decides whether stored progress survives, loads the main level in the
// background and shows it after one frame plus 5 s, its loading bar filling meanwhile; the level's manager
// sets the coins and switches the visitors on 3 s after it starts. Through the engine, then through the built
// program for bad input.
#include "app/bot_player.h"
#include "app/game_run.h"
#include "app/run_setup.h"
#include "app/scenario_player.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/image.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"
#include "platform/text_label.h"
#include "platform/time_step.h"
#include "player/CameraController.h"
#include "player/PlayerManager.h"
#include "support/program.h"
#include "support/scene_fixture.h"
#include "tutorial/TutorialManager.h"
#include "visitors/CustomerPetrol.h"
#include "zoo/AnimalController.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace tz {
namespace {

namespace fs = std::filesystem;
using test::ProgramRun;
using test::runProgram;
using test::SceneFixture;
using test::TempFolder;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

/// Runs the active scene's frames until the active scene is `name`; returns the frames run (0: never).
int runUntilShown(Engine& engine, const std::string& name, int limit) {
    // The scene is checked after each frame, so the count includes the frame that brought it up. A
    // scene that is already active still costs one frame and gives 1, and a limit of 1 asks
    // whether the very next frame shows it.
    for (int frame = 1; frame <= limit; ++frame) {
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void.
        // The failure text is dereferenced only when the check fails, as gtest evaluates the
        // streamed part only then.
        EXPECT_EQ(engine.frame(kFixedStep), Engine::FrameResult::Ran) << *engine.failure();
        // Looked up again after every frame, since a frame may replace the active scene and a
        // pointer kept from before would point at the old one.
        const Scene* active = engine.scenes().active();
        if (active && active->name() == name)
            return frame;
    }
    // Zero cannot be mistaken for a frame number, because counting starts at 1.
    return 0;
}

// Keys come back in the order the store lists them. Comparing two of these lists therefore checks
// the order as well as the set of keys.
std::vector<std::string> storedKeys() {
    std::vector<std::string> keys;
    for (const PrefEntry& e : prefs().entries())
        keys.push_back(e.key);
    return keys;
}

// Each case stores some progress, runs the first frame of the splash and looks at what is left. A
// missing TutorialDone and a stored 0 must both wipe; 1 must keep everything.
TEST(Startup, SplashWipesTheStoredSettingsUnlessTheTutorialIsDone) {
    const struct {
        // nullopt leaves the key out of the store altogether, which is a different case from
        // storing 0.
        std::optional<int> tutorialDone;
        bool wiped;
    } cases[] = {{std::nullopt, true}, {0, true}, {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tutorialDone ? std::to_string(*c.tutorialDone) : "absent");
        // Built anew inside the loop, so a case sets up its own fixture before storing its keys,
        // and what the previous case wiped or kept is not carried along in f.
        SceneFixture f;
        prefs().setInt("TotalCoins", 5);
        prefs().setFloat("PlayerCurrentSpeed", 2.5f);
        prefs().setInt("Tile3_currPrice", 250);
        if (c.tutorialDone)
            prefs().setInt("TutorialDone", *c.tutorialDone);
        // Taken after TutorialDone is written and before the splash loads, so in the keeping case
        // the list has all four keys, TutorialDone among them.
        const std::vector<std::string> before = storedKeys();
        ASSERT_TRUE(scenes().load("splash").ok());
        // Loading the scene is not enough for this check: the splash starts in its first frame,
        // and the result is read after that.
        f.engine().frame(kFixedStep);
        if (c.wiped) {
            // The wipe takes TutorialDone too: in the case that stored 0, no key at all may
            // remain.
            EXPECT_THAT(storedKeys(), IsEmpty());
        } else {
            // The key list alone would miss a value that was reset in place, hence the look at the
            // coins as well.
            EXPECT_EQ(storedKeys(), before);
            EXPECT_EQ(prefs().getInt("TotalCoins"), 5);
        }
    }
}

// Base of the tests that begin with the splash loaded but no frame run yet, so the first frame a
// test runs is frame 1 in its counts.
class StartupRun : public testing::Test {
  protected:
    // The member f is constructed before this body runs, so the fixture is already up when
    // scenes() is called. A constructor cannot use ASSERT, so a failed load is reported without
    // stopping the test.
    StartupRun() {
        // With this set, a frame that has a load under way ends once the file is read. Frame
        // numbers in the tests then do not depend on how fast the disk or the loading thread is.
        scenes().finishLoadsBeforeNextFrame = true;
        EXPECT_TRUE(scenes().load("splash").ok());
    }
    SceneFixture f;
};

// Every flag is first set to the opposite of what the load must leave, so the test cannot pass on
// values the flags happened to have. No frame is run: the reset has to happen within the load
// itself.
TEST(RunFlags, TheProgramsLevelStartResetsTheOncePerRunFlags) {
    // Declared before the run setup, so it is destroyed after it, and the folder outlives the
    // engine that was given it.
    TempFolder data("tidyzoo-run-flags");
    Options options;
    options.dataDir = data.path();
    RunSetup s = prepareRun(options, std::nullopt);
    ASSERT_EQ(s.failure, 0);
    TutorialManager::isComplete = true;
    AnimalController::isPopTut = true;
    PlayerManager::isPopTut = true;
    CustomerPetrol::isTutPosSet = true;
    // The odd one out: this flag must come back as true, so it is spoiled with false.
    CameraController::isControll = false;
    ASSERT_TRUE(s.engine->scenes().load("splash").ok());
    EXPECT_FALSE(TutorialManager::isComplete);
    EXPECT_FALSE(AnimalController::isPopTut);
    EXPECT_FALSE(PlayerManager::isPopTut);
    EXPECT_FALSE(CustomerPetrol::isTutPosSet);
    EXPECT_TRUE(CameraController::isControll);
}

TEST_F(StartupRun, LevelIsShownOneFramePlusFiveSecondsAfterTheSplashStarts) {
    // Frame 1 starts the splash, frame 2 begins the load, 5 s (300 frames) later it may be shown.
    EXPECT_EQ(runUntilShown(f.engine(), "level2", 400), 302);
}

/// The splash's loading bar fill; valid while the splash is the active scene.
const Image& loadingBarFill() {
    // Nothing is checked for null here: the splash must be active and its fill object present. The
    // reference belongs to the splash and must not be read once the level has replaced it.
    return *scenes().active()->findById("splashBarFill")->getComponent<Image>();
}

TEST_F(StartupRun, LoadingBarFillsOverTheFiveSecondsAndIsFullWhenTheLevelIsShown) {
    // Headless, the level is read by the end of frame 2, which begins the load after the frame's ticks: from
    // frame 3 the bar shows the share of the 5 s passed since.
    const Image& fill = loadingBarFill();
    // Frames must be in rising order, because the loop below only runs forward. From frame 3 the
    // share is (frame - 2) / 300: frame 62 gives 60 / 300 = 0.2 and frame 152 gives 150 / 300 =
    // 0.5.
    const struct {
        int frame;
        float share;
    } cases[] = {{1, 0.0f}, {2, 0.0f}, {3, 1 / 300.0f}, {62, 0.2f}, {152, 0.5f}, {301, 299 / 300.0f}};
    // Kept across the cases, so each one runs only the frames still missing: from 3 to 62 that is
    // 59 more.
    int frame = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        for (; frame < c.frame; ++frame)
            f.engine().frame(kFixedStep);
        // One frame moves the bar by 1 / 300, about 0.0033, so this tolerance still catches a bar
        // that is a single frame early or late. The last read is after frame 301, while the splash
        // is still active.
        EXPECT_NEAR(fill.fillAmount, c.share, 1e-4f);
    }
    EXPECT_EQ(runUntilShown(f.engine(), "level2", 1), 1) << "frame 302 fills the bar and shows the level";
}

TEST_F(StartupRun, LoadingBarWaitsWhileTheLevelIsStillBeingRead) {
    // The level file is a pipe: reading it blocks until the test writes a level into it.
    const TempFolder dir("tidyzoo-slow-level");
    // Only the path is made here; the pipe itself comes from mkfifo. An ordinary file would be
    // read at once and leave no time in which the load is unfinished.
    const fs::path level = dir.path() / "level2.json";
    ASSERT_EQ(::mkfifo(level.c_str(), 0600), 0);
    scenes().setSceneFile("level2", level);
    // Undoes the constructor's setting. Left on, frame 2 would wait for a read that nothing feeds,
    // since the test writes only after its 120 frames, and the test would hang.
    scenes().finishLoadsBeforeNextFrame = false;
    const Image& fill = loadingBarFill();
    for (int frame = 1; frame <= 120; ++frame)
        f.engine().frame(kFixedStep);
    EXPECT_EQ(fill.fillAmount, 0.0f) << "2 s passed, but nothing of the level is read";

    // Opening a pipe for writing waits until a reader has it open. The temporary stream closes at
    // the end of the statement, which gives the reader its end of file, so the loader gets a
    // complete, empty level.
    std::ofstream(level) << R"({"objects": []})";
    scenes().finishLoadsBeforeNextFrame = true; // frame 121 ends once the level is read
    f.engine().frame(kFixedStep);
    // The read is complete at the end of frame 121, after that frame's ticks, so frame 122 is the
    // first whose tick can move the bar.
    f.engine().frame(kFixedStep);
    // The share is (122 - 2) / 300 = 0.4: time spent waiting for the file counts, and the bar does
    // not begin again from zero.
    EXPECT_NEAR(fill.fillAmount, (122 - 2) / 60.0f / 5.0f, 1e-4f) << "read: the bar catches up with the time";
}

TEST_F(StartupRun, LevelSetsTheCoinsAndSwitchesTheVisitorsOnThreeSecondsAfterItStarts) {
    ASSERT_NE(runUntilShown(f.engine(), "level2", 400), 0);
    // Fetched only now, because the active scene was the splash until the level was shown. The
    // object pointers below belong to this level.
    Scene& level = *scenes().active();
    GameObject* visitors = level.findById("customerController");
    GameObject* coinText = level.findById("coinCounterText");
    ASSERT_TRUE(visitors && coinText);
    EXPECT_FALSE(visitors->activeSelf());

    // The level's first frame, in which its manager starts: the stored coins and the text on
    // screen must both be set by the end of it.
    f.engine().frame(kFixedStep);
    EXPECT_EQ(prefs().getInt("TotalCoins"), 100000);
    EXPECT_EQ(coinText->getComponent<TextLabel>()->text, "100000");
    // The level's own clock after its first frame, the moment from which the 3 s are measured.
    const double startedAt = level.time();

    long activeFrom = 0;
    double before = 0.0, at = 0.0;
    // Zero in activeFrom means not switched on yet. The bound of 400 level frames ends the loop if
    // the visitors never appear, and the frame check below then fails with 0.
    while (!activeFrom && level.frameCount() < 400) {
        // Keeps the time of the frame before, so that before and at end up on either side of the
        // switch.
        before = level.time();
        f.engine().frame(kFixedStep);
        if (visitors->activeSelf()) {
            activeFrom = level.frameCount();
            at = level.time();
        }
    }
    // Started in the level's first frame; 3 s are 180 steps of 1/60 s.
    EXPECT_EQ(activeFrom, 1 + 180);
    // One frame earlier only 179 steps have passed, about 2.983 s, so the switch must not have
    // happened by then.
    EXPECT_LT(before - startedAt, 3.0);
    // Adding up 180 steps of 1/60 s may land a hair under 3, which the epsilon allows for.
    EXPECT_GE(at - startedAt + kTimeEpsilon, 3.0);
}

// --- the built program -------------------------------------------------------------------------------------

class Program : public testing::Test {
  protected:
    // A fatal failure in SetUp skips the test body. With an empty folder path the data paths would
    // turn relative and land in the working directory.
    void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

    /// A data folder that no run has used yet.
    fs::path dataDir() const { return dir_.path() / "data"; }
    /// $XDG_DATA_HOME of the runs: where a run keeps its data without --data-dir.
    fs::path defaultData() const { return dir_.path() / "xdg"; }

    /// Runs the program with exactly these arguments (no shell between), standard output and error to files.
    ProgramRun run(const std::vector<std::string>& args) const {
        // The variable is set for every run, so a run given no --data-dir still keeps its data
        // inside the test's temporary folder.
        return runProgram(args, dir_.path(), {.environment = {"XDG_DATA_HOME=" + defaultData().string()}});
    }

  private:
    // gtest builds a new fixture object for each test, so each test gets its own folder and finds
    // no data from another.
    TempFolder dir_{"tidyzoo-startup"};
};

// Every fixture named bad_*.json is tried, both as the level of a game run and with inspect. The
// two must print the same message that validating the file in this process gives.
TEST_F(Program, BadLevelFileStopsTheRunWithOneMessageBeforeAnythingRuns) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(TIDYZOO_TEST_FIXTURES))
        if (e.path().filename().string().starts_with("bad_") && e.path().extension() == ".json")
            files.push_back(e.path());
    // Without this, a wrong fixtures path or a renamed set of files would let the test pass with
    // nothing tried.
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        SceneManager manager(scenesFolder());
        manager.setSceneFile("level2", file);
        // The expected text comes from the validator, not from a copy kept here, so rewording a
        // message needs no change in this test.
        const auto expected = manager.validate("level2");
        ASSERT_FALSE(expected.ok());

        const ProgramRun game = run({"--headless", "--seconds", "1", "--seed", "1", "--data-dir",
                                     dataDir().string(), "--level", file.string()});
        EXPECT_EQ(game.status, 2);
        EXPECT_THAT(game.out, IsEmpty());
        EXPECT_EQ(game.err, expected.error() + "\n");
        // The level has to be checked before the data folder is created. The folder is shared by
        // the loop, so once one file causes it to be made, the files after it fail here too.
        EXPECT_FALSE(fs::exists(dataDir())) << "the run touched its data folder";

        const ProgramRun inspect = run({"inspect", "--level", file.string()});
        EXPECT_EQ(inspect.status, 2);
        EXPECT_THAT(inspect.out, IsEmpty());
        EXPECT_EQ(inspect.err, expected.error() + "\n");
    }
}

TEST_F(Program, BadScriptLineStopsTheRunNamingFileAndLine) {
    const std::string script = (fs::path(TIDYZOO_TEST_FIXTURES) / "bad_script.txt").string();
    const ProgramRun r =
        run({"--headless", "--seed", "1", "--data-dir", dataDir().string(), "--script", script});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.out, IsEmpty());
    EXPECT_THAT(r.err, StartsWith(script + ":3: "));
    // A single line break means a single message: the run stops at the first bad line and adds
    // nothing after it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(dataDir()));
}

TEST_F(Program, AScriptThatEndsWithAWaitRunsUntilTheWaitIsOver) {
    // The splash takes one frame plus 5 s; a run that stopped at the last command would never show the level,
    // whose start stores the coins.
    const fs::path script = dataDir().parent_path() / "wait.txt";
    // The temporary stream is closed at the end of the statement, so the script is fully written
    // before the program opens it.
    std::ofstream(script) << "wait 6\n";
    ASSERT_EQ(
        run({"--headless", "--seed", "1", "--data-dir", dataDir().string(), "--script", script.string()})
            .status,
        0);
    // A second process reads the store, so the coins must have been saved to disk and not just
    // held by the first run.
    const ProgramRun listed = run({"prefs", "list", "--data-dir", dataDir().string()});
    EXPECT_THAT(listed.out, HasSubstr("TotalCoins\tint\t100000"));
}

TEST_F(Program, LogStampsSnapshotsAndPrefsListingsShareTheLevelClock) {
    // The level shows 5 s into the run: stamps on the program's clock would read 6 and more.
    const fs::path script = dataDir().parent_path() / "clock.txt";
    const fs::path snapshot = dataDir().parent_path() / "snapshot.json";
    std::ofstream(script) << "wait 6\ntap 270 800\nwait 0.5\nprefs\nwait 0.5\nprefs\nsnapshot "
                          << snapshot.string() << "\n";
    const ProgramRun r = run({"--headless", "--seed", "1", "--timestamps", "--data-dir", dataDir().string(),
                              "--script", script.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    double stamp = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str(), "[%lf] Get mouse button down", &stamp), 1) << r.out;
    // The level appears after 302 frames, about 5.03 s, and the tap comes at about 6 s, so its
    // stamp on the level clock is near 1.
    EXPECT_GT(stamp, 0.5);
    EXPECT_LT(stamp, 1.5);
    const std::string first = "--- prefs (" + script.string() + ":4), level time ";
    const std::string second = "--- prefs (" + script.string() + ":6), level time ";
    ASSERT_THAT(r.err, HasSubstr(first));
    ASSERT_THAT(r.err, HasSubstr(second));
    // stod reads the number right after the searched text and ignores what follows it. The checks
    // above make sure find does not return npos.
    const double firstTime = std::stod(r.err.substr(r.err.find(first) + first.size()));
    const double secondTime = std::stod(r.err.substr(r.err.find(second) + second.size()));
    // The tolerance of 0.05 s is three frames, enough for a wait that ends on a frame boundary and
    // far below the 0.5 s being measured.
    EXPECT_NEAR(firstTime, stamp + 0.5, 0.05);
    EXPECT_NEAR(secondTime, firstTime + 0.5, 0.05);
    size_t ends = 0;
    for (size_t at = r.err.find("--- end of prefs\n"); at != std::string::npos;
         at = r.err.find("--- end of prefs\n", at + 1))
        ++ends;
    EXPECT_EQ(ends, 2u) << r.err;
    const std::string snap = test::readFile(snapshot);
    // The search text is seven characters long, which is why the number is read from at + 7.
    const auto at = snap.find("\"time\":");
    ASSERT_NE(at, std::string::npos);
    // No wait stands between the second prefs and the snapshot, so both must show the same level
    // time.
    EXPECT_NEAR(std::stod(snap.substr(at + 7)), secondTime, 0.05);
}

// Every case must end with status 2, empty standard output and exactly the given message, and must
// leave the default data folder with the same files and the same bytes in the settings.
TEST_F(Program, WrongInputStopsTheRunWithOneMessageAndChangesNothingStored) {
    const std::string folder = TIDYZOO_TEST_FIXTURES;
    const std::string help = "\nRun 'tidyzoo --help' for the options.";
    const std::string usage =
        "\nusage: tidyzoo prefs list | get KEY | set KEY int|float VALUE | wipe [--data-dir DIR]";
    const std::string seconds =
        "tidyzoo: --seconds: expected a number of seconds above 0 and at most 1000000, got ";
    const std::string seed = "tidyzoo: --seed: expected a whole number from 0 to 18446744073709551615, got ";
    const std::string size = "tidyzoo: --size: expected WxH in pixels (16 to 8192 each), got ";
    const std::string frames =
        "tidyzoo: --bench-frames: expected a whole number of frames from 1 to 100000, got ";
    const fs::path scratch = dataDir().parent_path();
    // Writes one input file and returns its path as text, ready for an argument or a message.
    // Binary mode keeps the bytes as given.
    const auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(scratch / name, std::ios::binary) << bytes;
        return (scratch / name).string();
    };
    // The length is passed explicitly because the text ends in zero bytes, which a plain C string
    // would drop.
    const std::string binaryScript = write("binary.txt", std::string("\x89PNG\r\n\x1a\n\0\0", 10));
    const std::string longWait = write("long-wait.txt", "wait 6\nwait 1e7\n");
    // The text before the first of the repeated brackets is 37 characters long and already opens
    // three levels. Bracket n is at column 37 + n and depth 3 + n, so depth 257, the first beyond
    // 256, is reached with n = 254 at column 291.
    const std::string deepLevel =
        write("deep.json", R"({"objects": [{"id": "a", "position": )" + std::string(100000, '[') + "}]}");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--seconds"}, "tidyzoo: --seconds: 1 required S missing" + help},
        {{"--seconds", "nan"}, seconds + "'nan'"},
        {{"--seconds", "abc"}, seconds + "'abc'"},
        {{"--seconds", "0"}, seconds + "'0'"},
        {{"--seconds", "-1"}, seconds + "'-1'"},
        {{"--seconds", "inf"}, seconds + "'inf'"},
        {{"--seconds", "1e300"}, seconds + "'1e300'"},
        {{"--seconds", "1", "--seed", "-1"}, seed + "'-1'"},
        {{"--seconds", "1", "--seed", "1.5"}, seed + "'1.5'"},
        {{"--seconds", "1", "--seed", "18446744073709551616"}, seed + "'18446744073709551616'"},
        {{"--seconds", "1", "--seed", ""}, seed + "''"},
        {{"--seconds", "1", "--seed"}, "tidyzoo: --seed: 1 required N missing" + help},
        {{"--seconds", "1", "--level", ""}, "tidyzoo: --level: expected a level file, got ''"},
        {{"--seconds", "1", "--script", ""}, "tidyzoo: --script: expected a scenario script, got ''"},
        {{"--seconds", "1", "--size", "4294967836x960"}, size + "'4294967836x960'"},
        {{"--seconds", "1", "--size", "15x960"}, size + "'15x960'"},
        {{"--seconds", "1", "--size", "540x"}, size + "'540x'"},
        {{"--seconds", "1", "--size", "nanxnan"}, size + "'nanxnan'"},
        {{"--bench-frames", "0"}, frames + "'0'"},
        {{"--bench-frames", "100001"}, frames + "'100001'"},
        {{"--bench-frames", "nan"}, frames + "'nan'"},
        {{"--seconds", "1", "--bogus"}, "tidyzoo: The following argument was not expected: --bogus" + help},
        {{"--seconds", "1", "--level", folder}, folder + ": a folder, not a level file"},
        {{"--seconds", "1", "--level", folder + "/none.json"},
         folder + "/none.json: cannot open the level file"},
        {{"--seconds", "1", "--level", deepLevel},
         deepLevel + ": line 1, column 291: arrays and objects nested deeper than 256 levels"},
        {{"--seconds", "1", "--script", folder}, folder + ": a folder, not a scenario script"},
        {{"--seconds", "1", "--script", binaryScript}, binaryScript + ":1: unknown command '\\x89PNG'"},
        {{"--script", longWait}, longWait + ":2: usage: wait SECONDS (a number from 0 to 1000000)"},
        {{"--seconds", "1", "--data-dir", ""}, "tidyzoo: --data-dir: expected a folder, got ''"},
        {{"--seconds", "1", "--bot", "--script", folder + "/bot_drives.txt"},
         folder +
             "/bot_drives.txt:3: with --bot a script only watches (wait, prefs, snapshot, screenshot, quit); "
             "the bot drives the keeper"},
        {{"inspect", "--level", ""}, "tidyzoo: --level: expected a level file, got ''"},
        {{"inspect", "--json", "extra"}, "tidyzoo: The following argument was not expected: extra" + help},
        {{"prefs"}, "tidyzoo: action is required" + help},
        {{"prefs", "frob"}, "tidyzoo: action: frob not in {list,get,set,wipe}" + help},
        {{"prefs", "list", "extra"}, "tidyzoo prefs: wrong number of arguments for 'list'" + usage},
        {{"prefs", "get"}, "tidyzoo prefs: wrong number of arguments for 'get'" + usage},
        {{"prefs", "set", "TotalCoins", "int"}, "tidyzoo prefs: wrong number of arguments for 'set'" + usage},
        {{"prefs", "set", "TotalCoins", "int", "abc"},
         "tidyzoo prefs: 'abc' is not a 32-bit integer" + usage},
        {{"prefs", "set", "TotalCoins", "int", "2147483648"},
         "tidyzoo prefs: '2147483648' is not a 32-bit integer" + usage},
        {{"prefs", "set", "TotalCoins", "int", "1.5"},
         "tidyzoo prefs: '1.5' is not a 32-bit integer" + usage},
        {{"prefs", "set", "Speed", "float", "nan"}, "tidyzoo prefs: 'nan' is not a number" + usage},
        {{"prefs", "set", "Speed", "float", "-inf"},
         "tidyzoo: The following argument was not expected: -inf" + help},
        {{"prefs", "set", "Speed", "float", "1e39"}, "tidyzoo prefs: '1e39' is not a number" + usage},
        {{"prefs", "set", "Speed", "bool", "1"},
         "tidyzoo prefs: the kind must be int or float, not 'bool'" + usage},
        {{"prefs", "wipe", "--data-dir"}, "tidyzoo: --data-dir: 1 required DIR missing" + help},
    };
    // What every run must leave as it was: the stored settings of the default data folder.
    const fs::path stored = defaultData() / "tidyzoo" / "settings.db";
    {
        // The inner block closes the store before its bytes are read below, so later writes by
        // this process cannot be taken for changes made by a run.
        Result<std::unique_ptr<Prefs>> made = Prefs::open(stored);
        ASSERT_TRUE(made.ok()) << made.error();
        made.value()->setInt("TutorialDone", 1);
        // The rejected "set TotalCoins" cases aim at this key, so a value stored in spite of the
        // error would change the bytes.
        made.value()->setInt("TotalCoins", 1234);
    }
    const std::string bytes = test::readFile(stored);
    const auto names = [&] {
        std::vector<std::string> found;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(defaultData()))
            found.push_back(e.path().string());
        // Directory iteration has no fixed order; without sorting, two equal listings could
        // compare as different.
        std::sort(found.begin(), found.end());
        return found;
    };
    const std::vector<std::string> files = names();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<std::string> args = c.args;
        // Game runs get --headless put in front so that they need no display. The inspect and
        // prefs commands must keep their name as the first argument.
        if (args[0] != "inspect" && args[0] != "prefs")
            args.insert(args.begin(), "--headless");
        const ProgramRun r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_THAT(r.out, IsEmpty());
        EXPECT_EQ(r.err, c.message + "\n");
        EXPECT_EQ(names(), files) << "the run made or removed files in the data folder";
        // Compared inside EXPECT_TRUE so that a failure prints the short message and not two
        // copies of a binary file.
        EXPECT_TRUE(test::readFile(stored) == bytes) << "the run changed the stored settings";
    }
}

// A wrong name is found only when its line is played, since it depends on the objects in the level
// then. Unlike a malformed script, it leaves the exit status at 0.
TEST_F(Program, AScriptNamingNoObjectOfTheLevelSaysSoAtItsLineAndGoesOn) {
    const fs::path script = dataDir().parent_path() / "names.txt";
    // The wait carries the run past the splash, so the names are looked up in the level.
    std::ofstream(script) << "wait 6\nwalk_to Nobody\nclick Nobody\nclick HelperBuy1\n";
    const ProgramRun r =
        run({"--headless", "--seed", "1", "--data-dir", dataDir().string(), "--script", script.string()});
    EXPECT_EQ(r.status, 0);
    const std::string at = script.string() + ":";
    EXPECT_EQ(r.err, at + "2: walk_to: no active object named 'Nobody'\n" + at +
                         "3: click Nobody: no shown, interactable button on an object of that name\n" + at +
                         "4: click HelperBuy1: no shown, interactable button on an object of that name\n");
}

} // namespace
} // namespace tz
