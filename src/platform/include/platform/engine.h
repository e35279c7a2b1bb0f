#pragma once
// The game-wide services: stored settings, the random generator, input, the scene manager, audio and
// the data folder. One set per process, installed by the program (or a test fixture) for as long as it
// runs; behaviours reach them here. The engine also runs the frames: one frame driver for the window,
// headless runs, benchmarks and tests.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tz {

class Audio;
class Prefs;
class Random;
class Input;
class Scene;
class SceneManager;

Prefs& prefs();
Random& random();
Input& input();
SceneManager& scenes();
Audio& audio();
/// The program's persistent data folder (stored settings, screenshots): the run's `--data-dir`. Empty, the
/// current folder, until the program or a test sets it.
const std::filesystem::path& dataFolder();

/// The screen (window or headless picture) size in pixels.
struct ScreenSize {
    int width = 540;
    int height = 960;
};
ScreenSize screen();
void setScreen(ScreenSize size);

/// Asks for a picture of the current frame, written to `file` once the frame has ended (a request made
/// between frames belongs to the next one, or shows the last one when the run ends before it). A run that
/// renders no pictures says so on standard error.
void requestScreenshot(std::string file);

/// Input that the program feeds into a run besides the devices: a scenario script, the built-in player.
class FrameInput {
  public:
    virtual ~FrameInput() = default;
    /// Applies the input for the coming frame; `now` is the game time before it. False ends the run before
    /// that frame. [Units: s]
    virtual bool beforeFrame(double now) = 0;
    /// Releases what it pressed for one frame.
    virtual void afterFrame() {}
};

/// Writes a picture of the scene as it stands to `file`.
using PictureWriter = std::function<void(const Scene& scene, const std::string& file)>;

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
    Audio& audio() { return *audio_; }
    /// Replaces the audio (silent by default) with one that plays, for the rest of the engine's life.
    void setAudio(std::unique_ptr<Audio> audio);
    const std::filesystem::path& dataFolder() const { return dataFolder_; }
    void setDataFolder(std::filesystem::path folder) { dataFolder_ = std::move(folder); }

    enum class FrameResult {
        Ran,    ///< the frame ran
        Ended,  ///< the frame input ended the run; nothing ran
        Failed, ///< the frame ran and the run cannot go on (`failure()`)
    };
    /// One whole frame of `dt` seconds of the scene manager's active scene: (1) the frame input, (2) the
    /// scene's frame (services' fixed step with physics and its events, ticks, due calls, routines, tweens,
    /// late ticks, deferred destruction) and a background-loaded scene shown once allowed, (3) the audio
    /// following the stored "Sound" setting and the stored settings flushed, (4) the end of the input frame,
    /// (5) the screenshot requests of the frame, (6) the failure check. [Units: s]
    FrameResult frame(float dt);
    /// The same frame for a scene of the caller's own (a test's scene, outside the scene manager).
    FrameResult frame(Scene& scene, float dt);

    /// Where the program's own input comes from; none by default.
    FrameInput* frameInput = nullptr;
    /// Serves screenshot requests; unset in runs that render no pictures.
    PictureWriter pictures;

    /// Game time of all the frames run so far. [Units: s]
    double elapsed() const { return elapsed_; }
    /// Why the run cannot go on (a background load that failed).
    const std::optional<std::string>& failure() const { return failure_; }

  private:
    friend void requestScreenshot(std::string file);
    FrameResult run(Scene* own, float dt);
    void servePictures(const Scene* own);

    std::unique_ptr<Prefs> prefs_;
    std::unique_ptr<Random> random_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<Audio> audio_;
    std::filesystem::path dataFolder_;
    double elapsed_ = 0.0;
    std::vector<std::string> screenshots_;
    std::optional<std::string> failure_;
};

} // namespace tz
