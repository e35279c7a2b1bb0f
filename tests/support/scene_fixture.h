#pragma once
// A test scene with the game's services installed: stored settings in memory, a seeded random generator,
// input, and a scene manager over the shipped scenes. Build the scene from inline level JSON or in code,
// activate it, then step fixed frames:
//
//     SceneFixture f;
//     f.load(R"({"objects": [{"id": "a", "components": [{"type": "Probe"}]}]})");
//     f.activate();
//     f.run(2.0f);
//
// The fixture owns its scene (apart from the scene manager's) and tears it down before the services.
#include "frame/RunFlags.h"
#include "level/level_file.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"
#include "platform/time_step.h"

#include <cassert>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>

namespace tz::test {

class SceneFixture {
  public:
    explicit SceneFixture(std::uint64_t seed = 1)
        : engine_(Prefs::inMemory(), seed,
                  std::make_unique<SceneManager>(std::filesystem::path(TIDYZOO_ASSETS_DIR) / "scenes")),
          scene_(std::make_unique<Scene>("test")) {
        engine_.scenes().onActivating = [](Scene&) { resetOncePerRunFlags(); };
    }

    Engine& engine() { return engine_; }
    Scene& scene() { return *scene_; }

    /// Replaces the scene with a new empty one, not yet running.
    Scene& reset() {
        scene_.reset();
        scene_ = std::make_unique<Scene>("test");
        return *scene_;
    }
    /// Replaces the scene with the one `levelJson` describes, not yet running. A bad text fails the test
    /// and leaves an empty scene.
    Scene& load(std::string_view levelJson) {
        scene_.reset();
        auto document = parseLevelText(levelJson, "inline.json");
        if (!document) {
            ADD_FAILURE() << document.error();
        } else if (auto built = buildLevel(*document, "test"); !built) {
            ADD_FAILURE() << built.error();
        } else {
            scene_ = std::move(*built);
        }
        if (!scene_)
            scene_ = std::make_unique<Scene>("test");
        return *scene_;
    }

    /// The object of that level-file id; a missing id fails the test by assertion.
    GameObject& object(std::string_view id) {
        GameObject* o = scene_->findById(id);
        EXPECT_NE(o, nullptr) << "no object '" << id << "'";
        assert(o);
        return *o;
    }
    /// The first T on the object of that id.
    template <typename T> T& component(std::string_view id) {
        T* c = object(id).getComponent<T>();
        EXPECT_NE(c, nullptr) << "object '" << id << "' has no such component";
        assert(c);
        return *c;
    }

    /// Starts the scene as the program starts a level: the once-per-run flags reset, then its behaviours
    /// created.
    void activate() {
        resetOncePerRunFlags();
        scene_->activate();
    }
    /// Runs `frames` whole frames of `dt` seconds each, as the program does: the scene's frame, then the
    /// stored settings flushed, the input frame ended and screenshot requests served.
    void step(int frames = 1, float dt = kFixedStep) {
        for (int i = 0; i < frames; ++i)
            engine_.frame(*scene_, dt);
    }
    /// Runs fixed steps until `seconds` more of game time have passed (1.0 = 60 frames).
    void run(float seconds) {
        const double until = scene_->time() + seconds;
        while (scene_->time() + kTimeEpsilon < until)
            engine_.frame(*scene_, kFixedStep);
    }

  private:
    Engine engine_;
    std::unique_ptr<Scene> scene_; // declared after the services: torn down first
};

} // namespace tz::test
