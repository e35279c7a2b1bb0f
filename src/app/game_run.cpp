#include "app/game_run.h"

#include "app/scenario_player.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"
#include "platform/time_step.h"

#include <chrono>
#include <cstdlib>

namespace tz {

std::filesystem::path scenesFolder() {
    if (const char* assets = std::getenv("TIDYZOO_ASSETS"); assets && *assets)
        return std::filesystem::path(assets) / "scenes";
    return std::filesystem::path(TIDYZOO_ASSETS_DIR) / "scenes";
}

namespace {

/// Everything a run needs before its first frame; a bad level or script stops it here, before anything runs.
struct Setup {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<ScenarioPlayer> player;
    int failure = 0;
};

Setup prepare(const Options& options) {
    Setup s;
    auto manager = std::make_unique<SceneManager>(scenesFolder());
    if (options.level) manager->setSceneFile("level2", *options.level);
    for (const char* name : {"splash", "level2"}) {
        if (auto ok = manager->validate(name); !ok) {
            notice(ok.error());
            s.failure = 2;
            return s;
        }
    }
    if (options.script) {
        auto script = readScenarioScript(*options.script);
        if (!script) {
            notice(script.error());
            s.failure = 2;
            return s;
        }
        s.player = std::make_unique<ScenarioPlayer>(std::move(*script));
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
    setScreen({options.width, options.height});
    setLogTimestamps(options.timestamps);
    return s;
}

int runHeadless(const Options& options) {
    if (!options.seconds && !options.script) {
        notice("tidyzoo: --headless needs --seconds or --script, or it would never stop");
        return 2;
    }
    Setup s = prepare(options);
    if (s.failure) return s.failure;
    SceneManager& manager = s.engine->scenes();
    manager.finishLoadsBeforeNextFrame = true;
    if (auto ok = manager.load("splash"); !ok) {
        notice(ok.error());
        return 2;
    }
    if (s.player) s.player->screenHeight = options.height;

    double elapsed = 0.0;
    for (;;) {
        if (options.seconds && elapsed + kTimeEpsilon >= *options.seconds) break;
        if (s.player) {
            s.player->beforeFrame(manager, elapsed);
            if (s.player->quitRequested()) break;
            if (!options.seconds && s.player->finished()) break;
        }
        setLogClock(elapsed + kFixedStep);
        manager.frame(kFixedStep);
        elapsed += kFixedStep;
        s.engine->prefs().flush();
        if (s.player) s.player->afterFrame();
        input().endFrame();
        if (manager.failure()) {
            notice(*manager.failure());
            return 2;
        }
    }
    s.engine->prefs().flush();
    return 0;
}

} // namespace

int runGame(const Options& options) {
    if (options.bot) {
        notice("tidyzoo: --bot, the built-in player, is not part of this build yet");
        return 2;
    }
    if (!options.headless) {
        notice("tidyzoo: the window is not part of this build yet; use --headless");
        return 2;
    }
    return runHeadless(options);
}

} // namespace tz
