// Stored settings: a read from memory (hit and miss), a frame of writes flushed to a real file, and how long
// single frames' flushes take when the log is copied back into the database in the frame or on a thread.
#include "allocation_counter.h"
#include "platform/prefs.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

using bench::allocations;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::vector<std::string> keyNames(const char* prefix, int count) {
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        keys.push_back(std::string(prefix) + std::to_string(i) + "Level");
    return keys;
}

/// A fresh folder under the temporary folder ($TMPDIR: point it at the disk to measure), removed at the end.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "tz-prefs-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TempFolder() {
        if (!path_.empty())
            fs::remove_all(path_);
    }
    bool ok() const { return !path_.empty(); }
    fs::path file() const { return path_ / "prefs.db"; }

  private:
    fs::path path_;
};

/// A store on a new file in `folder`; none, with the benchmark skipped and the reason given, when it cannot
/// be made.
std::unique_ptr<tz::Prefs> openIn(const TempFolder& folder, benchmark::State& state) {
    if (!folder.ok()) {
        state.SkipWithError("cannot make a temporary folder");
        return nullptr;
    }
    tz::Result<std::unique_ptr<tz::Prefs>> opened = tz::Prefs::open(folder.file());
    if (!opened) {
        state.SkipWithError(opened.error().c_str());
        return nullptr;
    }
    return std::move(opened.value());
}

/// Reads from a store of `range(0)` keys, cycling through the keys; range(1) = 1 reads present keys.
void BM_Read(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto prefs = tz::Prefs::inMemory();
    const std::vector<std::string> stored = keyNames("Enclosure", count);
    for (int i = 0; i < count; ++i)
        prefs->setInt(stored[i], i);
    prefs->flush();
    const std::vector<std::string> asked = state.range(1) ? stored : keyNames("Missing", count);

    std::size_t next = 0;
    const std::size_t before = allocations.load();
    for ([[maybe_unused]] auto _ : state) {
        benchmark::DoNotOptimize(prefs->getInt(asked[next], -1));
        if (++next == asked.size())
            next = 0;
    }
    state.counters["allocs/read"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Read)->ArgNames({"keys", "hit"})->ArgsProduct({{64, 1024}, {1, 0}});

/// One frame: `range(0)` writes of stored keys (half integers, half floats) and the flush, on a real file.
void BM_FrameFlush(benchmark::State& state) {
    TempFolder folder;
    std::unique_ptr<tz::Prefs> store = openIn(folder, state);
    if (!store)
        return;
    tz::Prefs& prefs = *store;
    const int writes = static_cast<int>(state.range(0));
    const std::vector<std::string> keys = keyNames("Enclosure", writes);
    int frame = 0;
    for ([[maybe_unused]] auto _ : state) {
        ++frame;
        for (int i = 0; i < writes; ++i) {
            if (i % 2 == 0)
                prefs.setInt(keys[i], frame);
            else
                prefs.setFloat(keys[i], static_cast<float>(frame) * 0.5f);
        }
        prefs.flush();
    }
    state.counters["writes/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * writes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameFlush)->ArgName("writes")->Arg(2)->Arg(100)->Unit(benchmark::kMicrosecond);

// --- who copies the log back into the database: the store's thread, or the frame that crosses the limit ---

/// A frame's flush as the store writes it (WAL, synchronous=NORMAL, BEGIN IMMEDIATE, upserts, COMMIT) on a
/// raw connection of its own to a file the store made, with SQLite's own wal_autocheckpoint (1000 pages):
/// the commit that makes the log 1000 pages long copies it back, in that frame.
class CopyingInTheFrame {
  public:
    explicit CopyingInTheFrame(const fs::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
                SQLITE_OK &&
            sqlite3_exec(db_, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr, nullptr,
                         nullptr) == SQLITE_OK)
            sqlite3_prepare_v3(db_,
                               "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
                               "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                               -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
    }
    ~CopyingInTheFrame() {
        sqlite3_finalize(upsert_);
        sqlite3_close_v2(db_);
    }
    bool ok() const { return upsert_ != nullptr; }

    /// Writes `value` to every key in one transaction.
    bool write(const std::vector<std::string>& keys, int value) {
        bool done = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (const std::string& key : keys) {
            sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(upsert_, 2, 1);
            sqlite3_bind_int(upsert_, 3, value);
            done = sqlite3_step(upsert_) == SQLITE_DONE && done;
            sqlite3_reset(upsert_);
        }
        return sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && done;
    }

  private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
};

/// The frames of a session: each writes 4 keys and flushes them, then idles as a frame would (not timed).
/// range(0) = 0: the store, whose thread copies the log back; 1: the same transactions copied back in the
/// frame by SQLite. One page a frame, so one frame in 1000 crosses the limit. The time is a flush's mean; the
/// counters are percentiles and the maximum of single flushes [us] and the frames slower than 4 ms. Run it on
/// the disk the game saves to: TMPDIR chooses the folder (a checkpoint's cost is its two fsyncs).
void BM_FlushOverASession(benchmark::State& state) {
    constexpr int kKeys = 4;
    constexpr auto kIdle = std::chrono::microseconds(500);
    TempFolder folder;
    std::unique_ptr<tz::Prefs> store = openIn(folder, state);
    if (!store)
        return;
    std::unique_ptr<CopyingInTheFrame> inTheFrame;
    if (state.range(0) == 1) {
        store.reset();
        inTheFrame = std::make_unique<CopyingInTheFrame>(folder.file());
        if (!inTheFrame->ok()) {
            state.SkipWithError("cannot open the file");
            return;
        }
    }
    const std::vector<std::string> keys = keyNames("Enclosure", kKeys);

    std::vector<double> times; // [Units: us]
    times.reserve(static_cast<std::size_t>(state.max_iterations));
    int frame = 0;
    bool written = true;
    for ([[maybe_unused]] auto _ : state) {
        ++frame;
        const Clock::time_point start = Clock::now();
        if (store) {
            for (const std::string& key : keys)
                store->setInt(key, frame);
            store->flush();
        } else {
            written = inTheFrame->write(keys, frame) && written;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1e6);
        std::this_thread::sleep_for(kIdle);
    }
    if (!written || (store && store->hasPendingWrites())) {
        state.SkipWithError("a flush failed");
        return;
    }
    std::sort(times.begin(), times.end());
    const auto percentile = [&](double p) {
        const auto at = static_cast<std::size_t>(p / 100.0 * static_cast<double>(times.size()));
        return times[std::min(at, times.size() - 1)];
    };
    state.counters["p50"] = percentile(50);
    state.counters["p99"] = percentile(99);
    state.counters["p99.9"] = percentile(99.9);
    state.counters["max"] = times.back();
    state.counters["over4ms"] =
        static_cast<double>(times.end() - std::upper_bound(times.begin(), times.end(), 4000.0));
}
BENCHMARK(BM_FlushOverASession)
    ->ArgName("inTheFrame")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
