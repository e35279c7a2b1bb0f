// The sound backend: one device callback's mix with every voice sounding over the loop (it runs on the
// device's thread every ~11 ms and must neither allocate nor wait), and making every sound at opening.
#include "allocation_counter.h"
#include "audio/sound_bank.h"
#include "audio/sound_mixer.h"

#include <benchmark/benchmark.h>

#include <vector>

using bench::allocations;

namespace {

constexpr int kRate = 48000;
constexpr std::size_t kCallbackFrames = 512;

void BM_MixOneCallbackAllVoices(benchmark::State& state) {
    const tz::SoundBank bank = tz::makeSoundBank(kRate);
    tz::SoundMixer mixer(bank);
    std::vector<float> out(kCallbackFrames);
    std::size_t made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t v = 0; v < tz::SoundMixer::kVoices; ++v)
            mixer.request(tz::Sound::Purchase); // the longest effect: every voice sounds the whole callback
        state.ResumeTiming();
        const std::size_t before = allocations.load();
        mixer.mix(out.data(), out.size());
        made += allocations.load() - before;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MixOneCallbackAllVoices);

void BM_MakeSoundBank(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(tz::makeSoundBank(kRate));
}
BENCHMARK(BM_MakeSoundBank)->Unit(benchmark::kMillisecond);

} // namespace
