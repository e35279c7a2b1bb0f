#include "app/run_setup.h"

#include "app/bot_player.h"
#include "app/scenario_player.h"
#include "app/watched_bot.h"
#include "frame/RunFlags.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/scene_manager.h"

#include <chrono>
#include <cstdlib>

namespace tz {

std::filesystem::path scenesFolder() {
    if (const char* assets = std::getenv("TIDYZOO_ASSETS"); assets && *assets)
        return std::filesystem::path(assets) / "scenes";
    // An installed program (`make install`) finds its assets beside it: PREFIX/bin/tidyzoo and
    // PREFIX/share/tidyzoo/assets. A program run from its build folder uses the checkout's.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        std::filesystem::path installed = program.parent_path().parent_path() / "share/tidyzoo/assets/scenes";
        if (std::filesystem::is_directory(installed, error))
            return installed;
    }
    return std::filesystem::path(TIDYZOO_ASSETS_DIR) / "scenes";
}

RunSetup prepareRun(const Options& options) {
    RunSetup s;
    auto manager = std::make_unique<SceneManager>(scenesFolder());
    manager->onActivating = [](Scene&) { resetOncePerRunFlags(); };
    if (options.level)
        manager->setSceneFile("level2", *options.level);
    for (const char* name : {"splash", "level2"}) {
        if (auto ok = manager->validate(name); !ok) {
            notice(ok.error());
            s.failure = 2;
            return s;
        }
    }
    std::unique_ptr<ScenarioPlayer> player;
    if (options.script) {
        auto script = readScenarioScript(*options.script);
        if (!script) {
            notice(script.error());
            s.failure = 2;
            return s;
        }
        if (options.bot) {
            if (auto driving = firstDrivingCommand(*script)) {
                notice(*driving);
                s.failure = 2;
                return s;
            }
        }
        player = std::make_unique<ScenarioPlayer>(std::move(*script));
    }
    auto store = Prefs::open(settingsFile(options.dataDir));
    if (!store) {
        notice("tidyzoo: " + store.error());
        s.failure = 1;
        return s;
    }
    std::uint64_t seed = 0;
    if (options.seed) {
        seed = *options.seed;
    } else {
        seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
        notice("tidyzoo: seed " + std::to_string(seed));
    }
    s.engine = std::make_unique<Engine>(std::move(*store), seed, std::move(manager));
    s.engine->setDataFolder(options.dataDir);
    s.player = std::move(player);
    if (options.bot)
        s.bot = std::make_unique<BotPlayer>();
    if (s.bot && s.player)
        s.watchedBot = std::make_unique<WatchedBot>(*s.bot, *s.player);
    if (options.checkInvariants)
        s.checker = std::make_unique<InvariantChecker>(s.drivingInput(), [] { return scenes().active(); });
    setScreen({options.width, options.height});
    setLogTimestamps(options.timestamps);
    return s;
}

FrameInput* RunSetup::frameInput() const {
    if (checker)
        return checker.get();
    return drivingInput();
}

int RunSetup::endStatus() const {
    if (!checker)
        return 0;
    checker->runEnded(engine->elapsed());
    return checker->broken() ? 1 : 0;
}

FrameInput* RunSetup::drivingInput() const {
    if (watchedBot)
        return watchedBot.get();
    if (bot)
        return bot.get();
    return player.get();
}

} // namespace tz
