// The engine's per-frame hot paths: tick dispatch, delayed calls, tweens and routines. Each benchmark times
// whole frames of a scene in steady state and reports the time per item and the heap allocations per frame
// (counted by allocation_counter.h; the target is none).
#include "allocation_counter.h"
#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/time_step.h"
#include "platform/type_builder.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <new>

using bench::allocations;

namespace tz {
namespace {

class BenchTicker final : public Behaviour {
    TZ_COMPONENT(BenchTicker)
  public:
    void tick() override { benchmark::DoNotOptimize(++ticks); }
    int ticks = 0;
};
TZ_REGISTER_TYPE(BenchTicker)

class BenchCallee final : public Behaviour {
    TZ_COMPONENT(BenchCallee)
  public:
    void Ping() { benchmark::DoNotOptimize(++calls); }
    int calls = 0;
};
TZ_REGISTER_TYPE(BenchCallee, TZ_METHOD(Ping))

class BenchLooper final : public Behaviour {
    TZ_COMPONENT(BenchLooper)
  public:
    Routine everyFrame() {
        for (;;) {
            benchmark::DoNotOptimize(++resumes);
            co_await nextFrame();
        }
    }
    int resumes = 0;
};
TZ_REGISTER_TYPE(BenchLooper)

/// A running scene with `count` root objects, each with one behaviour of type B.
template <typename B> std::unique_ptr<Scene> sceneOf(int count, std::vector<B*>& behaviours) {
    auto scene = std::make_unique<Scene>("bench");
    for (int i = 0; i < count; ++i)
        behaviours.push_back(scene->createObject("o")->template addComponent<B>());
    scene->activate();
    return scene;
}

/// Times frames after a few warm-up frames (starts, first growth of the lists), and reports the time per
/// item and the allocations per frame.
void timeFrames(benchmark::State& state, Scene& scene, int items, const char* perItem) {
    for (int i = 0; i < 3; ++i)
        scene.frame(kFixedStep);
    const std::size_t before = allocations.load();
    for ([[maybe_unused]] auto _ : state)
        scene.frame(kFixedStep);
    const std::size_t made = allocations.load() - before;
    const double frames = static_cast<double>(state.iterations());
    state.counters[perItem] =
        benchmark::Counter(frames * items, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = static_cast<double>(made) / frames;
}

void BM_TickDispatch(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<BenchTicker*> tickers;
    auto scene = sceneOf(n, tickers);
    timeFrames(state, *scene, n, "per_behaviour");
}
BENCHMARK(BM_TickDispatch)->Arg(10000);

void BM_TimersFiring(benchmark::State& state) {
    // Every call is due every frame: each frame fires and re-arms all of them.
    const int n = static_cast<int>(state.range(0));
    std::vector<BenchCallee*> callees;
    auto scene = sceneOf(n, callees);
    scene->timers().reserve(static_cast<std::size_t>(n));
    for (BenchCallee* c : callees)
        c->invokeRepeating("Ping", 0.0f, kFixedStep);
    timeFrames(state, *scene, n, "per_call");
}
BENCHMARK(BM_TimersFiring)->Arg(10000);

void BM_TimersPending(benchmark::State& state) {
    // Repeating once a second at staggered times: about 1/60 of them fire in a frame.
    const int n = static_cast<int>(state.range(0));
    std::vector<BenchCallee*> callees;
    auto scene = sceneOf(n, callees);
    for (int i = 0; i < n; ++i)
        callees[static_cast<std::size_t>(i)]->invokeRepeating("Ping", float(i) / n, 1.0f);
    timeFrames(state, *scene, n, "per_pending_call");
}
BENCHMARK(BM_TimersPending)->Arg(10000);

void BM_TweensUpdating(benchmark::State& state) {
    // Long moves that never end while timed.
    const int n = static_cast<int>(state.range(0));
    std::vector<BenchTicker*> owners;
    auto scene = sceneOf(n, owners);
    scene->tweens().reserve(static_cast<std::size_t>(n));
    for (BenchTicker* o : owners)
        scene->tweens().move(*o->gameObject(), {10, 0, 10}, 1e6f);
    timeFrames(state, *scene, n, "per_tween");
}
BENCHMARK(BM_TweensUpdating)->Arg(1000);

void BM_TweensRestarting(benchmark::State& state) {
    // Half-second moves whose completion starts the next one, out of step: some end in every frame.
    const int n = static_cast<int>(state.range(0));
    std::vector<BenchTicker*> owners;
    auto scene = sceneOf(n, owners);
    Tweens& tweens = scene->tweens();
    tweens.reserve(static_cast<std::size_t>(n) * 2);
    struct Shuttle {
        Tweens* tweens;
        GameObject* target;
        void operator()() const {
            const glm::vec3 to = target->position().x > 0.5f ? glm::vec3(0.0f) : glm::vec3(1, 0, 0);
            tweens->move(*target, to, 0.5f, kDefaultEase, *this);
        }
    };
    for (int i = 0; i < n; ++i) {
        GameObject* target = owners[static_cast<std::size_t>(i)]->gameObject();
        tweens.move(*target, {1, 0, 0}, 0.5f * float(i + 1) / n, kDefaultEase, Shuttle{&tweens, target});
    }
    timeFrames(state, *scene, n, "per_tween");
}
BENCHMARK(BM_TweensRestarting)->Arg(1000);

void BM_RoutinesResuming(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<BenchLooper*> loopers;
    auto scene = sceneOf(n, loopers);
    scene->routines().reserve(static_cast<std::size_t>(n));
    for (BenchLooper* l : loopers)
        l->startRoutine(l->everyFrame());
    timeFrames(state, *scene, n, "per_routine");
}
BENCHMARK(BM_RoutinesResuming)->Arg(1000);

} // namespace
} // namespace tz
