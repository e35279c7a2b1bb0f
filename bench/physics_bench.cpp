// One physics step of a zoo-sized scene: 300 static colliders and 200 kinematic bodies moved every step; one
// step among N settled pieces of dung, which must cost the same for any N; and steps while dung piles up.
#include "physics/physics_world.h"
#include "platform/random.h"
#include "platform/time_step.h"

#include <benchmark/benchmark.h>

#include <glm/trigonometric.hpp>

#include <cmath>
#include <cstdint>
#include <vector>

namespace tz {
namespace {

/// A ground box and 299 static colliders on a 2 m grid over 40 m x 30 m: fences, bins and, one in five, a
/// trigger zone. 200 kinematic bodies walk circles of 3 m across them, every one a capsule standing on the
/// ground when `onGround` (else floating 1 cm above it), one in four also carrying a trigger sphere.
class Zoo {
  public:
    explicit Zoo(bool onGround) {
        world_.addCollider({.shape = {.kind = ShapeKind::Box, .halfExtents = {25, 0.5f, 20}},
                            .localPose = {.position = {0, -0.5f, 0}},
                            .sortKey = 1});
        for (int i = 0; i < 299; ++i) {
            const int row = i / 20; // twenty to a row
            const glm::vec3 at{-20.0f + 2.0f * static_cast<float>(i % 20), 0.5f,
                               -15.0f + 2.0f * static_cast<float>(row)};
            const bool trigger = i % 5 == 0;
            const glm::vec3 half = trigger ? glm::vec3(0.8f, 0.5f, 0.8f)
                                   : i % 2 ? glm::vec3(0.9f, 0.5f, 0.05f) // a fence
                                           : glm::vec3(0.3f, 0.5f, 0.3f); // a bin
            world_.addCollider({.shape = {.kind = ShapeKind::Box, .halfExtents = half},
                                .trigger = trigger,
                                .localPose = {.position = at},
                                .sortKey = 2 + static_cast<std::uint64_t>(i)});
        }
        const float lift = onGround ? 0.0f : 0.01f;
        for (int i = 0; i < 200; ++i) {
            const int row = i / 10; // ten to a row
            const glm::vec3 centre{-18.0f + 4.0f * static_cast<float>(i % 10), lift,
                                   -14.0f + 1.5f * static_cast<float>(row)};
            const BodyId body = world_.addBody(BodyKind::Kinematic, 0, {.position = centre});
            world_.addCollider({.shape = {.kind = ShapeKind::Capsule, .radius = 0.3f, .height = 1.8f},
                                .body = body,
                                .localPose = {.position = {0, 0.9f, 0}},
                                .sortKey = 1000 + 2 * static_cast<std::uint64_t>(i)});
            if (i % 4 == 0) {
                world_.addCollider({.shape = {.kind = ShapeKind::Sphere, .radius = 0.6f},
                                    .trigger = true,
                                    .body = body,
                                    .localPose = {.position = {0.5f, 0.5f, 0}},
                                    .sortKey = 1001 + 2 * static_cast<std::uint64_t>(i)});
            }
            movers_.push_back({body, centre, static_cast<float>(i)});
        }
    }

    /// Moves every body along its circle, then steps. Returns the number of events.
    std::size_t frame() {
        time_ += kFixedStep;
        for (const Mover& m : movers_) {
            const float angle = m.phase + time_; // 1 rad/s: 3 m/s on a 3 m circle.
            world_.setBodyPose(
                m.body, {.position = m.centre + glm::vec3(3 * std::cos(angle), 0, 3 * std::sin(angle))});
        }
        world_.step(kFixedStep);
        return world_.events().size();
    }

    PhysicsWorld& world() { return world_; }
    BodyId firstMover() const { return movers_.front().body; }

  private:
    struct Mover {
        BodyId body;
        glm::vec3 centre;
        float phase;
    };
    PhysicsWorld world_;
    std::vector<Mover> movers_;
    float time_ = 0;
};

void BM_PhysicsStep(benchmark::State& state) {
    Zoo zoo(state.range(0) != 0);
    for (int i = 0; i < 60; ++i) {
        zoo.frame(); // Past the first step's enters.
    }
    std::size_t events = 0;
    for ([[maybe_unused]] auto _ : state) {
        events += zoo.frame();
    }
    state.counters["events/step"] =
        benchmark::Counter(static_cast<double>(events) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PhysicsStep)->ArgName("onGround")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

/// One keeper move of 5 cm (3 m/s at 60 steps per second) among the same scene, turning every step.
void BM_MoveCharacter(benchmark::State& state) {
    Zoo zoo(true);
    zoo.frame();
    float angle = 0;
    for ([[maybe_unused]] auto _ : state) {
        angle += 0.05f;
        benchmark::DoNotOptimize(zoo.world().moveCharacter(
            zoo.firstMover(), {0.05f * std::cos(angle), 0, 0.05f * std::sin(angle)}));
    }
}
BENCHMARK(BM_MoveCharacter)->Unit(benchmark::kMicrosecond);

/// One step of a ground strewn with `range(0)` settled pieces of dung on a grid 0.4 m apart, while a keeper's
/// trigger walks a circle of 3 m in a corner where none lie: the pieces must cost the step nothing.
void BM_StepAmongSettledPieces(benchmark::State& state) {
    PhysicsWorld world;
    world.addCollider({.shape = {.kind = ShapeKind::Box, .halfExtents = {25, 0.5f, 25}},
                       .localPose = {.position = {0, -0.5f, 0}},
                       .sortKey = 1});
    const auto pieces = static_cast<int>(state.range(0));
    for (int i = 0; i < pieces; ++i) {
        const int row = i / 80; // eighty to a row
        const glm::vec3 at{-20.0f + 0.4f * static_cast<float>(i % 80), 0.1f,
                           -20.0f + 0.4f * static_cast<float>(row)};
        const BodyId body = world.addBody(BodyKind::Dynamic, 1, {.position = at});
        world.addCollider({.shape = {.kind = ShapeKind::Box, .halfExtents = {0.1f, 0.1f, 0.1f}},
                           .layer = 1,
                           .body = body,
                           .sortKey = 2 + static_cast<std::uint64_t>(i)});
    }
    const glm::vec3 centre{20, 0.5f, 20};
    const BodyId keeper = world.addBody(BodyKind::Kinematic, 0, {.position = centre});
    world.addCollider({.shape = {.kind = ShapeKind::Box, .halfExtents = {0.5f, 0.5f, 0.5f}},
                       .trigger = true,
                       .layer = 1,
                       .body = keeper,
                       .sortKey = 1u << 20});
    float time = 0;
    const auto frame = [&] {
        time += kFixedStep;
        world.setBodyPose(keeper,
                          {.position = centre + glm::vec3(3 * std::cos(time), 0, 3 * std::sin(time))});
        world.step(kFixedStep);
    };
    for (int i = 0; i < 180; ++i) {
        frame(); // The pieces land and settle.
    }
    for ([[maybe_unused]] auto _ : state) {
        frame();
    }
}
BENCHMARK(BM_StepAmongSettledPieces)
    ->ArgName("pieces")
    ->Arg(0)
    ->Arg(500)
    ->Arg(4000)
    ->Unit(benchmark::kMicrosecond);

/// Steps while dung piles up on one spot, as under an animal that nobody cleans after: a piece like level2's
/// (a box above its origin) made every half second at 0.4 m, the height of an animal's dung point, within
/// 0.6 m of the spot, onto a pile of `range(0)` pieces made the same way before the measured steps. What the
/// pile costs is the pieces still awake on it, among frozen neighbours (once the pile stands higher than the
/// dung point, a new piece starts inside it); the measured 1,800 steps make 60 more.
void BM_DropsOntoAPile(benchmark::State& state) {
    PhysicsWorld world;
    world.addCollider({.shape = {.kind = ShapeKind::Box, .halfExtents = {25, 0.5f, 25}},
                       .localPose = {.position = {0, -0.5f, 0}},
                       .sortKey = 1});
    Random random(42); // the same pile on every run
    std::uint64_t key = 2;
    const auto drop = [&] {
        const glm::vec3 at{random.range(-0.6f, 0.6f), 0.4f, random.range(-0.6f, 0.6f)};
        const BodyId body = world.addBody(BodyKind::Dynamic, 0.3f, {.position = at});
        world.addCollider({.shape = {.kind = ShapeKind::Box, .halfExtents = {0.18f, 0.17f, 0.18f}},
                           .center = {0, 0.17f, 0},
                           .layer = 1,
                           .body = body,
                           .sortKey = key++});
    };
    int steps = 0;
    const auto frame = [&] {
        if (steps++ % 30 == 0)
            drop();
        world.step(kFixedStep);
    };
    while (key < 2 + static_cast<std::uint64_t>(state.range(0)))
        frame();
    for (int i = 0; i < 240; ++i)
        world.step(kFixedStep); // The pile settles.
    steps = 0;
    for ([[maybe_unused]] auto _ : state) {
        frame();
    }
}
BENCHMARK(BM_DropsOntoAPile)
    ->ArgName("pile")
    ->Arg(0)
    ->Arg(100)
    ->Arg(400)
    ->Iterations(1800)
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tz
