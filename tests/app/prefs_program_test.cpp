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
#include <iterator>
#include <optional>
#include <string>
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

} // namespace
} // namespace tz
