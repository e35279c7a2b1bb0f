#pragma once
// Scenes by name: `assets/scenes/<name>.json`, or a file set for that name (`--level`). Loads now, or in the
// background with its activation held back until allowed.
#include "platform/result.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace tz {

class Scene;

/// A background load. The file is read and parsed on another thread; the scene is built and shown on the
/// main thread, between two frames, once loading has finished and activation is allowed.
class AsyncSceneLoad {
  public:
    /// While false, a finished load waits. Default true.
    bool allowSceneActivation = true;
    /// The scene has been shown.
    bool isDone() const { return done_; }
    /// 0 to 0.9 while loading, 0.9 when loaded and held back, 1 when shown.
    float progress() const;

  private:
    friend class SceneManager;
    struct Parsing; // the file being read and parsed on another thread
    std::string name_;
    std::shared_ptr<Parsing> parsing_;
    bool done_ = false;
};

class SceneManager {
  public:
    explicit SceneManager(std::filesystem::path scenesFolder);
    ~SceneManager();

    void setSceneFile(const std::string& name, std::filesystem::path file);
    std::filesystem::path fileOf(const std::string& name) const;

    /// Builds the named scene, replaces the active one with it and activates it.
    [[nodiscard]] Result<bool> load(const std::string& name);
    std::shared_ptr<AsyncSceneLoad> loadInBackground(const std::string& name);
    /// Reads and builds the named scene without running it, to check it: the error of a bad file.
    [[nodiscard]] Result<bool> validate(const std::string& name) const;

    Scene* active() const { return active_.get(); }
    /// Runs one frame of the active scene, then shows a background-loaded scene that may be shown.
    void frame(float dt);
    /// A background load that failed: the program cannot go on.
    const std::optional<std::string>& failure() const { return failure_; }
    /// Headless runs finish reading a background load before the next frame, and show it then if its
    /// activation is allowed: game time there does not follow the wall clock, and a run (its loading bar
    /// included) must not depend on how fast the disk is.
    bool finishLoadsBeforeNextFrame = false;
    /// Called just before a scene is activated, so before any of its behaviours is created: the game resets
    /// what lives for one run of a level there.
    std::function<void(Scene&)> onActivating;

  private:
    void show(std::unique_ptr<Scene> scene);
    std::filesystem::path folder_;
    std::unordered_map<std::string, std::filesystem::path> files_;
    std::unique_ptr<Scene> active_;
    std::shared_ptr<AsyncSceneLoad> pending_;
    std::optional<std::string> failure_;
};

} // namespace tz
