#pragma once
// The game-wide services: stored settings, the random generator, input and the scene manager. One set per
// process, installed by the program (or a test fixture) for as long as it runs; behaviours reach them here.
#include <cstdint>
#include <memory>

namespace tz {

class Prefs;
class Random;
class Input;
class SceneManager;

Prefs& prefs();
Random& random();
Input& input();
SceneManager& scenes();

/// The screen (window or headless picture) size in pixels.
struct ScreenSize {
    int width = 540;
    int height = 960;
};
ScreenSize screen();
void setScreen(ScreenSize size);

/// Owns the services and installs them for its lifetime. Only one may exist at a time.
class Engine {
  public:
    Engine(std::unique_ptr<Prefs> prefs, std::uint64_t seed, std::unique_ptr<SceneManager> scenes);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Prefs& prefs() { return *prefs_; }
    Random& random() { return *random_; }
    Input& input() { return *input_; }
    SceneManager& scenes() { return *scenes_; }

  private:
    std::unique_ptr<Prefs> prefs_;
    std::unique_ptr<Random> random_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<SceneManager> scenes_;
};

} // namespace tz
