// Navigation: building the navmesh of a large level, and a crowd update with everyone walking.
// Targets (release build): build of 100 m x 100 m with 200 obstacles <= 100 ms; update of 50 agents
// <= 0.2 ms, of 500 agents <= 2 ms.
#include "allocation_counter.h"
#include "navigation/nav_crowd.h"
#include "navigation/nav_mesh.h"

#include <benchmark/benchmark.h>
#include <glm/geometric.hpp>
#include <recastnavigation/DetourAlloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

namespace {

using bench::allocations; // C++ heap allocations, and Detour's counted below

void* countedDetourAlloc(std::size_t size, dtAllocHint) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}
void detourFree(void* memory) {
    std::free(memory);
}

} // namespace

namespace {

constexpr float kHalfLevel = 50; // [Units: m]
constexpr float kStep = 1.0f / 60;

/// A 100 m x 100 m ground with 200 obstacles of 0.5 m to 3 m a side, turned at random, the same every run.
struct Level {
    std::vector<tz::NavBox> walkable{{{0, -0.1f, 0}, {kHalfLevel, 0.1f, kHalfLevel}}};
    std::vector<tz::NavBox> obstacles;

    Level() {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> place(-kHalfLevel + 2, kHalfLevel - 2), half(0.25f, 1.5f),
            tall(0.5f, 1.0f), turn(0, 90);
        for (int i = 0; i < 200; ++i) {
            const float height = tall(random);
            obstacles.push_back(
                {{place(random), height, place(random)}, {half(random), height, half(random)}, turn(random)});
        }
    }
};

const Level& level() {
    static const Level instance;
    return instance;
}

void BM_BuildNavMesh(benchmark::State& state) {
    int polygons = 0;
    for ([[maybe_unused]] auto _ : state) {
        auto mesh = tz::NavMesh::build(level().walkable, level().obstacles);
        if (!mesh) {
            state.SkipWithError(mesh.error().c_str());
            return;
        }
        polygons = mesh->polygonCount();
        benchmark::DoNotOptimize(polygons);
    }
    state.counters["polygons"] = polygons;
}
// Wall-clock time: the tiles are built on all cores.
BENCHMARK(BM_BuildNavMesh)->Unit(benchmark::kMillisecond)->UseRealTime();

/// One crowd update of range(0) agents that all walk between random places on the level; whoever arrives is
/// sent somewhere new, as visitors are.
void BM_CrowdUpdate(benchmark::State& state) {
    static const tz::Result<tz::NavMesh> mesh = tz::NavMesh::build(level().walkable, level().obstacles);
    if (!mesh) {
        state.SkipWithError(mesh.error().c_str());
        return;
    }
    const int count = static_cast<int>(state.range(0));
    tz::NavCrowd crowd(mesh.value(), count);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> place(-kHalfLevel + 1, kHalfLevel - 1);
    const auto anywhere = [&] { return glm::vec3{place(random), 0, place(random)}; };
    std::vector<tz::AgentId> agents;
    for (int i = 0; i < count; ++i) {
        agents.push_back(crowd.add(anywhere(), {}));
        crowd.setDestination(agents.back(), anywhere());
    }
    const auto step = [&] {
        crowd.update(kStep);
        for (const tz::AgentId agent : agents)
            if (crowd.hasArrived(agent, 0.5f))
                crowd.setDestination(agent, anywhere());
    };
    for (int i = 0; i < 600; ++i)
        step(); // every path found, the crowd spread out

    const std::size_t before = allocations.load();
    for ([[maybe_unused]] auto _ : state)
        step();
    state.counters["allocs/update"] = benchmark::Counter(static_cast<double>(allocations.load() - before),
                                                         benchmark::Counter::kAvgIterations);
    int walking = 0;
    for (const tz::AgentId agent : agents)
        walking += glm::length(crowd.velocity(agent)) > 0.5f;
    state.counters["walking"] = static_cast<double>(walking) / count;
}
BENCHMARK(BM_CrowdUpdate)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

/// Counts Detour's allocations too, from before any mesh or crowd is made.
const bool detourCounted = (dtAllocSetCustom(countedDetourAlloc, detourFree), true);

} // namespace
