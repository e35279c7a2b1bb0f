/*
 * Prepares all a run needs before its first frame: the scenes, the settings store, the seed, the
 * engine and whatever supplies the input. prepareRun goes from checks to side effects and returns
 * early with a failure status when a step goes wrong, before any engine exists. The input sources
 * are then nested: the checker around the recorder, the recorder around the bot or script player.
 * played and frameInput pick the right layer of that nest, and endStatus turns the finished run
 * into an exit status.
 */
#include "app/run_setup.h"

#include "app/bot_player.h"
#include "app/input_recorder.h"
#include "app/scenario_player.h"
#include "app/script_start.h"
#include "app/watched_bot.h"
#include "frame/RunFlags.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/scene_manager.h"

#include <chrono>
#include <cstdlib>

namespace tz {
namespace {

// How long the start waits for another program that holds the settings file locked (a tool, a backup)
// before it plays without it.
constexpr std::chrono::seconds kSettingsLockWait{2};

} // namespace

// Tries the environment variable first, then the installed layout, then the folder fixed at build
// time. An empty variable counts as unset.
std::filesystem::path scenesFolder() {
    if (const char* assets = std::getenv("TIDYZOO_ASSETS"); assets && *assets)
        return std::filesystem::path(assets) / "scenes";
    // An installed program (`make install`) finds its assets beside it: PREFIX/bin/tidyzoo and
    // PREFIX/share/tidyzoo/assets. A program run from its build folder uses the checkout's.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        // Two steps up strip the program's name and its bin folder: /usr/bin/tidyzoo gives /usr.
        std::filesystem::path installed = program.parent_path().parent_path() / "share/tidyzoo/assets/scenes";
        // With the error argument a folder that is not there gives false instead of an exception,
        // and the search goes on.
        if (std::filesystem::is_directory(installed, error))
            return installed;
    }
    return std::filesystem::path(TIDYZOO_ASSETS_DIR) / "scenes";
}

RunSetup::RunSetup() = default;
RunSetup::RunSetup(RunSetup&&) noexcept = default;
RunSetup::~RunSetup() = default;

// A failure is 2 for a bad level, script or recording and 1 for a store that cannot be opened.
// Callers must look at it first, since the engine is still null then.
RunSetup prepareRun(const Options& options, std::optional<ScenarioScript> script) {
    RunSetup s;
    auto manager = std::make_unique<SceneManager>(scenesFolder());
    manager->onActivating = [](Scene&) { resetOncePerRunFlags(); };
    if (options.level)
        manager->setSceneFile("level2", *options.level);
    // Runs after the level has been replaced, so that it is the user's file that gets validated,
    // before play starts.
    for (const char* name : {"splash", "level2"}) {
        if (auto ok = manager->validate(name); !ok) {
            notice(ok.error());
            s.failure = 2;
            return s;
        }
    }
    // The bot and a script may run together, but not when the script has a command that drives the
    // game itself.
    if (script && options.bot) {
        if (auto driving = firstDrivingCommand(*script)) {
            notice(*driving);
            s.failure = 2;
            return s;
        }
    }
    // Made before the store is opened, so that a recording that cannot be written leaves everything as it
    // was.
    if (options.record) {
        std::vector<std::filesystem::path> kept{settingsFile(options.dataDir)};
        for (const auto& file : {options.script, options.level})
            if (file)
                kept.push_back(*file);
        auto recorder = InputRecorder::create(*options.record, kept);
        if (!recorder) {
            notice("tidyzoo: " + recorder.error());
            s.failure = 2;
            return s;
        }
        s.recorder = std::move(*recorder);
    }
    auto store =
        Prefs::open(settingsFile(options.dataDir), kSettingsLockWait, Prefs::WhenLocked::PlayFromMemory);
    if (!store) {
        notice("tidyzoo: " + store.error());
        s.failure = 1;
        return s;
    }
    // Comes before startOfRun, which reads the store for the recording and so finds it as the
    // script's start left it.
    if (script) {
        if (auto started = startStore(**store, *script, options.dataDir); !started) {
            notice(started.error());
            s.failure = 2;
            return s;
        }
    }
    std::uint64_t seed = 0;
    if (options.seed) {
        seed = *options.seed;
    } else {
        // A seed from the clock is printed, so that the run can be repeated with --seed.
        seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
        notice("tidyzoo: seed " + std::to_string(seed));
    }
    // Has to happen while the store is still held here; it is moved into the engine below.
    if (s.recorder) {
        auto start = startOfRun(seed, {options.width, options.height}, **store);
        if (!start) {
            notice("tidyzoo: --record " + options.record->string() + ": " + start.error());
            s.failure = 2;
            return s;
        }
        s.recorder->writeStart(*start, options.level);
    }
    // Asked before the script is moved into its player.
    s.fixedSteps = options.record || (script && script->countsFrames());
    s.engine = std::make_unique<Engine>(std::move(*store), seed, std::move(manager));
    s.engine->setDataFolder(options.dataDir);
    if (script)
        s.player = std::make_unique<ScenarioPlayer>(std::move(*script));
    if (options.bot)
        s.bot = std::make_unique<BotPlayer>();
    // The watched bot refers to objects held on the heap by s, so their addresses stay good when s
    // is moved out to the caller.
    if (s.bot && s.player)
        s.watchedBot = std::make_unique<WatchedBot>(*s.bot, *s.player);
    // With neither a bot nor a script this is null.
    if (s.recorder)
        s.recorder->recorded = s.played();
    // frameInput runs while the checker is still unset, so it yields the recorder or the played
    // input, which the new checker then wraps.
    if (options.checkInvariants) // around whatever drives the frames
        s.checker = std::make_unique<InvariantChecker>(s.frameInput(), [] { return scenes().active(); });
    setScreen({options.width, options.height});
    setLogTimestamps(options.timestamps);
    return s;
}

// The watched bot stands for both the bot and the script, so it is asked for first. Null means
// nothing but live input.
FrameInput* RunSetup::played() const {
    if (watchedBot)
        return watchedBot.get();
    if (bot)
        return bot.get();
    return player.get();
}

// Returns the outermost layer. With a recorder and no checker that is the recorder, which reaches
// the played input through its own pointer.
FrameInput* RunSetup::frameInput() const {
    if (checker)
        return checker.get();
    return recorder ? recorder.get() : played();
}

// Needs the engine when there is a checker, so it is only for a run that was prepared without
// failure.
int RunSetup::endStatus() const {
    const bool recordingFailed = recorder && recorder->failed();
    if (!checker)
        return recordingFailed ? 1 : 0;
    // The checker is told of the end before it is asked for its verdict, so that a break found at
    // that point still counts.
    checker->runEnded(engine->elapsed());
    return checker->broken() || recordingFailed ? 1 : 0;
}

} // namespace tz
