#include "app/game_run.h"

#include "app/bot_player.h"
#include "app/frame_pacer.h"
#include "app/frame_times.h"
#include "app/game_sound.h"
#include "app/input_feed.h"
#include "app/input_recorder.h"
#include "app/key_joystick.h"
#include "app/offscreen_pictures.h"
#include "app/run_setup.h"
#include "app/scenario_player.h"
#include "app/script_start.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"
#include "platform/time_step.h"
#include "render/renderer.h"
#include "render/scene_view.h"
#include "render/window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace tz {
namespace {

/// Loads the first scene; false (with the message) when it cannot be built.
bool start(Engine& engine, const char* scene) {
    if (auto ok = engine.scenes().load(scene); !ok) {
        notice(ok.error());
        return false;
    }
    return true;
}

/// Fixed steps of 1/60 s, as fast as the machine allows, until the game time or the script runs out.
int runHeadless(const Options& options, std::optional<ScenarioScript> script) {
    if (!options.seconds && !options.script) {
        notice("tidyzoo: --headless needs --seconds or --script, or it would never stop");
        return 2;
    }
    // The file is made first, so that a fault in its name stops the run before anything is said.
    std::unique_ptr<FrameTimes> times;
    if (options.frameTimes) {
        auto opened = FrameTimes::open(*options.frameTimes, options.frameTimesEvery);
        if (!opened) {
            notice(opened.error());
            return 2;
        }
        times = std::move(*opened);
    }
    RunSetup s = prepareRun(options, std::move(script));
    if (s.failure)
        return s.failure;
    Engine& engine = *s.engine;
    engine.scenes().finishLoadsBeforeNextFrame = true;
    if (!start(engine, "splash"))
        return 2;
    OffscreenPictures pictures(options.width, options.height, {.gles = options.gles, .samples = 4});
    engine.pictures = [&](const Scene& scene, const std::string& file) { pictures.write(scene, file); };
    if (s.player)
        s.player->endsWithScript = !options.seconds;
    engine.frameInput = times ? times->timed(s.frameInput()) : s.frameInput();
    while (!options.seconds || engine.elapsed() + kTimeEpsilon < *options.seconds) {
        if (times)
            times->frameStarts(engine.scenes().active(), kFixedStep);
        const Engine::FrameResult result = engine.frame(kFixedStep);
        if (result == Engine::FrameResult::Ended)
            break;
        if (result == Engine::FrameResult::Failed) {
            notice(*engine.failure());
            return 2;
        }
        if (times)
            times->frameEnded();
    }
    engine.prefs().flush();
    if (times && !times->finish(engine.scenes().active()))
        return 1;
    return s.endStatus();
}

/// Frame-time figures: N rendered frames of the main level, the whole frame and the render part alone.
int runFrameBench(const Options& options) {
    RunSetup s = prepareRun(options, std::nullopt);
    if (s.failure)
        return s.failure;
    Engine& engine = *s.engine;
    if (!start(engine, "level2"))
        return 2;
    // Frame figures stand for the window's frames, which a phone's GPU multisamples at little cost; on the
    // software rasteriser here multisampling would double the figure, so the frames are rendered without.
    OffscreenPictures pictures(options.width, options.height, {.gles = options.gles, .samples = 0});
    using Clock = std::chrono::steady_clock;
    std::vector<double> frames, renders, logic;
    const int n = *options.benchFrames;
    for (int i = 0; i < n; ++i) {
        const auto t0 = Clock::now();
        if (engine.frame(kFixedStep) == Engine::FrameResult::Failed) {
            notice(*engine.failure());
            return 2;
        }
        const auto t1 = Clock::now();
        if (!pictures.render(*engine.scenes().active()))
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

/// The desktop window: real frame time (or the fixed step, for a recording), mouse, touch and keyboard, and
/// the script and game-time limit of the options as in a headless run.
int runWindow(const Options& options, std::optional<ScenarioScript> script) {
    // The window comes first, hidden until the run is ready: without a display the program stops with this
    // one line, before the run's set-up says anything.
    auto window = Window::create({"Tidy Zoo", options.width, options.height});
    if (!window) {
        notice("tidyzoo: cannot open the game window: " + window.error() +
               "; to play without one, run with --headless and --seconds S, or with --script FILE that takes "
               "pictures with screenshot commands");
        return 2;
    }
    RunSetup s = prepareRun(options, std::move(script));
    if (s.failure)
        return s.failure;
    auto renderer = Renderer::create();
    if (!renderer) {
        notice("tidyzoo: " + renderer.error());
        return 1;
    }
    Engine& engine = *s.engine;
    // Steps that follow the clock cannot be stepped again: a recording (or a script that counts frames) steps
    // the fixed 1/60 s of a headless run each frame, and the frames are paced at that rate. A level loaded in
    // the background is shown at the frame a headless run shows it, however long the disk took.
    engine.scenes().finishLoadsBeforeNextFrame = s.fixedSteps;
    startSound(engine, options);
    if (!start(engine, "splash"))
        return 2;
    glm::ivec2 size = window->drawableSize();
    InputFeed& feed = inputFeed();
    feed.resize({size.x, size.y});
    engine.pictures = [&](const Scene& scene, const std::string& file) {
        renderer->draw(describeFrame(scene, size.x, size.y), size.x, size.y);
        writePicture(file, size.x, size.y, renderer->readPixels(size.x, size.y));
    };
    if (s.player)
        s.player->endsWithScript = !options.seconds;
    engine.frameInput = s.frameInput();
    window->show();
    KeyJoystick keys;
    // The game pauses while the window is out of focus or out of sight; its stored settings are flushed then,
    // for a player may close it from there. A paused window is drawn a few times a second (it may be
    // uncovered), a hidden one not at all.
    constexpr int kPausedRate = 10; // [Units: Hz]
    bool focused = true, visible = true, quit = false;
    FramePacer pacer(window->refreshRate());
    std::vector<InputEvent> events;
    auto last = std::chrono::steady_clock::now();
    while (!quit && (!options.seconds || engine.elapsed() + kTimeEpsilon < *options.seconds)) {
        const bool paused = !focused || !visible;
        pacer.setRate(paused ? kPausedRate : s.fixedSteps ? kFixedStepRate : window->refreshRate());
        pacer.waitForNextFrame();
        events.clear();
        window->pollEvents(events);
        for (const InputEvent& e : events) {
            switch (e.kind) {
            case InputEvent::Quit:
                quit = true;
                break;
            case InputEvent::FocusLost:
                focused = false;
                engine.prefs().flush();
                break;
            case InputEvent::Hidden:
                visible = false;
                engine.prefs().flush();
                break;
            case InputEvent::FocusGained:
                focused = true;
                break;
            case InputEvent::Shown:
                visible = true;
                break;
            case InputEvent::Resized:
                size = {e.width, e.height};
                feed.resize({size.x, size.y});
                break;
            case InputEvent::PointerDown:
                feed.pointerDown(e.pointer);
                break;
            case InputEvent::PointerMove:
                feed.pointerMove(e.pointer);
                break;
            case InputEvent::PointerUp:
                feed.pointerUp(e.pointer);
                break;
            case InputEvent::KeyDown:
                feed.keyDown(e.key);
                break;
            case InputEvent::KeyUp:
                feed.keyUp(e.key);
                break;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        const float dt =
            s.fixedSteps ? kFixedStep : std::min(std::chrono::duration<float>(now - last).count(), 0.1f);
        last = now;
        if (quit || !visible)
            continue;
        if (focused) {
            keys.update();
            const Engine::FrameResult result = engine.frame(dt);
            if (result == Engine::FrameResult::Ended)
                break;
            if (result == Engine::FrameResult::Failed) {
                notice(*engine.failure());
                return 2;
            }
        }
        if (Scene* scene = engine.scenes().active())
            renderer->draw(describeFrame(*scene, size.x, size.y), size.x, size.y);
        window->swap();
    }
    engine.prefs().flush();
    return s.endStatus();
}

} // namespace

int runGame(const Options& given) {
    if (given.benchFrames)
        return runFrameBench(given);
    // The script is read first: its start (a recording's seed and screen size) stands in for options, and the
    // window opens at its size.
    std::optional<ScenarioScript> script;
    Options options = given;
    if (given.script) {
        auto read = readScenarioScript(*given.script);
        auto started = read ? withScriptStart(given, *read) : Result<Options>(Error{read.error()});
        if (!started) {
            notice(started.error());
            return 2;
        }
        script = std::move(*read);
        options = std::move(*started);
    }
    if (!options.headless)
        return runWindow(options, std::move(script));
    return runHeadless(options, std::move(script));
}

} // namespace tz
