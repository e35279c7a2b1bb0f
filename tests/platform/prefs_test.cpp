/*
 * Runs a settings store kept in an SQLite database through value conversion, flushing, lock
 * contention, killed writers and damaged files. The fixture gives a test a fresh temporary folder
 * and a database path inside it; the test opens a store there, changes it, then usually destroys
 * and reopens it to see what reached the disk. Where the store's own getters can't show enough,
 * the helpers look past it: they read raw file bytes, count commits in the write-ahead log, or use
 * a second SQLite connection to edit the file or hold its write lock. A store has to be destroyed
 * before its file is reopened for checking, because destruction writes what is still pending.
 */
#include "platform/prefs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tz {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Comparing bit patterns lets NaN equal itself and tells -0.0f from 0.0f, neither of which == on
// floats does.
std::uint32_t bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// A file that is missing or can't be opened reads as an empty string, not as a failure.
std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces any earlier content. The stream is a temporary, so it is flushed and closed when the
// statement ends and the next line can already read the bytes.
void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs one or more statements over a connection of its own, stopping at the first that fails.
// Opening creates the file if it does not exist. A failed ASSERT leaves just this helper, so the
// calling test carries on with the failure recorded.
void execSql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The caller must make sure that four bytes exist from `at` on. As an example, the bytes 00 00 10
// 00 give 0x1000, which is 4096.
std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    // Without the cast to unsigned char, a byte of 0x80 or more could be sign-extended and set all
    // the higher bits of the result.
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

/// The committed transactions in a WAL file: frames of the current salt whose commit field is set.
int walCommits(const fs::path& wal) {
    // A log that is missing, or shorter than its 32-byte header, counts as no commits.
    const std::string bytes = readBytes(wal);
    if (bytes.size() < 32)
        return 0;
    // The page size is stored at offset 8 of the header and a frame puts 24 bytes of its own
    // before the page. With 4096-byte pages a frame takes 4120 bytes, so frames begin at 32, 4152,
    // 8272 and so on.
    const std::size_t frameSize = 24 + bigEndian(bytes, 8);
    int commits = 0;
    for (std::size_t at = 32; at + frameSize <= bytes.size(); at += frameSize) {
        // A log that starts over is overwritten from the front, so frames of the earlier run can
        // remain behind the new ones. They carry the old salts, and the count ends at the first of
        // them.
        if (bigEndian(bytes, at + 8) != bigEndian(bytes, 16) ||
            bigEndian(bytes, at + 12) != bigEndian(bytes, 20))
            break;
        // A transaction of several pages has several frames, and its last one alone has a nonzero
        // value here. Counting these therefore counts transactions, not pages.
        if (bigEndian(bytes, at + 4) != 0)
            ++commits;
    }
    return commits;
}

// Keeps a test's files in a temporary folder of its own, removed afterwards, so tests can't see
// each other's settings.
class PrefsTest : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place and creates the folder, so it needs a writable string;
        // afterwards `pattern` holds the real name.
        std::string pattern = (fs::temp_directory_path() / "tz-prefs-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The "save" folder is deliberately left uncreated: opening the store has to make it, and
        // the in-memory test checks that it stays absent.
        file_ = dir_ / "save" / "prefs.db";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // If opening fails, the failure is recorded and an in-memory store is returned, so the test
    // can go on without dereferencing null.
    std::unique_ptr<Prefs> open(const fs::path& file) {
        Result<std::unique_ptr<Prefs>> opened = Prefs::open(file);
        EXPECT_TRUE(opened.ok()) << opened.error();
        return opened.ok() ? std::move(opened.value()) : Prefs::inMemory();
    }
    std::unique_ptr<Prefs> open() { return open(file_); }

    /// The files that a damaged settings file was moved to, next to `file`.
    static std::vector<fs::path> setAside(const fs::path& file) {
        std::vector<fs::path> found;
        for (const auto& item : fs::directory_iterator(file.parent_path())) {
            const std::string name = item.path().filename().string();
            // A database can be moved together with its -wal and -shm companions. Skipping those
            // makes one damaged database count once.
            if (name.starts_with(file.filename().string() + ".damaged-") && !name.ends_with("-wal") &&
                !name.ends_with("-shm"))
                found.push_back(item.path());
        }
        // Directory iteration has no fixed order, so the names are sorted to give a stable result.
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path dir_;
    fs::path file_;
};

TEST_F(PrefsTest, ValuesReadAsEitherKindAndSurviveReopening) {
    // One write of the given kind, and what both getters must then return. The written field of
    // the other kind is ignored.
    struct Case {
        PrefKind kind;
        int intWritten;
        float floatWritten;
        int intRead;
        float floatRead;
    };
    // Floats read as ints drop their fraction toward zero (2.7 gives 2, -2.7 gives -2), stop at
    // the int limits when out of range, and give 0 for NaN. An int read as a float is rounded to
    // the nearest one, so 2147483647 becomes 2147483648.0f.
    const Case cases[] = {
        {PrefKind::Int, 3, 0, 3, 3.0f},
        {PrefKind::Int, -7, 0, -7, -7.0f},
        {PrefKind::Int, kIntMax, 0, kIntMax, 2147483648.0f},
        {PrefKind::Int, kIntMin, 0, kIntMin, -2147483648.0f},
        {PrefKind::Float, 0, 2.7f, 2, 2.7f},
        {PrefKind::Float, 0, -2.7f, -2, -2.7f},
        {PrefKind::Float, 0, 0.1f, 0, 0.1f},
        {PrefKind::Float, 0, -0.0f, 0, -0.0f},
        {PrefKind::Float, 0, 1e20f, kIntMax, 1e20f},
        {PrefKind::Float, 0, -1e20f, kIntMin, -1e20f},
        {PrefKind::Float, 0, kInf, kIntMax, kInf},
        {PrefKind::Float, 0, kNaN, 0, kNaN},
    };
    const auto check = [&](const Prefs& prefs, const char* when) {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(testing::Message() << when << ", case " << i);
            const std::string key = "key" + std::to_string(i);
            // The fallback 99 matches no expected value, so a key that got lost fails the check
            // instead of passing by chance.
            EXPECT_EQ(prefs.getInt(key, 99), cases[i].intRead);
            EXPECT_EQ(bits(prefs.getFloat(key, 99.0f)), bits(cases[i].floatRead));
        }
    };

    auto prefs = open();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string key = "key" + std::to_string(i);
        prefs->setFloat(key, 42.5f); // replaced below, by a value of either kind
        if (cases[i].kind == PrefKind::Int)
            prefs->setInt(key, cases[i].intWritten);
        else
            prefs->setFloat(key, cases[i].floatWritten);
    }
    check(*prefs, "before flushing");
    // There was no flush, so the check after reopening also shows that destroying the store writes
    // its pending changes.
    prefs.reset();
    check(*open(), "after reopening");
}

TEST_F(PrefsTest, AbsentKeysGiveTheFallback) {
    auto prefs = open();
    prefs->setInt("Coins", 10);
    // Keys match byte for byte: a different case or a trailing space makes another key. A wipe
    // takes effect on reads at once, before any flush.
    EXPECT_EQ(prefs->getInt("coins"), 0);
    EXPECT_EQ(prefs->getInt("coins", 5), 5);
    EXPECT_EQ(prefs->getFloat("Coins ", 2.0f), 2.0f);
    EXPECT_EQ(prefs->getFloat("PlayerCurrentSpeed", 2.0f), 2.0f);
    EXPECT_EQ(prefs->getInt("Coins", 5), 10);
    prefs->wipe();
    EXPECT_EQ(prefs->getInt("Coins", 5), 5);
}

TEST_F(PrefsTest, EntriesAreSortedByKeyBytes) {
    auto prefs = open();
    // The keys include an empty one and one starting with byte 0xC3. That byte must sort after the
    // ASCII letters, which holds if bytes compare as unsigned; as signed values it would come
    // first.
    for (const char* key : {"b", "\xc3\xa9t\xc3\xa9", "A", "ab", "", "a", "B"})
        prefs->setInt(key, 1);
    // Rewrites an int key as a float. It must keep a single entry, now of kind Float, whose int
    // view is 1.5 cut to 1.
    prefs->setFloat("ab", 1.5f);
    const std::vector<std::string> expected = {"", "A", "B", "a", "ab", "b", "\xc3\xa9t\xc3\xa9"};
    // The first pass checks the order held in memory, the second the order after loading from the
    // file.
    for (const auto& reopened : {false, true}) {
        if (reopened) {
            prefs.reset();
            prefs = open();
        }
        const std::vector<PrefEntry> entries = prefs->entries();
        std::vector<std::string> keys;
        keys.reserve(entries.size());
        for (const PrefEntry& entry : entries)
            keys.push_back(entry.key);
        EXPECT_EQ(keys, expected);
        ASSERT_EQ(entries.size(), expected.size());
        EXPECT_EQ(entries[4].kind, PrefKind::Float);
        EXPECT_EQ(entries[4].intValue, 1);
        EXPECT_EQ(entries[4].floatValue, 1.5f);
        EXPECT_EQ(entries[5].kind, PrefKind::Int);
    }
}

TEST_F(PrefsTest, OneFlushIsOneTransactionWithTheWipeInItsPlace) {
    const fs::path wal = file_.string() + "-wal";
    auto prefs = open();
    prefs->setInt("old", 1);
    prefs->flush();
    // Opening the store and the first flush may have committed already, so later counts are taken
    // relative to this one.
    const int before = walCommits(wal);

    for (int i = 0; i < 100; ++i)
        prefs->setInt("frame" + std::to_string(i), i);
    prefs->setInt("dropped", 1);
    // The wipe falls between pending writes: it must remove the stored "old" and the 101 keys set
    // just before it, but not "kept" and "speed", set after it.
    prefs->wipe();
    prefs->setInt("kept", 2);
    prefs->setFloat("speed", 0.5f);
    prefs->setFloat("speed", 2.5f);
    EXPECT_TRUE(prefs->hasPendingWrites());
    EXPECT_EQ(prefs->getInt("old", -1), -1);
    prefs->flush();
    EXPECT_FALSE(prefs->hasPendingWrites());
    // More than a hundred calls add exactly one commit, so a reader of the file can't find the
    // wipe without the writes that follow it.
    EXPECT_EQ(walCommits(wal) - before, 1);

    prefs->flush();
    prefs->setInt("kept", 2);
    EXPECT_FALSE(prefs->hasPendingWrites()) << "writing the value a key holds is no write";
    prefs->flush();
    EXPECT_EQ(walCommits(wal) - before, 1) << "a flush with nothing pending writes nothing";

    // Reopening shows that the wipe kept its place on disk too: two entries remain, and "speed"
    // has the later of its two values.
    prefs.reset();
    prefs = open();
    const std::vector<PrefEntry> entries = prefs->entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].key, "kept");
    EXPECT_EQ(entries[0].intValue, 2);
    EXPECT_EQ(entries[1].key, "speed");
    EXPECT_EQ(entries[1].floatValue, 2.5f);

    // The opposite order: a wipe after the last write leaves nothing behind.
    prefs->setInt("late", 3);
    prefs->wipe();
    prefs->flush();
    prefs.reset();
    EXPECT_TRUE(open()->entries().empty());
}

// The log is copied back into the database in the background and then starts over, with new salts in its
// header: it does not grow for as long as the game runs, even when the game writes without pause.
TEST_F(PrefsTest, LongSessionsDoNotGrowTheLogForever) {
    // Returns the eight salt bytes at offset 16 of the log's header. They change when the log
    // starts over, which makes that visible without watching the file's size.
    const auto salts = [wal = file_.string() + "-wal"] {
        std::ifstream in(wal, std::ios::binary);
        std::string header(32, '\0');
        in.read(header.data(), 32);
        return header.substr(16, 8);
    };
    auto prefs = open();
    int frame = 0;
    // One page per frame; the background copy starts at 1000 pages, the writer's own at 4000.
    const auto runUntilTheLogStartsOver = [&](int frames, bool paced) {
        const std::string before = salts();
        // Ends early once the salts change, so `frames` is just an upper limit. `frame` lives
        // outside the lambda and keeps rising across both calls; a repeated value would leave
        // nothing to flush, and the log would not grow.
        for (const int last = frame + frames; frame < last && salts() == before;) {
            prefs->setInt("frame", ++frame);
            prefs->flush();
            // Past 1000 pages, frames as a game's: a short write, then time for the background copy.
            if (paced && frame > 1000)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return salts() != before;
    };
    EXPECT_TRUE(runUntilTheLogStartsOver(3000, true)) << "copied in the background, between frames";
    // Without pauses the background copy may never catch up, so the limit of 6000 frames leaves
    // room to pass the 4000 pages at which the writer copies by itself.
    EXPECT_TRUE(runUntilTheLogStartsOver(6000, false)) << "copied by the writer";
}

TEST_F(PrefsTest, FlushThatCannotWriteKeepsTheChangesForTheNextOne) {
    auto prefs = open();
    prefs->setInt("coins", 1);
    prefs->flush();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock without changing anything, so the store's flushes fail
    // for as long as this transaction is open.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    testing::internal::CaptureStderr();
    prefs->setInt("coins", 2);
    prefs->flush();
    prefs->setInt("gems", 1);
    prefs->flush();
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(prefs->hasPendingWrites());
    EXPECT_THAT(message, HasSubstr('"' + file_.string() + '"'));
    // Two flushes failed, yet one line is expected: a lasting fault must not fill the error output
    // frame after frame.
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // With the lock gone, a single flush must write the changes of both failed attempts.
    prefs->flush();
    EXPECT_FALSE(prefs->hasPendingWrites());
    prefs.reset();
    prefs = open();
    EXPECT_EQ(prefs->getInt("coins"), 2);
    EXPECT_EQ(prefs->getInt("gems"), 1);
}

// A tool's save waits for another program's write lock up to its bound, and says nothing: its caller does.
TEST_F(PrefsTest, SaveWaitsForAnotherWriterUpToItsBound) {
    using namespace std::chrono_literals;
    auto prefs = open();
    prefs->setInt("coins", 1);
    prefs->flush();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    testing::internal::CaptureStderr();
    prefs->setInt("coins", 2);
    // The lock is held for longer than this bound, so the save must give up with an error and keep
    // its change pending.
    const Result<bool> refused = prefs->save(20ms);
    ASSERT_FALSE(refused.ok());
    EXPECT_THAT(refused.error(), HasSubstr('"' + file_.string() + '"'));
    EXPECT_THAT(refused.error(), HasSubstr("locked"));
    EXPECT_TRUE(prefs->hasPendingWrites());

    // Frees the lock after 200 ms while the save below is waiting. Its bound of 30 s is far
    // longer, so a slow machine does not make the test fail.
    std::thread release([other] {
        std::this_thread::sleep_for(200ms);
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    });
    const Result<bool> saved = prefs->save(30s);
    // The thread uses `other` for its rollback, so it must finish before that connection is
    // closed.
    release.join();
    sqlite3_close(other);
    EXPECT_TRUE(saved.ok()) << saved.error();
    EXPECT_FALSE(prefs->hasPendingWrites());
    // The capture spans both saves, so neither the refused nor the delayed one may have printed
    // anything.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    prefs.reset();
    EXPECT_EQ(open()->getInt("coins"), 2);
}

TEST_F(PrefsTest, InMemoryStoreKeepsValuesWithoutAFile) {
    auto prefs = Prefs::inMemory();
    prefs->setFloat("speed", 2.7f);
    EXPECT_EQ(prefs->getInt("speed"), 2);
    EXPECT_TRUE(prefs->hasPendingWrites());
    // There is no file to write to, but a flush must still clear the pending state and keep the
    // values readable.
    prefs->flush();
    EXPECT_FALSE(prefs->hasPendingWrites());
    EXPECT_EQ(prefs->getFloat("speed"), 2.7f);
    EXPECT_FALSE(fs::exists(file_.parent_path()));
}

// A child process writes two keys that must stay equal, one frame after another, until it is killed; after
// every kill the file holds an equal pair, no older than the last frame the child reported as flushed.
TEST_F(PrefsTest, KilledWriterLeavesTheLastFlushedFrame) {
    {
        // The store is closed again before the first fork, because an SQLite connection must not
        // be carried into a child process.
        auto prefs = open();
        prefs->setInt("balance", 0);
        prefs->setInt("price", 0);
    }
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayUs(0, 8000);
    int frames = 0;
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // The child sends the number of each flushed frame through this pipe.
        int reports[2];
        ASSERT_EQ(pipe(reports), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(reports[0]);
            Result<std::unique_ptr<Prefs>> opened = Prefs::open(file_);
            // _exit ends the child at once, without running the exit handlers it inherited from
            // the test program.
            if (!opened)
                _exit(2);
            Prefs& prefs = *opened.value();
            // Continues from the stored balance, so frame numbers keep rising over the rounds.
            for (int frame = prefs.getInt("balance") + 1;; ++frame) {
                prefs.setInt("balance", frame);
                prefs.setInt("price", frame);
                prefs.flush();
                // Reported after the flush returns, which makes the number a promise: that frame
                // must survive the kill.
                if (write(reports[1], &frame, sizeof frame) != sizeof frame)
                    _exit(3);
            }
        }
        // The parent has to close its copy of the write end, or its reads would wait forever once
        // the child is dead instead of seeing the end of the pipe.
        close(reports[1]);
        // The kill lands at a random moment after the writer's first flush, however slow its start on a busy
        // machine.
        int lastReported = frames;
        // Waits for the first report. If the child ended before sending one, the read returns no
        // full number and the status check below fails the test.
        if (int first; read(reports[0], &first, sizeof first) == sizeof first)
            lastReported = first;
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child that gave up by itself, with exit code 2 or 3, did not test a kill, so the test
        // stops here.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "child ended with status " << status;
        // Reports sent before the kill are still in the pipe. Reading them to the end leaves the
        // newest frame number in `lastReported`.
        for (int frame; read(reports[0], &frame, sizeof frame) == sizeof frame;)
            lastReported = frame;
        close(reports[0]);

        auto prefs = open();
        // The two fallbacks differ, so a file that lost both keys does not pass as an equal pair.
        const int balance = prefs->getInt("balance", -1);
        EXPECT_EQ(balance, prefs->getInt("price", -2));
        EXPECT_GE(balance, lastReported);
        // The kill can land between the commit and its report. If 57 was reported last, the file
        // may hold 57 or 58, but nothing later.
        EXPECT_LE(balance, lastReported + 1);
        frames = balance;
    }
    EXPECT_GT(frames, 0);
    // No kill may leave a file that a later open takes for damaged.
    EXPECT_TRUE(setAside(file_).empty());
}

TEST_F(PrefsTest, UnusableFileIsSetAsideAndTheStoreStartsEmpty) {
    // Makes a valid file through the store itself. The store is destroyed on return, so its keys
    // are written and its connection closed before a case alters the file.
    const auto ownFile = [this](const fs::path& file, int keys) {
        auto prefs = open(file);
        for (int i = 0; i < keys; ++i)
            prefs->setInt("key" + std::to_string(i), i);
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"random bytes",
         [](const fs::path& file) {
             // A fixed seed gives the same bytes on each run.
             std::mt19937 random(7);
             std::string bytes(3000, '\0');
             for (char& c : bytes)
                 c = static_cast<char>(random());
             writeBytes(file, bytes);
         }},
        {"another program's database",
         [](const fs::path& file) {
             execSql(
                 file,
                 "CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('ann', 3);");
         }},
        {"a newer format",
         [&](const fs::path& file) {
             ownFile(file, 1);
             execSql(file, "PRAGMA user_version = 2");
         }},
        {"a value of unknown kind",
         [&](const fs::path& file) {
             // Three keys are written and one is spoiled, so the file is refused as a whole,
             // without keeping the two good entries.
             ownFile(file, 3);
             execSql(file, "UPDATE prefs SET kind = 9 WHERE key = 'key1'");
         }},
        // Written by an older copy in rollback-journal mode: switching such a file to WAL mode would write
        // to it, so each fault that sets it aside must be found first.
        {"a table without its value column",
         [&](const fs::path& file) {
             ownFile(file, 2);
             execSql(file, "PRAGMA journal_mode = DELETE; ALTER TABLE prefs RENAME COLUMN value TO worth;");
         }},
        {"a table whose keys are not unique",
         [&](const fs::path& file) {
             ownFile(file, 2);
             execSql(file, "PRAGMA journal_mode = DELETE; DROP TABLE prefs;"
                           "CREATE TABLE prefs (key TEXT, kind INTEGER, value);"
                           "INSERT INTO prefs VALUES ('coins', 1, 5);");
         }},
        {"a newer SQLite file format",
         [&](const fs::path& file) {
             ownFile(file, 2);
             std::string bytes = readBytes(file);
             bytes[18] = 3; // the file format version that writing needs
             writeBytes(file, bytes);
         }},
        {"a record that claims more than SQLite can allocate",
         [](const fs::path& file) {
             writeBytes(file, readBytes(fs::path(TIDYZOO_TEST_FIXTURES) / "fuzz" / "settings_file" /
                                        "record_past_memory.db"));
         }},
        {"a damaged file that holds no table",
         [](const fs::path& file) {
             writeBytes(file, readBytes(fs::path(TIDYZOO_TEST_FIXTURES) / "fuzz" / "settings_file" /
                                        "damaged_blank.db"));
         }},
        {"a damaged page",
         [&](const fs::path& file) {
             // 400 keys spread the table over several pages, so there is a page beyond the first
             // to damage.
             ownFile(file, 400);
             std::string bytes = readBytes(file);
             ASSERT_GE(bytes.size(), 3 * 4096u);
             // Overwrites the second 4096-byte page except for its first 16 bytes. The file's
             // header on the first page stays valid, so the damage shows when that page's content
             // is read.
             for (std::size_t i = 4096 + 16; i < 2 * 4096; ++i)
                 bytes[i] = static_cast<char>(i * 37);
             writeBytes(file, bytes);
         }},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        // A folder for each case keeps the files set aside by one case out of another's count.
        const fs::path file = dir_ / std::to_string(i) / "prefs.db";
        fs::create_directories(file.parent_path());
        cases[i].make(file);
        const std::string original = readBytes(file);

        testing::internal::CaptureStderr();
        Result<std::unique_ptr<Prefs>> opened = Prefs::open(file);
        const std::string message = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(opened.ok()) << opened.error();
        EXPECT_TRUE(opened.value()->entries().empty());
        const std::vector<fs::path> aside = setAside(file);
        ASSERT_EQ(aside.size(), 1u);
        // Equal bytes show that the faulty file was moved as it was, and that examining it wrote
        // nothing to it first.
        EXPECT_EQ(readBytes(aside[0]), original);
        EXPECT_THAT(message, HasSubstr('"' + file.string() + '"'));
        EXPECT_THAT(message, HasSubstr('"' + aside[0].string() + '"'));

        // The replacement must be an ordinary store: its value survives, the next open is silent,
        // and no second file is set aside.
        opened.value()->setInt("coins", 3);
        opened.value().reset();
        testing::internal::CaptureStderr();
        EXPECT_EQ(open(file)->getInt("coins"), 3);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(setAside(file).size(), 1u);
    }
}

TEST_F(PrefsTest, SettingAsideNeverOverwritesAnEarlierFile) {
    fs::create_directories(file_.parent_path());
    const std::string first = "first damaged file", second = "second damaged file";
    for (const std::string& bytes : {first, second}) {
        // On the second pass this overwrites the fresh database made by the first, so the same
        // path has to be set aside twice.
        writeBytes(file_, bytes);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(Prefs::open(file_).ok());
        testing::internal::GetCapturedStderr();
    }
    const std::vector<fs::path> aside = setAside(file_);
    ASSERT_EQ(aside.size(), 2u);
    // The order of the names need not be the order in which the files were moved, so the contents
    // are sorted before comparing.
    std::vector<std::string> contents = {readBytes(aside[0]), readBytes(aside[1])};
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{first, second}));
}

TEST_F(PrefsTest, NoUsableFileIsAnError) {
    const fs::path blocker = dir_ / "blocker";
    writeBytes(blocker, "a file where the settings folder should be");
    fs::create_directories(dir_ / "folder" / "inside");
    // Two paths that can't become a database: one whose parent is a regular file, and one that is
    // itself a folder.
    for (const fs::path& file : {blocker / "prefs.db", dir_ / "folder"}) {
        SCOPED_TRACE(file.string());
        testing::internal::CaptureStderr();
        Result<std::unique_ptr<Prefs>> opened = Prefs::open(file);
        testing::internal::GetCapturedStderr();
        ASSERT_FALSE(opened.ok());
        EXPECT_THAT(opened.error(), HasSubstr('"' + file.string() + '"'));
    }
    // A failed open must leave what was in its way untouched; the inner folder would be missing
    // here if "folder" had been moved aside like a damaged file.
    EXPECT_TRUE(fs::exists(dir_ / "folder" / "inside"));
    EXPECT_EQ(readBytes(blocker), "a file where the settings folder should be");
}

} // namespace
} // namespace tz
