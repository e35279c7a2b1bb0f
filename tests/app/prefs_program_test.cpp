// The built program against a settings file it cannot use as it is, or a change it must refuse: each run
// ends with a clear message and the right exit status, and leaves everything stored as it was.
#include "platform/prefs.h"
#include "support/program.h"

#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tz {
namespace {

namespace fs = std::filesystem;
using test::ProgramRun;
using test::readFile;
using testing::HasSubstr;

// The user and group "nobody": root writes to any file whatever its mode, so a read-only file is read-only
// only to a run without root's rights.
constexpr uid_t kNobody = 65534;

/// Runs the built program with `args`; `unprivileged`: as nobody when this test runs as root. Its output
/// goes through files in `scratch`.
ProgramRun runProgram(const std::vector<std::string>& args, const fs::path& scratch, bool unprivileged) {
    test::ProgramSetUp setUp;
    if (unprivileged && geteuid() == 0)
        setUp.inChild = [] {
            return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
        };
    return test::runProgram(args, scratch, setUp);
}

/// Every stored row as "key kind value", in key order, read by SQLite itself.
std::vector<std::string> storedRows(const fs::path& file) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT key || ' ' || kind || ' ' || quote(value) FROM prefs ORDER BY key", -1,
                           &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    if (!stmt)
        rows.push_back(std::string("cannot read: ") + sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

std::vector<std::string> folderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class StoredSettingsProgram : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        dir_ = folder_.path();
        fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }

    test::TempFolder folder_{"tz-prefs-program"};
    fs::path dir_;
};

TEST_F(StoredSettingsProgram, TroubleIsReportedAndNothingStoredChanges) {
    enum class Setting {
        Plain,
        ReadOnly,      // mode 444 in a folder its user may write, run as that user
        WriteLockHeld, // another connection holds the write lock for the whole run
    };
    struct Case {
        const char* name;
        Setting setting;
        const char* change; // SQL run on the file before, as another program would, or none
        std::vector<std::string> args;
        int status;
        std::optional<std::string> out; // none: not checked (the game's log)
        int errLines;
        std::vector<std::string> errMentions; // "FILE" stands for the settings file's path
    };
    const std::string listing =
        "PlayerCurrentSpeed\tfloat\t2.5\nTotalCoins\tint\t250\nTutorialDone\tint\t1\n";
    const Case cases[] = {
        {"read-only file: listed",
         Setting::ReadOnly,
         nullptr,
         {"prefs", "list"},
         0,
         listing,
         1,
         {"FILE", "will not be saved"}},
        {"read-only file: played",
         Setting::ReadOnly,
         nullptr,
         {"--headless", "--seconds", "1", "--seed", "1"},
         0,
         std::nullopt,
         1,
         {"FILE", "will not be saved"}},
        {"read-only file: set",
         Setting::ReadOnly,
         nullptr,
         {"prefs", "set", "TotalCoins", "int", "9"},
         1,
         "",
         2,
         {"FILE", "cannot be written", "Permission denied"}},
        {"write lock held elsewhere: set",
         Setting::WriteLockHeld,
         nullptr,
         {"prefs", "set", "TotalCoins", "int", "9"},
         1,
         "",
         1,
         {"FILE", "locked"}},
        {"an integer out of range: listed without it",
         Setting::Plain,
         "UPDATE prefs SET value = 5000000000 WHERE key = 'TotalCoins'",
         {"prefs", "list"},
         0,
         "PlayerCurrentSpeed\tfloat\t2.5\nTutorialDone\tint\t1\n",
         1,
         {"FILE", "\"TotalCoins\"", "5000000000"}},
        {"a key with a tab: refused",
         Setting::Plain,
         nullptr,
         {"prefs", "set", "Total\tCoins", "int", "9"},
         2,
         "",
         2,
         {"key", "tab"}},
        {"a key with a line break: refused",
         Setting::Plain,
         nullptr,
         {"prefs", "set", "Total\nCoins", "int", "9"},
         2,
         "",
         2,
         {"key", "line break"}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const fs::path scratch = dir_ / std::to_string(i);
        const fs::path data = scratch / "data", file = data / "settings.db";
        fs::create_directories(data);
        {
            Result<std::unique_ptr<Prefs>> made = Prefs::open(file);
            ASSERT_TRUE(made.ok()) << made.error();
            made.value()->setInt("TutorialDone", 1);
            made.value()->setInt("TotalCoins", 250);
            made.value()->setFloat("PlayerCurrentSpeed", 2.5f);
        }
        if (c.change) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, c.change, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
            sqlite3_close(db);
        }
        const std::vector<std::string> rows = storedRows(file);
        ASSERT_EQ(rows.size(), 3u) << testing::PrintToString(rows);
        if (c.setting == Setting::ReadOnly) {
            if (geteuid() == 0) {
                ASSERT_EQ(chown(data.c_str(), kNobody, kNobody) | chown(file.c_str(), kNobody, kNobody), 0);
            }
            fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        }
        const std::vector<std::string> names = folderNames(data);
        const std::string bytes = readFile(file);
        sqlite3* locker = nullptr;
        if (c.setting == Setting::WriteLockHeld) {
            ASSERT_EQ(sqlite3_open(file.c_str(), &locker), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(locker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        }

        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--data-dir", data.string()});
        const ProgramRun run = runProgram(args, scratch, c.setting == Setting::ReadOnly);
        if (locker) {
            sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(locker);
        }

        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.out) {
            EXPECT_EQ(run.out, *c.out);
        }
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.errLines) << run.err;
        for (const std::string& mention : c.errMentions)
            EXPECT_THAT(run.err, HasSubstr(mention == "FILE" ? '"' + file.string() + '"' : mention));
        EXPECT_EQ(folderNames(data), names) << "nothing set aside, nothing left behind";
        if (c.setting == Setting::ReadOnly) {
            EXPECT_TRUE(readFile(file) == bytes) << "the read-only file is untouched";
            EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        }
        EXPECT_EQ(storedRows(file), rows);
    }
}

/// Every file directly in `folder` with its bytes.
std::map<std::string, std::string> filesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] =
            entry.is_regular_file() ? readFile(entry.path()) : "(folder)";
    return files;
}

/// A settings file of this game with `keys` values, over several pages of the file.
void makeSettings(const fs::path& file, int keys) {
    Result<std::unique_ptr<Prefs>> made = Prefs::open(file);
    ASSERT_TRUE(made.ok()) << made.error();
    made.value()->setInt("TutorialDone", 1);
    for (int i = 0; i < keys; ++i)
        made.value()->setInt("Cage" + std::to_string(i) + "_currPrice", i);
}

TEST_F(StoredSettingsProgram, UnusableSettingsOrDataFolderIsReportedAndWhatWasThereIsKept) {
    enum class Outcome {
        SetAside, // the run plays on from empty settings; the old file is kept aside, byte for byte
        Kept,     // the folder is as it was
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path& data)> make;
        int status;
        Outcome outcome;
        std::vector<std::string> errMentions; // "FILE" stands for the settings file's path
        bool unprivileged = false;
    };
    const Case cases[] = {
        {"garbage",
         [](const fs::path& data) {
             std::string bytes(5000, '\0');
             for (std::size_t i = 0; i < bytes.size(); ++i)
                 bytes[i] = static_cast<char>(i * 131 + 7);
             std::ofstream(data / "settings.db", std::ios::binary) << bytes;
         },
         0,
         Outcome::SetAside,
         {"FILE", "cannot be used", "moved to"}},
        {"cut short",
         [](const fs::path& data) {
             makeSettings(data / "settings.db", 600);
             const std::string bytes = readFile(data / "settings.db");
             ASSERT_GT(bytes.size(), 3 * 4096u);
             std::ofstream(data / "settings.db", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
         },
         0,
         Outcome::SetAside,
         {"FILE", "cannot be used", "moved to"}},
        {"empty: a new file in its place, nothing to keep",
         [](const fs::path& data) { std::ofstream(data / "settings.db"); },
         0,
         Outcome::Kept,
         {}},
        {"the settings file is a folder",
         [](const fs::path& data) { fs::create_directories(data / "settings.db" / "inside"); },
         1,
         Outcome::Kept,
         {"FILE", "it is a folder"}},
        {"the data folder is a file",
         [](const fs::path& data) { std::ofstream(data / "settings.db") << "not a folder"; },
         1,
         Outcome::Kept,
         {"\"" + std::string("DATA/settings.db\""), "Not a directory"}},
        {"the data folder cannot be written",
         [](const fs::path& data) {
             // Root writes anyway: the run goes as nobody, which may not write the folder (755, root's).
             if (geteuid() != 0)
                 fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
         },
         1,
         Outcome::Kept,
         {"FILE", "its folder cannot be written", "Permission denied"},
         true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const fs::path scratch = dir_ / ("unusable" + std::to_string(i)), data = scratch / "data";
        fs::create_directories(data);
        c.make(data);
        // The data folder of the case where it is a file: the file given as --data-dir.
        const bool dataIsFile = std::string_view(c.name) == "the data folder is a file";
        const fs::path dataDir = dataIsFile ? data / "settings.db" : data;
        const std::map<std::string, std::string> before = filesIn(data);

        const ProgramRun run =
            runProgram({"--headless", "--seconds", "0.5", "--seed", "1", "--data-dir", dataDir.string()},
                       scratch, c.unprivileged);
        fs::permissions(data, fs::perms::owner_all);

        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.errMentions.empty() ? 0 : 1) << run.err;
        for (std::string mention : c.errMentions) {
            if (mention == "FILE")
                mention = '"' + (data / "settings.db").string() + '"';
            if (const auto at = mention.find("DATA"); at != std::string::npos)
                mention.replace(at, 4, dataDir.string());
            EXPECT_THAT(run.err, HasSubstr(mention));
        }
        const std::map<std::string, std::string> after = filesIn(data);
        if (c.outcome == Outcome::Kept) {
            const auto was = before.find("settings.db");
            if (was != before.end() && was->second.empty())
                EXPECT_THAT(storedRows(data / "settings.db"), testing::IsEmpty()) << "a settings file, empty";
            else
                EXPECT_EQ(after, before);
            continue;
        }
        const auto aside = std::find_if(after.begin(), after.end(), [](const auto& file) {
            return file.first.starts_with("settings.db.damaged-");
        });
        ASSERT_NE(aside, after.end());
        EXPECT_TRUE(aside->second == before.at("settings.db")) << "the file set aside is the file as it was";
        EXPECT_THAT(run.err, HasSubstr('"' + (data / aside->first).string() + '"'));
    }
}

TEST_F(StoredSettingsProgram, LockedSettingsFileIsWaitedForThenPlayedWithoutAndKeptAsItWas) {
    struct Case {
        const char* name;
        const char* lock; // run by a connection of this test, which holds the lock while the game plays
        std::vector<std::string> errMentions;
        std::string coins; // TotalCoins in the game's listing: from the level's start either way
    };
    const Case cases[] = {
        {"locked for reading and writing",
         "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE prefs SET value = value; COMMIT",
         {"FILE", "stays locked by another program", "plays from memory", "will not be saved"},
         "TotalCoins\tint\t100000"},
        {"locked for writing",
         "BEGIN IMMEDIATE",
         {"FILE", "Cannot save the settings", "locked"},
         "TotalCoins\tint\t100000"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const fs::path scratch = dir_ / ("locked" + std::to_string(i)), data = scratch / "data",
                       file = data / "settings.db", script = scratch / "play.txt";
        fs::create_directories(data);
        makeSettings(file, 3);
        std::ofstream(script) << "wait 6\nprefs\n";
        const std::vector<std::string> rows = storedRows(file);

        // Read before the lock is taken: closing any of this process's descriptors of the file would drop the
        // lock (POSIX locks belong to the process). The lock's own writes go to the log, not to the file.
        const std::string bytes = readFile(file);
        sqlite3* locker = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &locker), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(locker, c.lock, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(locker);
        const ProgramRun run = runProgram(
            {"--headless", "--seed", "1", "--data-dir", data.string(), "--script", script.string()}, scratch,
            false);
        const std::string played = readFile(file);
        sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(locker);

        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(run.err, HasSubstr("--- end of prefs")) << "the game played";
        EXPECT_THAT(run.err, HasSubstr(c.coins));
        for (const std::string& mention : c.errMentions)
            EXPECT_THAT(run.err, HasSubstr(mention == "FILE" ? '"' + file.string() + '"' : mention));
        EXPECT_TRUE(played == bytes) << "the game changed the file";
        EXPECT_EQ(storedRows(file), rows);
    }
}

} // namespace
} // namespace tz
