#pragma once
// The game's stored settings: 32-bit integers and floats by text key, kept in a SQLite file.
//
// Reads are answered from memory and never touch the file. Writes change the value in memory at once and
// are kept as pending until `flush()`, which writes all of them in one transaction; the game flushes at the
// end of every frame and on quit. The file runs in WAL mode with synchronous=NORMAL: a process killed at any
// moment loses at most the writes not yet flushed and never leaves half a flush behind (a power loss may also
// drop the last flushes, never half of one). One store per file, used from one thread; a thread of the
// store's own copies the log back into the file in the background, so that no frame pays for the copy.
#include "platform/result.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tz {

/// The kind a value was written with.
enum class PrefKind { Int, Float };

/// One stored value, with both readings of it (see `Prefs::getInt` and `Prefs::getFloat`).
struct PrefEntry {
    std::string key;
    PrefKind kind;
    int intValue;
    float floatValue;
};

class Prefs {
  public:
    /// How long a frame's flush waits for another process's lock before giving up; a flush may stall a frame
    /// by this much.
    static constexpr std::chrono::milliseconds kFrameLockWait{100};

    /// What `open` does when another program keeps the file locked for the whole of its wait.
    enum class WhenLocked {
        Fail,           // a tool, whose reading or change must not pass for done
        PlayFromMemory, // the game: an empty store in memory, after one message; the file is left alone
    };

    /// Opens or creates the settings file at `file`, creating its parent folders. A file that cannot be used
    /// (not SQLite, damaged, another program's database, an unknown format version, unreadable) is renamed
    /// aside to "<file>.damaged-<YYYYmmdd-HHMMSS>" (local time; "-2", "-3", ... appended while that name is
    /// taken; nothing is overwritten) together with its "-wal", "-shm" and "-journal" companions, one message
    /// naming both paths and the fault goes to standard error, and the store starts empty in a new file.
    /// A file that can be read but not written (read-only) is no fault: the store holds its values, keeps
    /// every write in memory only, and one message says that progress will not be saved; the file and its
    /// folder are left exactly as they were. A row whose value cannot be read as its kind (an integer beyond
    /// 32 bits, text where a number belongs) is skipped with one message naming its key: the key reads as
    /// absent, and the row stays in the file until the key is written or wiped.
    /// Waits up to `lockWait` for another program that holds the file locked; locked for longer, the file is
    /// as it was and `whenLocked` says what follows.
    /// Fails only when no usable file can be made (folder not writable, file locked by another program, ...).
    [[nodiscard]] static Result<std::unique_ptr<Prefs>>
    open(const std::filesystem::path& file, std::chrono::milliseconds lockWait = kFrameLockWait,
         WhenLocked whenLocked = WhenLocked::Fail);
    /// A store without a file: flushing only clears the pending writes.
    static std::unique_ptr<Prefs> inMemory();

    /// Flushes the pending writes (see `flush`).
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    /// The value of `key` (compared byte for byte), or `fallback` when absent. A float is truncated toward
    /// zero (2.7 -> 2, -2.7 -> -2), saturating at the int range; NaN reads as 0.
    int getInt(std::string_view key, int fallback = 0) const;
    /// The value of `key`, or `fallback` when absent. An integer reads as the nearest float (exact within
    /// +-2^24).
    float getFloat(std::string_view key, float fallback = 0.0f) const;
    /// Stores `value` as an integer, replacing any value of `key`. Writing the value a key holds is no write.
    void setInt(std::string_view key, int value);
    /// Stores `value` as a float, replacing any value of `key`. Writing the value a key holds is no write.
    void setFloat(std::string_view key, float value);
    /// Removes every key; writes before it are dropped, writes after it are kept.
    void wipe();
    /// Writes the pending changes in one transaction; no-op when there are none. Waits at most 100 ms for
    /// another process that is writing the file. When the file cannot be written, the changes stay pending
    /// for the next flush and one message goes to standard error (none for a read-only file: opening it said
    /// so).
    void flush();
    /// Like `flush`, for a change that must be stored now or be reported (a command-line tool): waits up to
    /// `wait` for another process that is writing the file, and says nothing itself. The error names the file
    /// and the fault (read-only, still locked, ...); the file is as it was and the changes stay pending.
    [[nodiscard]] Result<bool> save(std::chrono::milliseconds wait);

    /// Every stored value, sorted by key in byte order.
    std::vector<PrefEntry> entries() const;
    /// True while some write or wipe has not been flushed.
    bool hasPendingWrites() const { return wipePending_ || !pending_.empty(); }

  private:
    struct Database; // the SQLite file; absent for an in-memory store
    struct Slot {
        PrefKind kind;
        int intValue;
        float floatValue;
        bool pending; // written since the last flush

        static Slot ofInt(int value);
        static Slot ofFloat(float value);
        /// Same kind and the same bits: NaN holds NaN, 0.0 does not hold -0.0.
        bool holdsSameValue(const Slot& other) const;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept {
            return std::hash<std::string_view>{}(key);
        }
    };
    using Map = std::unordered_map<std::string, Slot, KeyHash, std::equal_to<>>;

    explicit Prefs(std::unique_ptr<Database> database);
    void store(std::string_view key, const Slot& slot);
    /// Writes the pending changes, waiting up to `wait` for the file's write lock; the fault, if any.
    std::optional<std::string> writePending(std::chrono::milliseconds wait);

    std::unique_ptr<Database> database_;
    Map values_;
    std::vector<Map::value_type*> pending_; // the slots with `pending` set; map nodes keep their address
    bool wipePending_ = false;
    bool flushFailing_ = false; // the last flush or save failed and that was said; quiet until one succeeds
};

} // namespace tz
