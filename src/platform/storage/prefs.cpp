#include "platform/prefs.h"

#include "platform/log.h"

#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace tz {
namespace fs = std::filesystem;

namespace {

// The file's identification: PRAGMA application_id ("TzPr") and PRAGMA user_version.
constexpr int kApplicationId = 0x547A5072;
constexpr int kFormatVersion = 1;

// The `kind` column.
constexpr int kKindInt = 1;
constexpr int kKindFloat = 2;

// The WAL's length from which it is copied back into the database (SQLite's own default). [Units: pages]
constexpr int kCheckpointPages = 1000;
// A writer that never pauses can outrun the background copy, which then never reaches the log's end (the
// log starts over only then); from this length the writer copies the log itself. [Units: pages]
constexpr int kForcedCheckpointPages = 4 * kCheckpointPages;

// One row per key. An integer's value is INTEGER; a float's is REAL, or NULL for NaN (as SQLite stores NaN).
std::string createSchema() {
    const std::string identity = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                                 "; PRAGMA user_version = " + std::to_string(kFormatVersion) + ";";
    return "BEGIN IMMEDIATE;" + identity +
           "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID;"
           "COMMIT;";
}

// The files of one database, by suffix of the main file's path.
constexpr std::array<const char*, 4> kFileSet = {"", "-wal", "-shm", "-journal"};

std::string inQuotes(const fs::path& path) {
    return '"' + path.string() + '"';
}

// A key in quotes for a message on one line: control characters are written as escapes.
std::string quotedKey(std::string_view key) {
    std::string text = "\"";
    for (const char c : key) {
        if (c == '\t') {
            text += "\\t";
        } else if (c == '\n') {
            text += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x",
                          static_cast<unsigned>(static_cast<unsigned char>(c)));
            text += escape;
        } else {
            text += c;
        }
    }
    return text + '"';
}

// `file` as an SQLite URI with `query`: every byte but the unreserved ones and '/' is percent-encoded.
std::string uriOf(const fs::path& file, const char* query) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    std::string uri = "file://";
    for (const char c : (ec ? file : absolute).string()) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += c;
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned>(byte));
            uri += escape;
        }
    }
    return uri + '?' + query;
}

// Errors that say nothing about the file's contents: it stays where it is. Running out of memory is not one:
// SQLite answers a damaged record that claims more bytes than it can allocate with SQLITE_NOMEM, and a
// settings file of a few kilobytes is no reason for a machine to run out of memory.
bool isEnvironmental(int code) {
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_INTERRUPT:
        return true;
    default:
        return false;
    }
}

bool isTaken(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Why SQLite could open `file` only for reading: the file's own fault, or a companion's.
std::string whyReadOnly(const fs::path& file) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const fs::path path = file.string() + suffix;
        if ((*suffix == '\0' || isTaken(path)) && ::access(path.c_str(), W_OK) != 0) {
            const std::string reason = std::generic_category().message(errno);
            return *suffix == '\0' ? reason : inQuotes(path) + ": " + reason;
        }
    }
    return "SQLite opens it read-only";
}

std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

/// Renames `file` and its companions to the first free "<file>.damaged-<time>[-n]"; nothing is overwritten.
Result<fs::path> setAside(const fs::path& file) {
    const std::string base = file.string() + ".damaged-" + timestamp();
    for (int n = 1; n <= 1000; ++n) {
        const std::string aside = n == 1 ? base : base + '-' + std::to_string(n);
        if (std::any_of(kFileSet.begin(), kFileSet.end(), [&](const char* s) { return isTaken(aside + s); }))
            continue;
        for (const char* suffix : kFileSet) {
            const fs::path from = file.string() + suffix;
            if (!isTaken(from))
                continue;
            std::error_code ec;
            fs::rename(from, aside + suffix, ec);
            if (ec)
                return Error{"cannot move " + inQuotes(from) + " aside: " + ec.message()};
        }
        return fs::path(aside);
    }
    return Error{"no free name to move " + inQuotes(file) + " aside"};
}

int truncated(float value) {
    constexpr float kLimit = 2147483648.0f; // 2^31
    if (std::isnan(value))
        return 0;
    if (value >= kLimit)
        return std::numeric_limits<int>::max();
    if (value <= -kLimit)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// Runs `sql` and hands its first row to `read`; none on an error or without a row.
template <typename Read>
auto firstRow(sqlite3* db, const char* sql, Read read) -> std::optional<decltype(read(nullptr))> {
    sqlite3_stmt* stmt = nullptr;
    std::optional<decltype(read(nullptr))> value;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = read(stmt);
    sqlite3_finalize(stmt);
    return value;
}

std::optional<std::int64_t> queryInt(sqlite3* db, const char* sql) {
    return firstRow(db, sql, [](sqlite3_stmt* row) { return sqlite3_column_int64(row, 0); });
}

std::optional<std::string> queryText(sqlite3* db, const char* sql) {
    return firstRow(db, sql, [](sqlite3_stmt* row) {
        const unsigned char* text = sqlite3_column_text(row, 0);
        return std::string(text ? reinterpret_cast<const char*>(text) : "");
    });
}

// PRAGMA integrity_check's first report on one line, without its "*** in database main ***" heading.
std::string oneLine(const std::string& report) {
    std::string line;
    for (std::size_t start = 0; start < report.size();) {
        const std::size_t end = std::min(report.find('\n', start), report.size());
        const std::string_view part(report.data() + start, end - start);
        if (!part.starts_with("***"))
            line += (line.empty() ? "" : "; ") + std::string(part);
        start = end + 1;
    }
    return line;
}

/// Copies the WAL back into the database on a thread and connection of its own once it reaches
/// kCheckpointPages. A checkpoint syncs the files to disk (some ms); in the flush that crosses the limit it
/// would stall that frame. Lives no longer than the connection it watches.
class Checkpointer {
  public:
    /// Watches the commits of `writer`; none when SQLite is built without threads or the file cannot be
    /// opened twice (the writer then keeps SQLite's own checkpoints).
    static std::unique_ptr<Checkpointer> start(sqlite3* writer, const std::string& path) {
        sqlite3* db = nullptr;
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
        if (!sqlite3_threadsafe() || sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db);
            return nullptr;
        }
        std::unique_ptr<Checkpointer> checkpointer(new Checkpointer(writer, db));
        sqlite3_wal_hook(writer, &Checkpointer::onCommit, checkpointer.get());
        return checkpointer;
    }

    ~Checkpointer() {
        sqlite3_wal_hook(writer_, nullptr, nullptr);
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
        sqlite3_close_v2(db_);
    }

  private:
    Checkpointer(sqlite3* writer, sqlite3* db) : writer_(writer), db_(db), thread_([this] { run(); }) {}

    static int onCommit(void* self, sqlite3* writer, const char* schema, int pages) {
        if (pages >= kForcedCheckpointPages) {
            sqlite3_wal_checkpoint_v2(writer, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        } else if (pages >= kCheckpointPages) {
            auto* checkpointer = static_cast<Checkpointer*>(self);
            {
                std::lock_guard lock(checkpointer->mutex_);
                checkpointer->requested_ = true;
            }
            checkpointer->wake_.notify_one();
        }
        return SQLITE_OK;
    }

    void run() {
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return requested_ || stopping_; });
            if (stopping_)
                return;
            requested_ = false;
            lock.unlock();
            // PASSIVE: copies what no reader needs, never waits for the writer nor blocks it.
            sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            lock.lock();
        }
    }

    sqlite3* writer_;
    sqlite3* db_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false;
    bool stopping_ = false;
    std::thread thread_; // last: starts once the members above exist
};

} // namespace

Prefs::Slot Prefs::Slot::ofInt(int value) {
    return {PrefKind::Int, value, static_cast<float>(value), false};
}
Prefs::Slot Prefs::Slot::ofFloat(float value) {
    return {PrefKind::Float, truncated(value), value, false};
}

bool Prefs::Slot::holdsSameValue(const Slot& other) const {
    if (kind != other.kind)
        return false;
    return kind == PrefKind::Int
               ? intValue == other.intValue
               : std::bit_cast<std::uint32_t>(floatValue) == std::bit_cast<std::uint32_t>(other.floatValue);
}

struct Prefs::Database {
    /// The outcome of opening a file: a database with its values, or a fault.
    struct Attempt {
        std::unique_ptr<Database> database;
        Map values;
        std::vector<std::string> skipped; // a message for each row left out of `values`
        std::string fault;
        bool fileAtFault = false; // the file itself is unusable and should be set aside
        bool locked = false;      // another program held the file locked for the whole wait
    };

    std::string path;
    // Why the file cannot be written, when it cannot; the values were read and the connection is closed.
    std::optional<std::string> readOnly;
    sqlite3* db = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* clear = nullptr;
    sqlite3_stmt* upsert = nullptr;
    std::unique_ptr<Checkpointer> checkpointer;

    ~Database() {
        checkpointer.reset();
        for (sqlite3_stmt* stmt : {begin, commit, rollback, clear, upsert})
            sqlite3_finalize(stmt);
        sqlite3_close_v2(db);
    }

    /// Opens `file`, waiting up to `lockWait` for another program that holds it locked.
    static Attempt open(const fs::path& file, std::chrono::milliseconds lockWait);
    /// Writes a wipe (first) and the current values of `slots` in one transaction, waiting up to `wait` for
    /// the write lock. Returns the fault, if any; a failed write is rolled back.
    std::optional<std::string> write(bool wipe, const std::vector<Map::value_type*>& slots,
                                     std::chrono::milliseconds wait);

  private:
    bool step(sqlite3_stmt* stmt, std::string& fault);
    /// Reads every row into `values`; a row whose value does not fit its kind is left out with a message
    /// in `skipped`. False on an error or a fault (then in `fault`) that makes the file unusable.
    static bool loadRows(sqlite3* db, Map& values, std::vector<std::string>& skipped, std::string& fault);
    /// Prepares the statements `write` runs; false when the file's table does not take them.
    bool prepareStatements();
};

Prefs::Database::Attempt Prefs::Database::open(const fs::path& file, std::chrono::milliseconds lockWait) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    const bool hadContent = !ec && size > 0;

    Attempt attempt;
    auto database = std::make_unique<Database>();
    database->path = file.string();
    const int openFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int opened = sqlite3_open_v2(database->path.c_str(), &database->db, openFlags, nullptr);
    sqlite3* db = database->db;
    // A fault in the file's contents: the file is set aside if it had any.
    auto fail = [&](std::string fault) {
        attempt.fault = std::move(fault);
        attempt.fileAtFault = hadContent;
        return std::move(attempt);
    };
    // SQLite's last error: the file is set aside unless the error lies elsewhere (busy, out of memory, ...).
    auto failOnError = [&] {
        const int code = db ? sqlite3_extended_errcode(db) : opened;
        attempt.fault = db ? sqlite3_errmsg(db) : sqlite3_errstr(opened);
        attempt.fileAtFault = hadContent && !isEnvironmental(code);
        attempt.locked = (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
        return std::move(attempt);
    };
    if (opened != SQLITE_OK)
        return failOnError();
    if (sqlite3_db_readonly(db, "main") == 1) {
        // Read-only (its mode, a read-only disk): the values are read and nothing is written. A reading
        // connection would leave "-wal" and "-shm" files behind, read-only like the file, which would keep
        // it read-only to SQLite after the file's mode is put right. So a file without a log, which is
        // complete in itself, is read as immutable, which needs neither; one with a log reads its companions.
        database->readOnly = whyReadOnly(file);
        if (!isTaken(file.string() + "-wal")) {
            sqlite3_close_v2(db);
            database->db = nullptr;
            const int readFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
            opened = sqlite3_open_v2(uriOf(file, "immutable=1").c_str(), &database->db, readFlags, nullptr);
            db = database->db;
            if (opened != SQLITE_OK)
                return failOnError();
        }
    }
    sqlite3_extended_result_codes(db, 1);
    // Until the file is known to be ours, closing must not checkpoint into it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db, static_cast<int>(lockWait.count()));

    // Each read gives up at its own error: a file locked elsewhere costs one wait, not one per read.
    const std::optional<std::int64_t> applicationId = queryInt(db, "PRAGMA application_id");
    if (!applicationId)
        return failOnError();
    const std::optional<std::int64_t> version = queryInt(db, "PRAGMA user_version");
    if (!version)
        return failOnError();
    const std::optional<std::int64_t> objects = queryInt(db, "SELECT count(*) FROM sqlite_schema");
    if (!objects)
        return failOnError();
    const bool blank = *applicationId == 0 && *version == 0 && *objects == 0;
    if (!blank && *applicationId != kApplicationId)
        return fail("not a settings file of this game");
    if (!blank && *version != kFormatVersion)
        return fail("unknown settings format version " + std::to_string(*version));
    // A blank file too: its schema is written into it below, and a damaged one must be set aside as it was.
    const std::optional<std::string> report = queryText(db, "PRAGMA integrity_check");
    if (!report)
        return failOnError();
    if (*report != "ok")
        return fail("integrity check failed: " + oneLine(*report));
    // Only once it has read the file's header does SQLite know whether it may write to it: a file that says
    // it is of a newer file format is read but takes no writes, and no progress would ever be saved into it.
    if (!database->readOnly && sqlite3_db_readonly(db, "main") == 1)
        return fail("a newer SQLite file format, which this game cannot write");

    if (database->readOnly) {
        if (!blank && !loadRows(db, attempt.values, attempt.skipped, attempt.fault))
            return attempt.fault.empty() ? failOnError() : fail(attempt.fault);
        sqlite3_close_v2(db);
        database->db = nullptr;
        attempt.database = std::move(database);
        return attempt;
    }

    // Whatever can find the file unusable is read before the switch to WAL mode writes to it: a file that is
    // set aside must be the file as it was.
    if (!blank) {
        if (!loadRows(db, attempt.values, attempt.skipped, attempt.fault))
            return attempt.fault.empty() ? failOnError() : fail(attempt.fault);
        if (!database->prepareStatements())
            return failOnError();
    }
    const std::optional<std::string> mode = queryText(db, "PRAGMA journal_mode = WAL");
    if (!mode)
        return failOnError();
    if (*mode != "wal") {
        attempt.fault = "the file system does not support WAL mode";
        return attempt;
    }
    if (sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failOnError();
    if (blank && (sqlite3_exec(db, createSchema().c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
                  !database->prepareStatements()))
        return failOnError();
    sqlite3_busy_timeout(db, static_cast<int>(kFrameLockWait.count()));
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    database->checkpointer = Checkpointer::start(db, database->path);
    attempt.database = std::move(database);
    return attempt;
}

bool Prefs::Database::loadRows(sqlite3* db, Map& values, std::vector<std::string>& skipped,
                               std::string& fault) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT) {
            fault = "a key that is not text";
            break;
        }
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                        static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
        const int valueType = sqlite3_column_type(stmt, 2);
        const std::int64_t kind =
            sqlite3_column_type(stmt, 1) == SQLITE_INTEGER ? sqlite3_column_int64(stmt, 1) : 0;
        std::optional<Slot> slot;
        std::string unfit; // why the value does not fit its kind
        if (kind == kKindInt && valueType == SQLITE_INTEGER) {
            const std::int64_t value = sqlite3_column_int64(stmt, 2);
            if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
                slot = Slot::ofInt(static_cast<int>(value));
            else
                unfit = "is " + std::to_string(value) + ", beyond the range of a 32-bit integer";
        } else if (kind == kKindInt) {
            unfit = "is not an integer";
        } else if (kind == kKindFloat && (valueType == SQLITE_FLOAT || valueType == SQLITE_INTEGER)) {
            slot = Slot::ofFloat(static_cast<float>(sqlite3_column_double(stmt, 2)));
        } else if (kind == kKindFloat && valueType == SQLITE_NULL) {
            slot = Slot::ofFloat(std::numeric_limits<float>::quiet_NaN());
        } else if (kind == kKindFloat) {
            unfit = "is not a number";
        } else {
            fault = "unknown kind of value for key " + quotedKey(key);
            break;
        }
        if (slot)
            values.emplace(std::move(key), *slot);
        else
            skipped.push_back("the value of " + quotedKey(key) + ' ' + unfit +
                              "; that setting reads as its default and its row is left as it is");
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

bool Prefs::Database::prepareStatements() {
    const auto prepare = [&](const char* sql, sqlite3_stmt** stmt) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) == SQLITE_OK;
    };
    return prepare("BEGIN IMMEDIATE", &begin) && prepare("COMMIT", &commit) &&
           prepare("ROLLBACK", &rollback) && prepare("DELETE FROM prefs", &clear) &&
           prepare("INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                   &upsert);
}

bool Prefs::Database::step(sqlite3_stmt* stmt, std::string& fault) {
    const bool done = sqlite3_step(stmt) == SQLITE_DONE;
    if (!done)
        fault = sqlite3_errmsg(db);
    sqlite3_reset(stmt);
    return done;
}

std::optional<std::string> Prefs::Database::write(bool wipe, const std::vector<Map::value_type*>& slots,
                                                  std::chrono::milliseconds wait) {
    if (readOnly)
        return "the file cannot be written (" + *readOnly + ")";
    std::string fault;
    sqlite3_busy_timeout(db, static_cast<int>(wait.count()));
    const bool begun = step(begin, fault);
    sqlite3_busy_timeout(db, static_cast<int>(kFrameLockWait.count()));
    if (!begun)
        return fault;
    bool ok = !wipe || step(clear, fault);
    for (auto it = slots.begin(); ok && it != slots.end(); ++it) {
        const std::string& key = (*it)->first;
        const Slot& slot = (*it)->second;
        assert(key.size() <= static_cast<std::size_t>(std::numeric_limits<int>::max()));
        sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (slot.kind == PrefKind::Int) {
            sqlite3_bind_int(upsert, 2, kKindInt);
            sqlite3_bind_int(upsert, 3, slot.intValue);
        } else {
            sqlite3_bind_int(upsert, 2, kKindFloat);
            sqlite3_bind_double(upsert, 3, slot.floatValue);
        }
        ok = step(upsert, fault);
    }
    if (ok && step(commit, fault))
        return std::nullopt;
    if (!sqlite3_get_autocommit(db)) {
        std::string ignored;
        step(rollback, ignored);
    }
    return fault;
}

Prefs::Prefs(std::unique_ptr<Database> database) : database_(std::move(database)) {}

Prefs::~Prefs() {
    flush();
}

Result<std::unique_ptr<Prefs>> Prefs::open(const fs::path& file, std::chrono::milliseconds lockWait,
                                           WhenLocked whenLocked) {
    std::error_code ec;
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), ec);
    if (ec)
        return Error{"cannot create the folder of the settings file " + inQuotes(file) + ": " + ec.message()};
    // SQLite says only "unable to open database file" for these two.
    if (fs::is_directory(file, ec))
        return Error{"cannot open the settings file " + inQuotes(file) + ": it is a folder"};
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (!isTaken(file) && ::access(folder.c_str(), W_OK | X_OK) != 0)
        return Error{"cannot create the settings file " + inQuotes(file) +
                     ": its folder cannot be written (" + std::generic_category().message(errno) + ")"};

    Database::Attempt attempt = Database::open(file, lockWait);
    if (!attempt.database && attempt.fileAtFault) {
        Result<fs::path> aside = setAside(file);
        if (!aside)
            return Error{"the settings file " + inQuotes(file) + " cannot be used (" + attempt.fault +
                         ") and " + aside.error()};
        notice("The settings file " + inQuotes(file) + " cannot be used (" + attempt.fault +
               "); it was moved to " + inQuotes(*aside) + " and the game starts with empty settings.");
        attempt = Database::open(file, lockWait);
    }
    if (!attempt.database && attempt.locked && whenLocked == WhenLocked::PlayFromMemory) {
        notice("The settings file " + inQuotes(file) + " stays locked by another program (" + attempt.fault +
               " after a wait of " + std::to_string(lockWait.count()) +
               " ms); the game plays from memory, and this run's progress will not be saved.");
        return inMemory();
    }
    if (!attempt.database)
        return Error{"cannot open the settings file " + inQuotes(file) + ": " + attempt.fault};
    for (const std::string& skipped : attempt.skipped)
        notice("The settings file " + inQuotes(file) + ": " + skipped + '.');
    if (attempt.database->readOnly)
        notice("The settings file " + inQuotes(file) + " cannot be written (" + *attempt.database->readOnly +
               "); the game plays from it, but progress will not be saved.");
    std::unique_ptr<Prefs> prefs(new Prefs(std::move(attempt.database)));
    prefs->values_ = std::move(attempt.values);
    return prefs;
}

std::unique_ptr<Prefs> Prefs::inMemory() {
    return std::unique_ptr<Prefs>(new Prefs(nullptr));
}

int Prefs::getInt(std::string_view key, int fallback) const {
    const auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second.intValue;
}

float Prefs::getFloat(std::string_view key, float fallback) const {
    const auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second.floatValue;
}

void Prefs::setInt(std::string_view key, int value) {
    store(key, Slot::ofInt(value));
}
void Prefs::setFloat(std::string_view key, float value) {
    store(key, Slot::ofFloat(value));
}

void Prefs::store(std::string_view key, const Slot& slot) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        it = values_.emplace(std::string(key), slot).first;
    } else if (it->second.holdsSameValue(slot)) {
        return;
    } else {
        const bool pending = it->second.pending;
        it->second = slot;
        it->second.pending = pending;
    }
    if (!it->second.pending) {
        it->second.pending = true;
        pending_.push_back(&*it);
    }
}

void Prefs::wipe() {
    values_.clear();
    pending_.clear();
    wipePending_ = true;
}

void Prefs::flush() {
    if (!hasPendingWrites() || (database_ && database_->readOnly))
        return;
    if (std::optional<std::string> fault = writePending(kFrameLockWait)) {
        if (!flushFailing_)
            notice("Cannot save the settings to " + inQuotes(database_->path) + " (" + *fault +
                   "); the changes are kept for the next try.");
        flushFailing_ = true;
    }
}

Result<bool> Prefs::save(std::chrono::milliseconds wait) {
    if (!hasPendingWrites())
        return true;
    if (std::optional<std::string> fault = writePending(wait)) {
        flushFailing_ = true; // the caller reports it
        return Error{"cannot save the settings to " + inQuotes(database_->path) + ": " + *fault};
    }
    return true;
}

std::optional<std::string> Prefs::writePending(std::chrono::milliseconds wait) {
    if (database_) {
        if (std::optional<std::string> fault = database_->write(wipePending_, pending_, wait))
            return fault;
    }
    flushFailing_ = false;
    for (Map::value_type* node : pending_)
        node->second.pending = false;
    pending_.clear();
    wipePending_ = false;
    return std::nullopt;
}

std::vector<PrefEntry> Prefs::entries() const {
    std::vector<PrefEntry> out;
    out.reserve(values_.size());
    for (const auto& [key, slot] : values_)
        out.push_back({key, slot.kind, slot.intValue, slot.floatValue});
    std::sort(out.begin(), out.end(), [](const PrefEntry& a, const PrefEntry& b) { return a.key < b.key; });
    return out;
}

} // namespace tz
