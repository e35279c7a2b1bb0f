/*
 * Runs the frames and lets free functions reach the one installed Engine. The constructor puts the
 * object in `current` and the destructor clears it; the accessors assert that it is set, while the
 * screen size is kept apart and needs no Engine. A frame advances the scene first, then brings
 * sound, settings and input up to date, and serves the screenshot requests after that.
 */
#include "platform/engine.h"

#include "platform/audio.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"

#include <cassert>

namespace tz {
namespace {
Engine* current = nullptr;
ScreenSize screenSize;
} // namespace

ScreenSize screen() {
    return screenSize;
}
void setScreen(ScreenSize size) {
    screenSize = size;
}

Prefs& prefs() {
    assert(current && "no Engine installed");
    return current->prefs();
}
Random& random() {
    assert(current && "no Engine installed");
    return current->random();
}
Input& input() {
    assert(current && "no Engine installed");
    return current->input();
}
SceneManager& scenes() {
    assert(current && "no Engine installed");
    return current->scenes();
}
Audio& audio() {
    assert(current && "no Engine installed");
    return current->audio();
}
const std::filesystem::path& dataFolder() {
    assert(current && "no Engine installed");
    return current->dataFolder();
}

void requestScreenshot(std::string file) {
    assert(current && "no Engine installed");
    current->screenshots_.push_back(std::move(file));
}

Engine::Engine(std::unique_ptr<Prefs> prefs, std::uint64_t seed, std::unique_ptr<SceneManager> scenes)
    : prefs_(std::move(prefs)), random_(std::make_unique<Random>(seed)), input_(std::make_unique<Input>()),
      scenes_(std::move(scenes)), audio_(std::make_unique<Audio>()) {
    assert(!current && "only one Engine at a time");
    current = this;
}

Engine::~Engine() {
    // Scenes go first: their behaviours may still read settings and play sounds while they are torn down.
    scenes_.reset();
    // Cleared after the scenes have gone, since prefs() and audio() reach the engine through it.
    current = nullptr;
}

void Engine::setAudio(std::unique_ptr<Audio> audio) {
    assert(audio);
    audio_ = std::move(audio);
    // Gives the new device the stored setting at once, not only at the end of the next frame.
    audio_->followSetting();
}

Engine::FrameResult Engine::frame(float dt) {
    return run(nullptr, dt);
}
Engine::FrameResult Engine::frame(Scene& scene, float dt) {
    return run(&scene, dt);
}

Engine::FrameResult Engine::run(Scene* own, float dt) {
    // elapsed_ is the time before this frame. A false result ends the run with neither the scene
    // nor the clock advanced.
    if (frameInput && !frameInput->beforeFrame(elapsed_)) {
        servePictures(own); // asked for just before the end: the last frame as it stands
        return FrameResult::Ended;
    }
    if (own)
        own->frame(dt);
    else
        scenes_->frame(dt);
    elapsed_ += dt;
    audio_->followSetting();
    prefs_->flush();
    if (frameInput)
        frameInput->afterFrame();
    input_->endFrame();
    servePictures(own);
    // Looked at after the pictures are served, so a failing frame still gets its screenshots.
    if (scenes_->failure()) {
        failure_ = scenes_->failure();
        return FrameResult::Failed;
    }
    return FrameResult::Ran;
}

void Engine::servePictures(const Scene* own) {
    if (screenshots_.empty())
        return;
    // Taken first: a request made while writing the pictures belongs to the next frame.
    const std::vector<std::string> files = std::move(screenshots_);
    // A moved-from vector is valid but its contents are unspecified; clearing makes sure that no
    // request is served twice.
    screenshots_.clear();
    const Scene* scene = own ? own : scenes_->active();
    for (const std::string& file : files) {
        if (pictures && scene)
            pictures(*scene, file);
        else
            notice("screenshot " + file + ": this run renders no pictures");
    }
}

} // namespace tz
