#pragma once
// The built program (TIDYZOO_BINARY) as a separate process, started the way a player or a script would
// start it: fork and exec with exactly the given arguments, no shell between. For the tests that check the
// program from outside: its exit status, its console log and its standard error.
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tz::test {

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
  public:
    explicit TempFolder(std::string_view prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX";
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TempFolder() {
        if (!path_.empty())
            std::filesystem::remove_all(path_);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    /// Empty when the folder could not be made.
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

/// How the program's process differs from this one's.
struct ProgramSetUp {
    /// "NAME=value" entries that replace this process's entries of the same name, or are added.
    std::vector<std::string> environment{};
    /// Names of this process's entries that the program does not get.
    std::vector<std::string> unset{};
    /// Runs in the new process just before the program starts; false ends it with status 126.
    std::function<bool()> inChild{};
    /// runProgram kills a program that is still running after this long (its status reads -1): a generous
    /// bound for a run that must end by itself, so that one that never ends fails the test instead of
    /// holding it until the test's own time-out.
    std::optional<std::chrono::seconds> killAfter{};
};

/// Starts the built program with `args`, its standard output on `out` and its standard error on `err`.
/// Returns its process id (below 0: not started); the caller waits for it.
inline pid_t startProgram(const std::vector<std::string>& args, int out, int err,
                          const ProgramSetUp& setUp = {}) {
    std::vector<char*> argv{const_cast<char*>(TIDYZOO_BINARY)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Built before the fork: the new process only copies descriptors and starts the program.
    std::vector<std::string> environment = setUp.environment;
    const auto name = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    for (char** e = environ; *e; ++e) {
        bool overridden = false;
        for (const std::string& own : setUp.environment)
            overridden = overridden || name(own) == name(*e);
        for (const std::string& dropped : setUp.unset)
            overridden = overridden || dropped == name(*e);
        if (!overridden)
            environment.emplace_back(*e);
    }
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        if (::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0)
            ::_exit(126);
        if (setUp.inChild && !setUp.inChild())
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return child;
}

/// What a run of the program left.
struct ProgramRun {
    /// The exit status; -1 when it did not start or did not exit by itself.
    int status = -1;
    std::string out, err;
};

/// Runs the built program with `args` to its end. Its standard output and error pass through the files
/// "out" and "err" in `scratch`.
inline ProgramRun runProgram(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                             const ProgramSetUp& setUp = {}) {
    const std::filesystem::path outFile = scratch / "out", errFile = scratch / "err";
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ProgramRun run;
    const pid_t child = out >= 0 && err >= 0 ? startProgram(args, out, err, setUp) : -1;
    if (out >= 0)
        ::close(out);
    if (err >= 0)
        ::close(err);
    int status = 0;
    pid_t waited = 0;
    if (child > 0 && setUp.killAfter) {
        const auto deadline = std::chrono::steady_clock::now() + *setUp.killAfter;
        while ((waited = ::waitpid(child, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (waited == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
    } else if (child > 0) {
        waited = ::waitpid(child, &status, 0);
    }
    if (waited == child && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.out = readFile(outFile);
    run.err = readFile(errFile);
    return run;
}

} // namespace tz::test
