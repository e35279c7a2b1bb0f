// Stored settings: a read from memory (hit and miss) and a frame of writes flushed to a real file.
#include "allocation_counter.h"
#include "platform/prefs.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

using bench::allocations;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> keyNames(const char* prefix, int count) {
    std::vector<std::string> keys;
    keys.reserve(count);
    for (int i = 0; i < count; ++i)
        keys.push_back(std::string(prefix) + std::to_string(i) + "Level");
    return keys;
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
    std::string folder = (fs::temp_directory_path() / "tz-prefs-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    {
        tz::Result<std::unique_ptr<tz::Prefs>> opened = tz::Prefs::open(fs::path(folder) / "prefs.db");
        if (!opened) {
            state.SkipWithError(opened.error().c_str());
            return;
        }
        tz::Prefs& prefs = *opened.value();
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
    fs::remove_all(folder);
}
BENCHMARK(BM_FrameFlush)->ArgName("writes")->Arg(2)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace
