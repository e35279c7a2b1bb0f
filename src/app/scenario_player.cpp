/*
 * Turns a parsed script into input, frame by frame. beforeFrame hands the time to play, which
 * first lets a walk, a held stick or a wait run its course, then passes commands to start until
 * one occupies the coming frames. Walks are steered by KeeperSteering, other input goes through
 * inputFeed(). afterFrame has to follow the frame, since it lets go of what a tap or key pressed.
 */
#include "app/scenario_player.h"

#include "app/input_feed.h"
#include "app/keeper_steering.h"
#include "app/tool_commands.h"
#include "level/level_file.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"
#include "platform/time_step.h"

#include <cstdio>
#include <fstream>

namespace tz {

ScenarioPlayer::ScenarioPlayer(ScenarioScript script) : script_(std::move(script)) {}
// Defaulted here because walk_ owns a KeeperSteering, which the header only declares; deleting it
// needs the complete type.
ScenarioPlayer::~ScenarioPlayer() = default;

bool ScenarioPlayer::finished() const {
    // A wait still running does not show here: it lives in busyUntil_ alone, which beforeFrame
    // checks as well.
    return next_ >= script_.commands.size() && !walk_ && !holdingStick_;
}

void ScenarioPlayer::afterFrame() {
    if (releasePointer_)
        inputFeed().pointerUp(*releasePointer_);
    releasePointer_.reset();
    for (const std::string& k : releaseKeys_)
        inputFeed().keyUp(k);
    releaseKeys_.clear();
}

bool ScenarioPlayer::beforeFrame(double now) {
    play(now);
    // Counted after play, so that play sees the number of frames already run: `at 0` fits the
    // first call.
    ++frames_;
    // A last `wait` still lets its time pass before the run ends with the script.
    return !quit_ && !(endsWithScript && finished() && now + kTimeEpsilon >= busyUntil_);
}

void ScenarioPlayer::play(double now) {
    if (walk_) {
        Scene* scene = scenes().active();
        // Without an active scene the walk ends like one that gave up, and the script goes on in
        // this same call.
        const KeeperSteering::State state = scene ? walk_->steer(*scene, now) : KeeperSteering::State::GaveUp;
        if (state == KeeperSteering::State::Walking)
            return;
        inputFeed().joystick({0, 0});
        walk_.reset();
    }
    if (holdingStick_) {
        // The tolerance lets a frame time that rounding left a hair short of busyUntil_ count as
        // reached, instead of holding one frame too long.
        if (now + kTimeEpsilon < busyUntil_)
            return;
        inputFeed().joystick({0, 0});
        holdingStick_ = false;
    }
    if (now + kTimeEpsilon < busyUntil_)
        return;
    while (next_ < script_.commands.size() && !quit_) {
        const ScenarioCommand& cmd = script_.commands[next_];
        if (cmd.atFrame && *cmd.atFrame > frames_)
            return;
        // A late command still runs: `at 10` reached when frames_ is 12 gives the notice and
        // starts now.
        if (cmd.atFrame && *cmd.atFrame < frames_)
            notice(script_.label + ":" + std::to_string(cmd.line) + ": at " + std::to_string(*cmd.atFrame) +
                   " comes at frame " + std::to_string(frames_) + ", after the commands before it");
        // Advanced before start, since a command that returns false is already under way and must
        // not start again next frame.
        ++next_;
        if (!start(cmd, now))
            return;
    }
}

bool ScenarioPlayer::start(const ScenarioCommand& cmd, double now) {
    using Kind = ScenarioCommand::Kind;
    const std::string where = script_.label + ":" + std::to_string(cmd.line) + ": ";
    Scene* scene = scenes().active();
    switch (cmd.kind) {
    case Kind::Wait:
        busyUntil_ = now + cmd.a;
        // `wait 0` occupies nothing, so the next command runs in the same frame.
        return cmd.a <= 0.0f;
    case Kind::Stick:
        inputFeed().joystick({cmd.a, cmd.b});
        // Even a hold of 0 seconds drives one frame, because the release comes with the next play.
        holdingStick_ = true;
        busyUntil_ = now + cmd.c;
        return false;
    case Kind::WalkToObject:
    case Kind::WalkToPoint: {
        auto walk = scene ? KeeperSteering::start(*scene, cmd, now)
                          : Result<std::unique_ptr<KeeperSteering>>(Error{"no scene is running"});
        if (!walk) {
            notice(where + walk.error());
            return true;
        }
        walk_ = std::move(*walk);
        return false;
    }
    case Kind::Tap:
        // Only a false result leaves a release for afterFrame. Either way the commands behind the
        // tap wait for the next frame.
        if (const glm::vec2 point{cmd.a, cmd.b}; !inputFeed().pointerDown(point))
            releasePointer_ = point;
        return false;
    case Kind::Key:
        inputFeed().keyDown(cmd.text);
        // Later commands run in the same frame, so several keys can be down together; hence a
        // list.
        releaseKeys_.push_back(cmd.text);
        return true;
    case Kind::Click:
        if (!inputFeed().click(cmd.text))
            notice(where + "click " + cmd.text + ": no shown, interactable button on an object of that name");
        return true;
    case Kind::PointerDown:
        inputFeed().pointerDown({cmd.a, cmd.b});
        return true;
    case Kind::PointerMove:
        inputFeed().pointerMove({cmd.a, cmd.b});
        return true;
    case Kind::PointerUp:
        inputFeed().pointerUp({cmd.a, cmd.b});
        return true;
    case Kind::KeyDown:
        inputFeed().keyDown(cmd.text);
        return true;
    case Kind::KeyUp:
        inputFeed().keyUp(cmd.text);
        return true;
    case Kind::Joystick:
        inputFeed().joystick({cmd.a, cmd.b});
        return true;
    case Kind::Resize:
        // The parser takes only whole pixels up to 16384, which a float holds exactly, so the
        // casts lose nothing.
        inputFeed().resize({static_cast<int>(cmd.a), static_cast<int>(cmd.b)});
        return true;
    case Kind::Prefs: {
        inputFeed().scriptTool(cmd);
        // Framed, so that the listings of several `prefs` lines in one run can be told apart.
        char time[32];
        std::snprintf(time, sizeof time, "%.3f", scene ? scene->time() : 0.0);
        notice("--- prefs (" + script_.label + ":" + std::to_string(cmd.line) + "), level time " + time +
               " s");
        for (const PrefEntry& e : prefs().entries())
            notice(prefsLine(e));
        notice("--- end of prefs");
        return true;
    }
    case Kind::Snapshot: {
        if (!scene)
            return true;
        inputFeed().scriptTool(cmd);
        std::ofstream out(cmd.text, std::ios::binary | std::ios::trunc);
        if (out)
            out << snapshotScene(*scene).dump(1) << "\n";
        if (!out)
            notice(where + "cannot write the snapshot " + cmd.text);
        return true;
    }
    case Kind::Screenshot:
        // The picture is taken at the end of the coming frame; the commands after it wait for that frame,
        // so that the picture shows the state the script had reached.
        inputFeed().scriptTool(cmd);
        requestScreenshot(cmd.text);
        return false;
    case Kind::Quit:
        quit_ = true;
        return false;
    }
    return true;
}

} // namespace tz
