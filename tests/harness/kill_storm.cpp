// kill_storm: plays level2 headless in the built program with scenario scripts that spend coins, kills it
// with SIGKILL at random moments and checks the settings file after every kill.
//
//   kill_storm [--kills N] [--restart-every N] [--seed S]
//
// Two scenarios take turns: the keeper stands on Cage1's tile until it is paid, and the keeper buys Cage1's
// two animals, hires the first helper, buys that helper's four steps and the keeper's own four. After a kill
// the file must open, pass PRAGMA integrity_check, hold what a reader saw committed just before the kill and
// at most the frame that was running besides (nothing else lost or made up), keep every purchase whole (a
// level with its value, a tile's bought flag with its price of 0), and its balance plus what the run's tiles
// and shops took must be the 100000 the level starts with: no half step. Every N-th kill the next run starts
// from the file the kill left and must show that progress at its start and go on from it; the other runs
// start afresh from the seeded settings, so that kills stay independent. Exits 1 at the first fault, with
// what it found.
#include "support/program.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tz {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// What the level's start sets "TotalCoins" to, at every start. [Units: coins]
constexpr int kStartCoins = 100000;
/// The line after a script's `prefs` listing: the level has started, the spending is about to begin.
constexpr std::string_view kListingEnd = "--- end of prefs\n";

/// Stored values by key as whole numbers: the scenarios' values are integers but for a helper's position,
/// a float that only has to be there.
using Stored = std::map<std::string, int>;

int valueOf(const Stored& stored, const std::string& key, int fallback) {
    const auto it = stored.find(key);
    return it == stored.end() ? fallback : it->second;
}

std::string describe(const Stored& stored) {
    std::string text;
    for (const auto& [key, value] : stored)
        text += (text.empty() ? "" : ", ") + key + "=" + std::to_string(value);
    return "{" + text + "}";
}

/// The stored rows as a reader of the file sees them now, opened read-only; none (and why in `fault`) when
/// the file cannot be read just now, busy in the middle of a commit.
std::optional<Stored> readStored(const fs::path& file, std::string* fault = nullptr) {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    std::optional<Stored> stored;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &stmt, nullptr) == SQLITE_OK) {
        stored.emplace();
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
            const std::string key(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            (*stored)[key] = sqlite3_column_int(stmt, 2);
        }
        if (step != SQLITE_DONE)
            stored.reset();
    }
    if (!stored && fault)
        *fault = std::string("cannot read: ") + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return stored;
}

/// PRAGMA integrity_check's report, the file opened read-only as the kill left it.
std::string integrityReport(const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    std::string report;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK) {
        report = std::string("cannot open: ") + (db ? sqlite3_errmsg(db) : "out of memory");
    } else {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            report += (report.empty() ? "" : "; ") +
                      std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return report;
}

/// One way of spending coins: the settings it starts from, the script, and how its stored progress reads.
struct Scenario {
    std::string name;
    Stored seed;
    std::string script;
    /// Purchases (or tile steps) the stored state shows done, and the most there are.
    std::function<int(const Stored&)> progress;
    int complete;
    /// The most progress one frame makes.
    int perFrame;
    /// The coins that progress has cost.
    std::function<int(const Stored&)> spent;
    /// What in the stored state is not in step (a level without its value, a price without its flag).
    std::function<std::vector<std::string>(const Stored&)> outOfStep;
};

/// Cage1's tile, 500 coins, drained 5 at a time while the keeper stands on it.
Scenario tileScenario() {
    constexpr int kPrice = 500, kStep = 5;
    const auto remaining = [](const Stored& s) { return valueOf(s, "Cage1_currPrice", kPrice); };
    return {
        .name = "tile",
        .seed = {{"TutorialDone", 1}},
        .script = "wait 5.5\n"
                  "walk_to -1.2 -8.2\n" // just short of Cage1's tile
                  "prefs\n"
                  "walk_to -1.2 -6\n"
                  "wait 5.5\n"
                  "quit\n",
        .progress =
            [remaining](const Stored& s) { return (kPrice - remaining(s)) / kStep + valueOf(s, "Cage1", 0); },
        .complete = kPrice / kStep + 1,
        .perFrame = 2, // the last step pays and buys
        .spent = [remaining](const Stored& s) { return kPrice - remaining(s); },
        .outOfStep =
            [remaining](const Stored& s) {
                std::vector<std::string> faults;
                const int price = remaining(s);
                if (price % kStep != 0 || price < 0 || price > kPrice)
                    faults.push_back("Cage1_currPrice " + std::to_string(price) +
                                     " is no whole number of steps");
                const bool bought = valueOf(s, "Cage1", 0) == 1;
                if (bought != (price == 0) && s.contains("Cage1_currPrice"))
                    faults.push_back("Cage1's bought flag and its remaining price disagree");
                if (valueOf(s, "TotalZooUnlock", 0) != (bought ? 1 : 0))
                    faults.push_back("TotalZooUnlock does not count the bought cage");
                return faults;
            },
    };
}

/// An upgrade line as the stored settings keep it: its level, the value each step raises, the prices.
struct Line {
    const char* levelKey;
    const char* valueKey;
    int base, step;
    int prices[2];
};

/// Cage1's animals, the first helper's hire and its two lines, the keeper's two lines; level2's prices.
Scenario shopsScenario() {
    static const Line lines[] = {
        {"Cage1_Level", "Cage1_TotalNo", 0, 1, {3000, 7000}},
        {"Helper1_SpeedUpdate_Level", "Helper1_CurrentSpeed", 4, 1, {600, 1500}},
        {"Helper1_PoopUpdate_Level", "Helper1_MaxDung", 5, 5, {600, 1500}},
        {"PlayerSpeedUpdate_Level", "PlayerCurrentSpeed", 2, 1, {4000, 10000}},
        {"PlayerPoopUpdate_Level", "MaxDungCollect", 5, 5, {3000, 8000}},
    };
    constexpr int kHirePrice = 1000;
    const auto hired = [](const Stored& s) { return valueOf(s, "Helper1", 0) == 1; };
    return {
        .name = "shops",
        // Cage1 bought opens the first helper's slot; the keeper's tile bought opens the hedge to its shop.
        // The entrance stays shut, so no visitor pays coins that the keeper could walk over.
        .seed = {{"TutorialDone", 1},
                 {"Cage1", 1},
                 {"Cage1_currPrice", 0},
                 {"TotalZooUnlock", 1},
                 {"PlayerUpgradtionTile", 1},
                 {"PlayerUpgradtionTile_currPrice", 0}},
        .script = "wait 5.5\n"
                  "walk_to -0.9 -10.4\n" // Cage1's shop
                  "wait 0.3\n"
                  "prefs\n"
                  "click CageShopBuy\nwait 0.1\nclick CageShopBuy\n"
                  "walk_to HelperHireZone\nwait 0.3\n"
                  "click HelperBuy1\n"
                  "walk_to -2 -12.5\nwait 0.3\n" // the helper's pad, shown by the hire
                  "click Helper1SpeedBuy\nwait 0.1\nclick Helper1SpeedBuy\nwait 0.1\n"
                  "click Helper1BagBuy\nwait 0.1\nclick Helper1BagBuy\n"
                  "walk_to -15 -12.5\nwalk_to -15 30\nwalk_to 0 35\nwait 0.3\n" // round the cages to the shop
                  "click SpeedBuy\nwait 0.1\nclick SpeedBuy\nwait 0.1\n"
                  "click BagBuy\nwait 0.1\nclick BagBuy\nwait 0.1\n"
                  "quit\n",
        .progress =
            [hired](const Stored& s) {
                int done = hired(s) ? 1 : 0;
                for (const Line& line : lines)
                    done += valueOf(s, line.levelKey, 0);
                return done;
            },
        .complete = 1 + 2 * static_cast<int>(std::size(lines)),
        .perFrame = 1,
        .spent =
            [hired](const Stored& s) {
                int coins = hired(s) ? kHirePrice : 0;
                for (const Line& line : lines)
                    for (int level = 0; level < std::min(valueOf(s, line.levelKey, 0), 2); ++level)
                        coins += line.prices[level];
                return coins;
            },
        .outOfStep =
            [hired](const Stored& s) {
                std::vector<std::string> faults;
                for (const Line& line : lines) {
                    const int level = valueOf(s, line.levelKey, 0);
                    if (level < 0 || level > 2 ||
                        valueOf(s, line.valueKey, line.base) != line.base + level * line.step)
                        faults.push_back(std::string(line.levelKey) + " and " + line.valueKey + " disagree");
                }
                const bool placed = s.contains("Helper1_x") && s.contains("Helper1_z");
                if (hired(s) != placed)
                    faults.push_back("Helper1's hired flag and its stored position disagree");
                if (!hired(s) &&
                    valueOf(s, "Helper1_SpeedUpdate_Level", 0) + valueOf(s, "Helper1_PoopUpdate_Level", 0) >
                        0)
                    faults.push_back("Helper1 has upgrades but is not hired");
                return faults;
            },
    };
}

/// How one run went.
struct Run {
    bool killed = false;
    bool listed = false;         // it printed its listing: the level had started
    Stored lastSeen;             // what a reader saw committed while the program stood still before the kill
    std::string err;             // its standard error
    double secondsToListing = 0; // wall time from its start to its listing
};

class KillStorm {
  public:
    KillStorm(fs::path work, unsigned seed, int restartEvery)
        : work_(std::move(work)), random_(seed), restartEvery_(restartEvery) {}

    /// Seeds each scenario's settings once with `tidyzoo prefs set`, as a player's tools would.
    bool seed(const Scenario& s) {
        const fs::path data = work_ / ("seed-" + s.name);
        for (const auto& [key, value] : s.seed) {
            const test::ProgramRun r = test::runProgram(
                {"prefs", "set", key, "int", std::to_string(value), "--data-dir", data.string()}, work_);
            if (r.status != 0)
                return fail(s, "prefs set " + key + " failed: " + r.err);
        }
        std::ofstream(work_ / (s.name + ".txt")) << s.script;
        return true;
    }

    /// One run of `s` killed at a random moment, and the checks of what it left. False at a fault.
    bool killOnce(const Scenario& s, int& kills) {
        Progress& p = progress_[s.name];
        const fs::path data = work_ / ("data-" + s.name), file = data / "settings.db";
        const bool restart = p.fromKill && p.kills % restartEvery_ == 0 && s.progress(p.before) < s.complete;
        if (!restart) {
            fs::remove_all(data);
            fs::copy(work_ / ("seed-" + s.name), data, fs::copy_options::recursive);
        }
        std::string fault;
        const std::optional<Stored> before = readStored(file, &fault);
        if (!before)
            return fail(s, "the settings to start from: " + fault);

        const Run run = play(s, data, file, s.progress(*before));
        p.fromKill = run.killed;
        if (!run.killed)
            return true; // the script ran out first: no kill to check
        ++kills;
        ++p.kills;
        const std::string context =
            std::string(restart ? "a restart from " : "a fresh run from ") + describe(*before);

        if (const std::string report = integrityReport(file); report != "ok")
            return fail(s, context + ": integrity check: " + report);
        const std::optional<Stored> after = readStored(file, &fault);
        if (!after)
            return fail(s, context + ": " + fault);
        // A kill while the program stood in a commit may keep that commit, which no reader saw yet: the frame
        // that was running. Nothing a reader saw is lost, and nothing beyond that frame is there.
        const int seen = s.progress(run.lastSeen), kept = s.progress(*after);
        const bool lost = std::any_of(run.lastSeen.begin(), run.lastSeen.end(),
                                      [&](const auto& entry) { return !after->contains(entry.first); });
        if (lost || kept < seen || kept > seen + s.perFrame)
            return fail(s, context + ": committed before the kill " + describe(run.lastSeen) + ", after it " +
                               describe(*after));
        if (const std::vector<std::string> faults = s.outOfStep(*after); !faults.empty())
            return fail(s, context + ": " + faults.front() + " in " + describe(*after));
        // Killed before the level's start wrote anything, the file is as the run found it.
        if (*after != *before) {
            const int balance = valueOf(*after, "TotalCoins", 400);
            const int taken = s.spent(*after) - s.spent(*before);
            if (balance + taken != kStartCoins)
                return fail(s, context + ": a balance of " + std::to_string(balance) + " and " +
                                   std::to_string(taken) + " coins spent make no " +
                                   std::to_string(kStartCoins) + " in " + describe(*after));
            if (s.progress(*after) < s.progress(*before))
                return fail(s, context + ": progress went back to " + describe(*after));
        }
        if (restart && run.listed) {
            // The restarted start shows what the kill left, with the level's own balance.
            Stored expected = *before;
            expected["TotalCoins"] = kStartCoins;
            if (const std::optional<Stored> shown = listingIn(run.err); shown.value_or(Stored{}) != expected)
                return fail(s, context + ": the restart's start shows " + describe(shown.value_or(Stored{})));
        }
        const test::ProgramRun listed =
            test::runProgram({"prefs", "list", "--data-dir", data.string()}, work_);
        if (listed.status != 0 || !listed.err.empty())
            return fail(s, context + ": prefs list after the kill: status " + std::to_string(listed.status) +
                               ", " + listed.err);

        const int done = s.progress(*after);
        p.midway += done > s.progress(*before) && done < s.complete;
        p.restarts += restart;
        p.wentOn += restart && done > s.progress(*before);
        p.completed += done >= s.complete;
        p.early += !run.listed;
        p.before = *after;
        return true;
    }

    /// Prints what the kills of `s` found; false when they never caught it half-way or never went on.
    bool summary(const Scenario& s) {
        const Progress& p = progress_[s.name];
        std::printf("%s: %d kills: %d before the level started, %d half-way, %d with everything bought; "
                    "%d restarts from a killed file, %d went on from it\n",
                    s.name.c_str(), p.kills, p.early, p.midway, p.completed, p.restarts, p.wentOn);
        if (p.kills >= 10 && (p.midway == 0 || (p.restarts > 0 && p.wentOn == 0)))
            return fail(s, "no kill landed half-way, or no restart went on");
        return true;
    }

  private:
    struct Progress {
        Stored before; // what the last kill left
        bool fromKill = false;
        int kills = 0, early = 0, midway = 0, completed = 0, restarts = 0, wentOn = 0;
    };

    bool fail(const Scenario& s, const std::string& message) {
        std::fprintf(stderr, "kill_storm: %s: %s\n", s.name.c_str(), message.c_str());
        return false;
    }

    /// The listing of the run's first `prefs`, as stored integers.
    static std::optional<Stored> listingIn(const std::string& err) {
        const size_t start = err.find("--- prefs (");
        const size_t end = err.find(kListingEnd);
        if (start == std::string::npos || end == std::string::npos)
            return std::nullopt;
        Stored shown;
        std::istringstream lines(err.substr(start, end - start));
        std::string line;
        std::getline(lines, line); // the frame's heading
        while (std::getline(lines, line)) {
            const size_t kind = line.find('\t'), value = line.find('\t', kind + 1);
            if (value == std::string::npos)
                return std::nullopt;
            shown[line.substr(0, kind)] =
                static_cast<int>(std::strtol(line.c_str() + value + 1, nullptr, 10));
        }
        return shown;
    }

    /// Runs `s` in `data` and kills it. One run in eight is killed after a random wall time from its start,
    /// wherever it stands (the splash, the level's loading); the others once the level has started, when the
    /// stored progress has reached a random point of what is left of the scenario (`from` is done): then the
    /// program runs in slices of 50 to 400 µs and after each stands still (SIGSTOP) while a connection of
    /// this harness reads the file, and is killed there or let go on. A kill thus lands anywhere in a frame:
    /// in the game's steps, in a commit, in the copy of the log back into the file.
    Run play(const Scenario& s, const fs::path& data, const fs::path& file, int from) {
        Run run;
        int err[2];
        const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (out < 0 || ::pipe2(err, O_CLOEXEC) != 0)
            return run;
        const bool early = std::uniform_int_distribution<int>(0, 7)(random_) == 0;
        const int target = std::uniform_int_distribution<int>(from, s.complete)(random_);
        const auto started = Clock::now();
        const pid_t child =
            test::startProgram({"--headless", "--seed", std::to_string(random_() % 1000), "--data-dir",
                                data.string(), "--script", (work_ / (s.name + ".txt")).string()},
                               out, err[1]);
        ::close(out);
        ::close(err[1]);
        ::fcntl(err[0], F_SETFL, O_NONBLOCK);
        const auto readSome = [&] {
            char chunk[4096];
            for (ssize_t got; (got = ::read(err[0], chunk, sizeof chunk)) > 0;)
                run.err.append(chunk, static_cast<size_t>(got));
        };
        const auto killAt =
            started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                          std::uniform_real_distribution<double>(0, typicalListing_)(random_)));
        std::uniform_int_distribution<int> slice(50, 400);
        int status = 0;
        bool ended = child <= 0;
        while (!ended && !run.killed) {
            std::this_thread::sleep_for(std::chrono::microseconds(slice(random_)));
            readSome();
            if (!run.listed && run.err.find(kListingEnd) != std::string::npos) {
                run.listed = true;
                run.secondsToListing = std::chrono::duration<double>(Clock::now() - started).count();
            }
            if (!(early ? Clock::now() >= killAt : run.listed))
                continue;
            ::kill(child, SIGSTOP);
            if (::waitpid(child, &status, WUNTRACED) != child || !WIFSTOPPED(status)) {
                ended = true;
            } else if (const std::optional<Stored> seen = readStored(file);
                       seen && (early || s.progress(*seen) >= target)) {
                run.lastSeen = *seen;
                ::kill(child, SIGKILL);
                run.killed = true;
            } else {
                ::kill(child, SIGCONT);
            }
        }
        if (!ended)
            ::waitpid(child, &status, 0);
        readSome();
        ::close(err[0]);
        if (run.killed && !(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
            run.killed = false;
        if (run.listed)
            typicalListing_ = run.secondsToListing;
        return run;
    }

    fs::path work_;
    std::mt19937 random_;
    int restartEvery_;
    double typicalListing_ = 1.0; // [Units: s of wall time] the last run's time to its listing
    std::map<std::string, Progress> progress_;
};

int usage() {
    std::fprintf(stderr, "usage: kill_storm [--kills N] [--restart-every N] [--seed S]\n");
    return 2;
}

} // namespace
} // namespace tz

int main(int argc, char** argv) {
    int kills = 50, restartEvery = 2;
    unsigned seed = std::random_device{}();
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (i + 1 >= argc)
            return tz::usage();
        // Counts from 1 to a million; a seed from 0 to 2^32-1.
        const bool isSeed = option == "--seed";
        char* end = nullptr;
        const char* text = argv[++i];
        const long long value = std::strtoll(text, &end, 10);
        if (end == text || *end != '\0' || value < (isSeed ? 0 : 1) ||
            value > (isSeed ? 4294967295LL : 1000000))
            return tz::usage();
        if (option == "--kills")
            kills = static_cast<int>(value);
        else if (option == "--restart-every")
            restartEvery = static_cast<int>(value);
        else if (isSeed)
            seed = static_cast<unsigned>(value);
        else
            return tz::usage();
    }
    std::printf("kill_storm: %d kills, a restart from the killed file every %d, seed %u\n", kills,
                restartEvery, seed);
    std::fflush(stdout);
    const tz::test::TempFolder work("tidyzoo-kill-storm");
    tz::KillStorm storm(work.path(), seed, restartEvery);
    const tz::Scenario scenarios[] = {tz::tileScenario(), tz::shopsScenario()};
    for (const tz::Scenario& s : scenarios)
        if (!storm.seed(s))
            return 1;
    int done = 0;
    for (int run = 0; done < kills; ++run) {
        if (run > 4 * kills) {
            std::fprintf(stderr, "kill_storm: %d runs ended by themselves before a kill\n", run - done);
            return 1;
        }
        const tz::Scenario& s = scenarios[run % 2];
        if (!storm.killOnce(s, done))
            return 1;
    }
    bool ok = true;
    for (const tz::Scenario& s : scenarios)
        ok = storm.summary(s) && ok;
    return ok ? 0 : 1;
}
