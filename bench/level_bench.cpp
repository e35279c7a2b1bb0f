// Headless simulation speed of the built-in level: game seconds simulated per wall second, with every cage
// bought and full of animals (so dung keeps dropping), with the visitor pool at 50, and with the three
// helpers hired as well.
#include "allocation_counter.h"
#include "frame/StoredKeys.h"
#include "level/level_file.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"
#include "platform/time_step.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tz {
namespace {

const char* kCages[] = {"Cage1", "Cage2", "Cage3", "Cage4", "Cage5", "Cage6"};

const char* kHelpers[] = {"Helper1", "Helper2", "Helper3"};

/// level2 with every cage bought (three animals each), the tutorial done and the entrance open; the visitor
/// pool set to `visitors` copies; with `helpers`, the three helpers hired at their rest spots.
std::unique_ptr<Engine> startLevel(int visitors, bool helpers) {
    auto engine = std::make_unique<Engine>(
        Prefs::inMemory(), 7,
        std::make_unique<SceneManager>(std::filesystem::path(TIDYZOO_ASSETS_DIR) / "scenes"));
    Prefs& p = engine->prefs();
    p.setInt(keys::TutorialDone.name, 1);
    p.setInt(keys::ZooEntrance.name, 1);
    p.setInt(keys::TotalZooUnlock.name, static_cast<int>(std::size(kCages)));
    for (const char* cage : kCages) {
        p.setInt(cage, 1);
        p.setInt(std::string(cage) + "_TotalNo", 2);
    }
    if (helpers) {
        // Each helper stands where it was hired: in front of its pair of cages, by the path.
        const float hiredAtZ[] = {-12.0f, 2.5f, 17.5f};
        for (std::size_t i = 0; i < std::size(kHelpers); ++i) {
            const std::string name = kHelpers[i];
            p.setInt(name, 1);
            p.setFloat(name + "_x", 2.0f);
            p.setFloat(name + "_z", hiredAtZ[i]);
        }
    }
    auto document = readLevelFile(engine->scenes().fileOf("level2"));
    if (!document)
        return nullptr;
    for (auto& object : document->root["objects"]) {
        if (!object.contains("components"))
            continue;
        for (auto& c : object["components"])
            if (c.value("type", "") == "CustomerManager")
                c["amountToPool"] = visitors;
    }
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "tidyzoo-level-bench.json";
    {
        std::ofstream out(file);
        out << document->root.dump();
    }
    engine->scenes().setSceneFile("level2", file);
    if (!engine->scenes().load("level2"))
        return nullptr;
    return engine;
}

void runGameSeconds(Engine& engine, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFixedStep); ++i)
        engine.frame(kFixedStep);
}

void simulate(benchmark::State& state, int visitors, bool helpers = false) {
    auto engine = startLevel(visitors, helpers);
    if (!engine) {
        state.SkipWithError("level2 did not load");
        return;
    }
    // Visitors out and dung lying in the cages; then one game minute is measured, a second per iteration
    // (without helpers dung piles up unswept, so a longer run would measure an ever dirtier zoo).
    runGameSeconds(*engine, 40.0);
    double gameSeconds = 0;
    const std::size_t allocationsBefore = bench::allocations.load();
    for ([[maybe_unused]] auto _ : state) {
        runGameSeconds(*engine, 1.0);
        gameSeconds += 1.0;
    }
    // Counted before the counters below, whose entries are memory of their own.
    const std::size_t allocations = bench::allocations.load() - allocationsBefore;
    state.counters["game_s_per_wall_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / (gameSeconds / static_cast<double>(kFixedStep));
    state.counters["objects"] = static_cast<double>(engine->scenes().active()->roots().size());
}

void BM_Level2CoreLoop(benchmark::State& state) {
    simulate(state, 40);
}
void BM_Level2FiftyVisitors(benchmark::State& state) {
    simulate(state, 50);
}
void BM_Level2FiftyVisitorsThreeHelpers(benchmark::State& state) {
    simulate(state, 50, true);
}

BENCHMARK(BM_Level2CoreLoop)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_Level2FiftyVisitors)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_Level2FiftyVisitorsThreeHelpers)->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace
} // namespace tz
