/*
 * Turns a scene's name into a running scene that replaces the one before it. Both ways in read the
 * file, build the scene and end in show(): load() at once, loadInBackground() with the parsing on
 * another thread and the rest left to a later frame(). A file that cannot be read or built leaves
 * the active scene running.
 */
#include "platform/scene_manager.h"

#include "level/level_file.h"
#include "platform/scene.h"

#include <future>

namespace tz {

struct AsyncSceneLoad::Parsing {
    std::future<Result<LevelDocument>> result;
};

float AsyncSceneLoad::progress() const {
    if (done_)
        return 1.0f;
    // Once frame() has taken the result the future is no longer valid, and waiting on it would be
    // undefined.
    if (parsing_ && parsing_->result.valid() &&
        parsing_->result.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        return 0.9f;
    return 0.0f;
}

SceneManager::SceneManager(std::filesystem::path scenesFolder) : folder_(std::move(scenesFolder)) {}

SceneManager::~SceneManager() {
    active_.reset();
    if (pending_ && pending_->parsing_->result.valid())
        pending_->parsing_->result.wait();
}

void SceneManager::setSceneFile(const std::string& name, std::filesystem::path file) {
    files_[name] = std::move(file);
}

std::filesystem::path SceneManager::fileOf(const std::string& name) const {
    auto it = files_.find(name);
    return it != files_.end() ? it->second : folder_ / (name + ".json");
}

Result<bool> SceneManager::validate(const std::string& name) const {
    auto document = readLevelFile(fileOf(name));
    if (!document)
        return Error{document.error()};
    // Built and thrown away, never activated: this finds faults that parsing alone lets through.
    auto scene = buildLevel(*document, name);
    if (!scene)
        return Error{scene.error()};
    return true;
}

Result<bool> SceneManager::load(const std::string& name) {
    auto document = readLevelFile(fileOf(name));
    if (!document)
        return Error{document.error()};
    auto scene = buildLevel(*document, name);
    if (!scene)
        return Error{scene.error()};
    show(std::move(*scene));
    return true;
}

std::shared_ptr<AsyncSceneLoad> SceneManager::loadInBackground(const std::string& name) {
    auto load = std::make_shared<AsyncSceneLoad>();
    load->name_ = name;
    // The path is looked up here and captured by value, so the task never touches files_.
    load->parsing_ = std::make_shared<AsyncSceneLoad::Parsing>(AsyncSceneLoad::Parsing{
        std::async(std::launch::async, [file = fileOf(name)] { return readLevelFile(file); })});
    // A load still pending is displaced and will not be activated.
    pending_ = load;
    return load;
}

void SceneManager::show(std::unique_ptr<Scene> scene) {
    active_.reset(); // the replaced scene is torn down before the new one starts
    active_ = std::move(scene);
    if (onActivating)
        onActivating(*active_);
    active_->activate();
}

void SceneManager::frame(float dt) {
    if (active_)
        active_->frame(dt);
    if (!pending_)
        return;
    // This waits for the parsing alone; allowSceneActivation can still hold the scene back.
    if (finishLoadsBeforeNextFrame)
        pending_->parsing_->result.wait();
    if (!pending_->allowSceneActivation || pending_->progress() < 0.9f)
        return;
    // Emptied before building, so a failed load is not tried again and a load requested during
    // activation is not overwritten.
    std::shared_ptr<AsyncSceneLoad> load = std::move(pending_);
    auto document = load->parsing_->result.get();
    if (!document) {
        failure_ = document.error();
        return;
    }
    auto scene = buildLevel(*document, load->name_);
    if (!scene) {
        failure_ = scene.error();
        return;
    }
    show(std::move(*scene));
    load->done_ = true;
}

} // namespace tz
