#include "app/game_run.h"

#include "app/bot_player.h"
#include "app/frame_pacer.h"
#include "app/game_sound.h"
#include "app/key_joystick.h"
#include "app/offscreen_pictures.h"
#include "app/run_setup.h"
#include "app/scenario_player.h"
#include "platform/button.h"
#include "platform/engine.h"
#include "platform/input.h"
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
int runHeadless(const Options& options) {
    if (!options.seconds && !options.script) {
        notice("tidyzoo: --headless needs --seconds or --script, or it would never stop");
        return 2;
    }
    RunSetup s = prepareRun(options);
    if (s.failure)
        return s.failure;
    Engine& engine = *s.engine;
    engine.scenes().finishLoadsBeforeNextFrame = true;
    if (!start(engine, "splash"))
        return 2;
    OffscreenPictures pictures(options.width, options.height, 4);
    engine.pictures = [&](const Scene& scene, const std::string& file) { pictures.write(scene, file); };
    if (s.player) {
        s.player->screenHeight = options.height;
        s.player->endsWithScript = !options.seconds;
    }
    engine.frameInput = s.frameInput();
    while (!options.seconds || engine.elapsed() + kTimeEpsilon < *options.seconds) {
        const Engine::FrameResult result = engine.frame(kFixedStep);
        if (result == Engine::FrameResult::Ended)
            break;
        if (result == Engine::FrameResult::Failed) {
            notice(*engine.failure());
            return 2;
        }
    }
    engine.prefs().flush();
    return s.endStatus();
}

/// Frame-time figures: N rendered frames of the main level, the whole frame and the render part alone.
int runFrameBench(const Options& options) {
    RunSetup s = prepareRun(options);
    if (s.failure)
        return s.failure;
    Engine& engine = *s.engine;
    if (!start(engine, "level2"))
        return 2;
    // Frame figures stand for the window's frames, which a phone's GPU multisamples at little cost; on the
    // software rasteriser here multisampling would double the figure, so the frames are rendered without.
    OffscreenPictures pictures(options.width, options.height, 0);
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

/// The desktop window: real frame time, mouse, touch and keyboard, and the script and game-time limit of the
/// options as in a headless run.
int runWindow(const Options& options) {
    // The window comes first, hidden until the run is ready: without a display the program stops with this
    // one line, before the run's set-up says anything.
    auto window = Window::create({"Tidy Zoo", options.width, options.height});
    if (!window) {
        notice("tidyzoo: cannot open the game window: " + window.error() +
               "; to play without one, run with --headless and --seconds S, or with --script FILE that takes "
               "pictures with screenshot commands");
        return 2;
    }
    RunSetup s = prepareRun(options);
    if (s.failure)
        return s.failure;
    auto renderer = Renderer::create();
    if (!renderer) {
        notice("tidyzoo: " + renderer.error());
        return 1;
    }
    Engine& engine = *s.engine;
    startSound(engine, options);
    if (!start(engine, "splash"))
        return 2;
    glm::ivec2 size = window->drawableSize();
    setScreen({size.x, size.y});
    engine.pictures = [&](const Scene& scene, const std::string& file) {
        renderer->draw(describeFrame(scene, size.x, size.y), size.x, size.y);
        writePicture(file, size.x, size.y, renderer->readPixels(size.x, size.y));
    };
    if (s.player) {
        s.player->screenHeight = size.y;
        s.player->endsWithScript = !options.seconds;
    }
    engine.frameInput = s.frameInput();
    window->show();
    Input& in = input();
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
        pacer.setRate(paused ? kPausedRate : window->refreshRate());
        pacer.waitForNextFrame();
        events.clear();
        window->pollEvents(events);
        for (const InputEvent& e : events) {
            const glm::vec2 point{e.pointer.x, static_cast<float>(size.y) - e.pointer.y};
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
                setScreen({size.x, size.y});
                if (s.player)
                    s.player->screenHeight = size.y;
                break;
            case InputEvent::PointerDown:
                // A button under the finger takes the tap before the joystick does.
                if (Scene* scene = engine.scenes().active(); scene && pressButtonAt(*scene, point))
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
        if (quit || !visible)
            continue;
        if (focused) {
            keys.update(in);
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

int runGame(const Options& options) {
    if (options.benchFrames)
        return runFrameBench(options);
    if (!options.headless)
        return runWindow(options);
    return runHeadless(options);
}

} // namespace tz
