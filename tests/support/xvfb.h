#pragma once
// A private X server for the tests that open the game's window: Xvfb, drawn by Mesa's software rasteriser,
// and a test fixture that starts one for each test (skipped where Xvfb is not installed).
#include "support/program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tz::test {

/// Display variables of the test's own session that must not reach a run.
inline const std::vector<std::string> kDisplayVariables = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};

/// Where `program` is found on PATH; empty when it is not.
inline std::filesystem::path onPath(std::string_view program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const std::string_view folder = rest.substr(0, rest.find(':'));
        rest.remove_prefix(std::min(rest.size(), folder.size() + 1));
        std::filesystem::path candidate = std::filesystem::path(folder) / program;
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
    Xvfb(const std::filesystem::path& server, const std::filesystem::path& log) {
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

/// A test with an X server of its own and a temporary folder.
class OnXvfb : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        const std::filesystem::path server = onPath("Xvfb");
        if (server.empty())
            GTEST_SKIP()
                << "Xvfb is not installed (scripts/install-deps installs it): the window is not tried "
                   "on a display";
        xvfb_ = std::make_unique<Xvfb>(server, dir_.path() / "xvfb.log");
        ASSERT_FALSE(xvfb_->display().empty())
            << "Xvfb did not start: " << readFile(dir_.path() / "xvfb.log");
    }

    const std::filesystem::path& folder() const { return dir_.path(); }
    std::filesystem::path file(std::string_view name) const { return dir_.path() / name; }

    /// How a run of the game's window is started on the server: the display is the server's, and a run
    /// that never ends is killed after `limit`.
    ProgramSetUp onTheServer(std::chrono::seconds limit) const {
        return {
            .environment = {"DISPLAY=" + xvfb_->display()}, .unset = kDisplayVariables, .killAfter = limit};
    }

  private:
    TempFolder dir_{"tidyzoo-window"};
    std::unique_ptr<Xvfb> xvfb_;
};

} // namespace tz::test
