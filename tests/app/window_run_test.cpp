// The game window through the built program. Without a display it stops at once with one line that names the
// headless run instead. On a private X server (Xvfb, drawn by Mesa's software rasteriser) a scenario script
// plays a visible game to the script's end and takes its picture from the window, and --seconds ends a run.
#include "support/program.h"

#include <fcntl.h>
#include <glm/glm.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <signal.h>
#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tz {
namespace {

namespace fs = std::filesystem;
using test::ProgramRun;
using test::runProgram;
using test::TempFolder;
using testing::HasSubstr;
using testing::IsEmpty;

/// Display variables of the test's own session that must not reach a run.
const std::vector<std::string> kDisplayVariables = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
/// Far beyond any run here, even a sanitized one on a busy machine; a run that never ends is killed then.
constexpr std::chrono::seconds kRunLimit{240};

TEST(WindowRun, WithoutADisplayStopsAtOnceWithOneLineThatNamesTheHeadlessRun) {
    TempFolder dir("tidyzoo-window");
    ASSERT_FALSE(dir.path().empty());
    const fs::path data = dir.path() / "data";
    // A generous bound for a stop that takes milliseconds: the run that never stopped must fail here.
    const ProgramRun r = runProgram({"--seed", "1", "--data-dir", data.string()}, dir.path(),
                                    {.unset = kDisplayVariables, .killAfter = std::chrono::seconds(20)});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.out, IsEmpty());
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr("no display"));
    EXPECT_THAT(r.err, HasSubstr("--headless"));
    EXPECT_FALSE(fs::exists(data)) << "the run touched its data folder";
}

/// Where `program` is found on PATH; empty when it is not.
fs::path onPath(std::string_view program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const std::string_view folder = rest.substr(0, rest.find(':'));
        rest.remove_prefix(std::min(rest.size(), folder.size() + 1));
        fs::path candidate = fs::path(folder) / program;
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

/// An Xvfb server on a display number it picks itself (-displayfd: it writes the number once it listens),
/// stopped at the end.
class Xvfb {
  public:
    /// Starts `server`, its messages to `log`; display() is empty when it did not come up.
    Xvfb(const fs::path& server, const fs::path& log) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        const std::string fd = std::to_string(ready[1]);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(out, STDERR_FILENO) < 0)
                ::_exit(126);
            ::close(ready[0]);
            // A sanitized test run preloads the sanitizer's runtime for the program; the server is not ours
            // to check, and its keymap compiler fails the server when the leak check fails it.
            ::unsetenv("LD_PRELOAD");
            ::execl(server.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x1024x24",
                    "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        // The number comes once the server listens, within seconds; a server that fails closes the pipe.
        std::string number;
        pollfd wait{ready[0], POLLIN, 0};
        char c = 0;
        while (pid_ > 0 && ::poll(&wait, 1, 60'000) == 1 && ::read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(ready[0]);
        if (c == '\n' && !number.empty())
            display_ = ":" + number;
    }
    ~Xvfb() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

class WindowOnXvfb : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        const fs::path server = onPath("Xvfb");
        if (server.empty())
            GTEST_SKIP()
                << "Xvfb is not installed (scripts/install-deps installs it): the window is not tried "
                   "on a display";
        xvfb_ = std::make_unique<Xvfb>(server, dir_.path() / "xvfb.log");
        ASSERT_FALSE(xvfb_->display().empty())
            << "Xvfb did not start: " << test::readFile(dir_.path() / "xvfb.log");
    }

    fs::path file(std::string_view name) const { return dir_.path() / name; }

    /// Runs the game's window on the server with these options after a fresh data folder's.
    ProgramRun play(std::vector<std::string> options) const {
        std::vector<std::string> args{"--seed", "1",      "--data-dir", file("data").string(),
                                      "--size", "270x480"};
        args.insert(args.end(), options.begin(), options.end());
        return runProgram(args, dir_.path(),
                          {.environment = {"DISPLAY=" + xvfb_->display()},
                           .unset = kDisplayVariables,
                           .killAfter = kRunLimit});
    }

  private:
    TempFolder dir_{"tidyzoo-window"};
    std::unique_ptr<Xvfb> xvfb_;
};

/// The keeper's place in a snapshot the script wrote.
std::optional<glm::vec3> keeperIn(const fs::path& snapshot) {
    std::ifstream in(snapshot);
    const auto scene = nlohmann::json::parse(in, nullptr, false);
    if (scene.is_discarded())
        return std::nullopt;
    for (const auto& o : scene["objects"])
        if (o.value("id", "") == "player")
            return glm::vec3(o["position"][0], o["position"][1], o["position"][2]);
    return std::nullopt;
}

TEST_F(WindowOnXvfb, AScriptPlaysTheWindowToItsEndAndTakesItsPictureFromIt) {
    // The level shows one frame plus 5 s after the splash; then the keeper is walked up the path for 1 s.
    std::ofstream(file("walk.txt")) << "wait 5.5\n"
                                    << "snapshot " << file("before.json").string() << "\n"
                                    << "stick 0 1 1\n"
                                    << "snapshot " << file("after.json").string() << "\n"
                                    << "screenshot " << file("shot.png").string() << "\n";
    const ProgramRun r = play({"--script", file("walk.txt").string()});
    ASSERT_EQ(r.status, 0) << r.err;

    const std::optional<glm::vec3> before = keeperIn(file("before.json")),
                                   after = keeperIn(file("after.json"));
    ASSERT_TRUE(before && after) << r.err;
    EXPECT_GT(after->z - before->z, 1.0f) << "the stick did not walk the keeper up the path";

    int width = 0, height = 0, channels = 0;
    const std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load(file("shot.png").c_str(), &width, &height, &channels, 4), &stbi_image_free);
    ASSERT_TRUE(pixels) << "no picture: " << r.err;
    EXPECT_EQ(width, 270);
    EXPECT_EQ(height, 480);
    const auto* rgba = reinterpret_cast<const std::uint32_t*>(pixels.get());
    const auto count = static_cast<std::size_t>(width) * height;
    EXPECT_NE(std::count(rgba, rgba + count, rgba[0]), static_cast<std::ptrdiff_t>(count))
        << "the picture is one colour";
}

TEST_F(WindowOnXvfb, SecondsEndTheWindowRun) {
    const ProgramRun r = play({"--seconds", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
}

} // namespace
} // namespace tz
