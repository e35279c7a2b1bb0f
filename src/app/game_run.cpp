#include "app/game_run.h"

#include "app/scenario_player.h"
#include "platform/button.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"
#include "platform/time_step.h"
#include "render/headless_context.h"
#include "render/image_file.h"
#include "render/renderer.h"
#include "render/scene_view.h"
#include "render/window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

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
    if (options.level)
        manager->setSceneFile("level2", *options.level);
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

/// Off-screen pictures for a headless run, made on first use so that runs without pictures need no GL.
class HeadlessPictures {
  public:
    /// `samples`: multisampling of the pictures (smooth edges; costs time on a software rasteriser).
    HeadlessPictures(int width, int height, int samples)
        : width_(width), height_(height), samples_(samples) {}
    ~HeadlessPictures() { renderer_.reset(); }

    /// Renders the scene's current frame; false (with a message) when no off-screen GL can be had.
    bool render(const Scene& scene) {
        if (!ready())
            return false;
        context_->makeCurrent();
        renderer_->draw(describeFrame(scene, width_, height_), width_, height_);
        renderer_->finish();
        return true;
    }

    void write(const Scene& scene, const std::string& file) {
        if (!render(scene))
            return;
        const std::vector<std::uint8_t> pixels = context_->readPixels();
        const std::filesystem::path path(file);
        std::error_code ignored;
        if (path.has_parent_path())
            std::filesystem::create_directories(path.parent_path(), ignored);
        if (auto ok = writeImage(path, width_, height_, pixels); !ok)
            notice("screenshot " + file + ": " + ok.error());
    }

  private:
    bool ready() {
        if (renderer_)
            return true;
        if (failed_)
            return false;
        auto context = HeadlessContext::create(width_, height_, {false, samples_});
        if (!context) {
            notice("tidyzoo: no off-screen rendering: " + context.error());
            failed_ = true;
            return false;
        }
        context_.emplace(std::move(*context));
        auto renderer = Renderer::create();
        if (!renderer) {
            notice("tidyzoo: no renderer: " + renderer.error());
            failed_ = true;
            return false;
        }
        renderer_.emplace(std::move(*renderer));
        return true;
    }

    int width_, height_, samples_;
    std::optional<HeadlessContext> context_;
    std::optional<Renderer> renderer_;
    bool failed_ = false;
};

int runHeadless(const Options& options) {
    if (!options.seconds && !options.script) {
        notice("tidyzoo: --headless needs --seconds or --script, or it would never stop");
        return 2;
    }
    Setup s = prepare(options);
    if (s.failure)
        return s.failure;
    SceneManager& manager = s.engine->scenes();
    manager.finishLoadsBeforeNextFrame = true;
    if (auto ok = manager.load("splash"); !ok) {
        notice(ok.error());
        return 2;
    }
    HeadlessPictures pictures(options.width, options.height, 4);
    if (s.player) {
        s.player->screenHeight = options.height;
        s.player->takeScreenshot = [&](const std::string& file) {
            if (Scene* scene = manager.active())
                pictures.write(*scene, file);
        };
    }

    double elapsed = 0.0;
    for (;;) {
        if (options.seconds && elapsed + kTimeEpsilon >= *options.seconds)
            break;
        if (s.player) {
            s.player->beforeFrame(manager, elapsed);
            if (s.player->quitRequested())
                break;
            if (!options.seconds && s.player->finished())
                break;
        }
        setLogClock(elapsed + kFixedStep);
        manager.frame(kFixedStep);
        elapsed += kFixedStep;
        s.engine->prefs().flush();
        if (s.player)
            s.player->afterFrame();
        input().endFrame();
        if (manager.failure()) {
            notice(*manager.failure());
            return 2;
        }
    }
    s.engine->prefs().flush();
    return 0;
}

/// Frame-time figures: N rendered frames of the main level, the whole frame and the render part alone.
int runFrameBench(const Options& options) {
    Setup s = prepare(options);
    if (s.failure)
        return s.failure;
    SceneManager& manager = s.engine->scenes();
    if (auto ok = manager.load("level2"); !ok) {
        notice(ok.error());
        return 2;
    }
    // Frame figures stand for the window's frames, which a phone's GPU multisamples at little cost; on the
    // software rasteriser here multisampling would double the figure, so the frames are rendered without.
    HeadlessPictures pictures(options.width, options.height, 0);
    using Clock = std::chrono::steady_clock;
    std::vector<double> frames, renders, logic;
    const int n = *options.benchFrames;
    for (int i = 0; i < n; ++i) {
        const auto t0 = Clock::now();
        manager.frame(kFixedStep);
        s.engine->prefs().flush();
        input().endFrame();
        const auto t1 = Clock::now();
        if (!pictures.render(*manager.active()))
            return 1;
        const auto t2 = Clock::now();
        logic.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        renders.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        frames.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
    }
    auto report = [](const char* what, std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const double median = v[v.size() / 2];
        const double p99 = v[std::min(v.size() - 1, static_cast<size_t>(v.size() * 0.99))];
        std::fprintf(stderr, "%-8s median %7.3f ms   p99 %7.3f ms\n", what, median, p99);
    };
    std::fprintf(stderr, "%d frames of level2 at %dx%d\n", n, options.width, options.height);
    report("frame", frames);
    report("render", renders);
    report("logic", logic);
    return 0;
}

/// The desktop window: real frame time, mouse, touch and keyboard.
int runWindow(const Options& options) {
    Setup s = prepare(options);
    if (s.failure)
        return s.failure;
    auto window = Window::create({"Tidy Zoo", options.width, options.height});
    if (!window) {
        notice("tidyzoo: cannot open the window: " + window.error() + " (try --headless)");
        return 1;
    }
    auto renderer = Renderer::create();
    if (!renderer) {
        notice("tidyzoo: " + renderer.error());
        return 1;
    }
    SceneManager& manager = s.engine->scenes();
    if (auto ok = manager.load("splash"); !ok) {
        notice(ok.error());
        return 2;
    }
    Input& in = input();
    glm::ivec2 size = window->drawableSize();
    setScreen({size.x, size.y});
    bool paused = false, quit = false, keySteering = false;
    std::vector<InputEvent> events;
    auto last = std::chrono::steady_clock::now();
    while (!quit) {
        events.clear();
        window->pollEvents(events);
        for (const InputEvent& e : events) {
            const glm::vec2 point{e.pointer.x, static_cast<float>(size.y) - e.pointer.y};
            switch (e.kind) {
            case InputEvent::Quit:
                quit = true;
                break;
            case InputEvent::FocusLost:
                paused = true;
                s.engine->prefs().flush();
                break;
            case InputEvent::FocusGained:
                paused = false;
                break;
            case InputEvent::Resized:
                size = {e.width, e.height};
                setScreen({size.x, size.y});
                break;
            case InputEvent::PointerDown:
                // A button under the finger takes the tap before the joystick does.
                if (Scene* scene = manager.active(); scene && pressButtonAt(*scene, point))
                    break;
                in.pointerDown(point);
                break;
            case InputEvent::PointerMove:
                in.pointerMove(point);
                break;
            case InputEvent::PointerUp:
                in.pointerUp(point);
                break;
            case InputEvent::KeyDown:
                in.keyDown(e.key);
                break;
            case InputEvent::KeyUp:
                in.keyUp(e.key);
                break;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        const float dt = std::min(std::chrono::duration<float>(now - last).count(), 0.1f);
        last = now;
        // WASD and the arrow keys steer as a second joystick.
        const auto held = [&](const char* a, const char* b) { return in.keyHeld(a) || in.keyHeld(b); };
        const glm::vec2 keys{float(held("d", "right")) - float(held("a", "left")),
                             float(held("w", "up")) - float(held("s", "down"))};
        if (keys != glm::vec2(0.0f)) {
            in.setJoystick(keys);
            keySteering = true;
        } else if (keySteering) {
            in.setJoystick({0, 0});
            keySteering = false;
        }
        if (!paused) {
            setLogClock(manager.active() ? manager.active()->time() : 0.0);
            manager.frame(dt);
            s.engine->prefs().flush();
            in.endFrame();
            if (manager.failure()) {
                notice(*manager.failure());
                return 2;
            }
        }
        if (Scene* scene = manager.active())
            renderer->draw(describeFrame(*scene, size.x, size.y), size.x, size.y);
        window->swap();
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
    if (options.benchFrames)
        return runFrameBench(options);
    if (!options.headless)
        return runWindow(options);
    return runHeadless(options);
}

} // namespace tz
